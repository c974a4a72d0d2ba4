//===- RegistrationTest.cpp - Registration of the translation -------------===//
//
// Runs in a process of its own: nothing may register the translation before
// these tests look at the registry.
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"

#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/Support/CommandLine.h"

#include "gtest/gtest.h"

#include <thread>
#include <vector>

namespace {

/// How many translations named "import-aiger" the registry holds now. The
/// translation parser lists the registry's entries when it is constructed.
unsigned countImportAIGER() {
  llvm::cl::opt<const mlir::Translation *, false, mlir::TranslationParser>
      option("registration-test-translation");
  auto &parser = option.getParser();
  unsigned count = 0;
  for (unsigned i = 0, e = parser.getNumOptions(); i != e; ++i)
    count += llvm::StringRef(parser.getOption(i)) == "import-aiger";
  option.removeArgument();
  return count;
}

TEST(Registration, LoadingRegistersNothingAndCallsRegisterOnce) {
  EXPECT_EQ(countImportAIGER(), 0u);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back(varn::aiger::registerImportAIGERTranslation);
  for (std::thread &thread : threads)
    thread.join();
  varn::aiger::registerImportAIGERTranslation();
  EXPECT_EQ(countImportAIGER(), 1u);
}

} // namespace
