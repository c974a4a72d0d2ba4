//===- ConcurrencyTest.cpp - Imports on several threads at once -----------===//
//
// Eight imports run at the same time into one multithreaded context, each
// into a module of its own, and must build exactly what a single import
// builds, locations included, also when they are the context's first imports.
//
//===----------------------------------------------------------------------===//

#include "Support/ImportText.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/Verifier.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace mlir;

namespace {

constexpr unsigned numThreads = 8;

/// Imports `input` into a new module and prints it with its locations;
/// nothing when the import fails.
std::optional<std::string> importAndPrint(MLIRContext &context,
                                          llvm::StringRef input,
                                          llvm::StringRef name) {
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  if (failed(varn::testing::importText(context, input, name, *module)) ||
      failed(verify(*module)))
    return std::nullopt;
  std::string text;
  llvm::raw_string_ostream os(text);
  module->print(os, OpPrintingFlags().enableDebugInfo());
  return text;
}

/// An ASCII circuit with latches, gates that refer forwards and backwards,
/// properties and symbols.
std::string generateCircuit() {
  const unsigned numInputs = 40, numLatches = 30, numAnds = 3000;
  unsigned maxVar = numInputs + numLatches + numAnds;
  std::string text;
  llvm::raw_string_ostream os(text);
  os << "aag " << maxVar << ' ' << numInputs << ' ' << numLatches
     << " 3 " << numAnds << " 2 1\n";
  for (unsigned i = 1; i <= numInputs; ++i)
    os << 2 * i << '\n';
  for (unsigned l = 0; l < numLatches; ++l)
    os << 2 * (numInputs + 1 + l) << ' ' << 2 * maxVar - 2 * l << ' '
       << l % 2 << '\n';
  for (unsigned o = 0; o < 3; ++o)
    os << 2 * maxVar - 4 * o + 1 << '\n';
  os << 2 * maxVar << '\n' << 2 * (maxVar - 7) + 1 << '\n' << 3 << '\n';
  unsigned firstGate = numInputs + numLatches + 1;
  for (unsigned g = 0; g < numAnds; ++g) {
    unsigned var = firstGate + g;
    // Mostly earlier variables, now and then a later gate.
    unsigned a = 1 + (var * 7919u) % (var - 1);
    unsigned b = g % 17 == 0 ? firstGate + (g + 5) % numAnds
                             : 1 + (var * 104729u) % (var - 1);
    os << 2 * var << ' ' << 2 * a + g % 2 << ' ' << 2 * b + g % 3 % 2 << '\n';
  }
  for (unsigned i = 0; i < numInputs; i += 3)
    os << 'i' << i << " in" << i << '\n';
  os << "l0 state\no1 flag\nb0 never\nc\ngenerated\n";
  return text;
}

/// Runs `numThreads` imports of `input` at once into `context`, each into a
/// module of its own, and expects each module to print as `reference`.
void expectConcurrentImportsMatch(MLIRContext &context, llvm::StringRef input,
                                  const std::string &reference) {
  std::vector<std::optional<std::string>> results(numThreads);
  std::atomic<unsigned> waiting{numThreads};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < numThreads; ++t)
    threads.emplace_back([&, t] {
      // Start all imports together.
      --waiting;
      while (waiting.load())
        std::this_thread::yield();
      results[t] = importAndPrint(context, input, "circuit");
    });
  for (std::thread &thread : threads)
    thread.join();

  for (unsigned t = 0; t < numThreads; ++t) {
    ASSERT_TRUE(results[t]) << "the import on thread " << t << " failed";
    EXPECT_TRUE(*results[t] == reference)
        << "thread " << t << " built a different module";
  }
}

void expectConcurrentImportsMatch(llvm::StringRef input) {
  MLIRContext context(MLIRContext::Threading::ENABLED);
  ASSERT_TRUE(context.isMultithreadingEnabled());
  // The reference import also loads the dialects, as any first use does.
  std::optional<std::string> reference =
      importAndPrint(context, input, "circuit");
  ASSERT_TRUE(reference) << "the single import failed";
  expectConcurrentImportsMatch(context, input, *reference);
}

TEST(Concurrency, GeneratedCircuitOnEightThreads) {
  expectConcurrentImportsMatch(generateCircuit());
}

// The first imports into a fresh context load the dialects, all at once.
TEST(Concurrency, ColdSharedContextOnEightThreads) {
  std::string input = generateCircuit();
  std::optional<std::string> reference;
  {
    MLIRContext context;
    reference = importAndPrint(context, input, "circuit");
  }
  ASSERT_TRUE(reference) << "the single import failed";
  // A new context each round: the race is in the first moments of loading.
  for (unsigned round = 0; round < 20; ++round) {
    MLIRContext context(MLIRContext::Threading::ENABLED);
    ASSERT_EQ(context.getLoadedDialect("ondo"), nullptr);
    expectConcurrentImportsMatch(context, input, *reference);
  }
}

TEST(Concurrency, CorpusFileOnEightThreads) {
  const char *dir = std::getenv("VARN_CORPUS_DIR");
  std::string path = std::string(dir ? dir : VARN_CORPUS_DIR) +
                     "/AES_invariants.aig";
  auto buffer = llvm::MemoryBuffer::getFile(path);
  if (!buffer)
    GTEST_SKIP() << "no corpus file " << path;
  expectConcurrentImportsMatch((*buffer)->getBuffer());
}

} // namespace
