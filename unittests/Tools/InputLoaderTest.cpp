//===- InputLoaderTest.cpp - Telling AIGER from IR by content and name ----===//

#include "InputLoader.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"

#include "gtest/gtest.h"

#include <string>

using namespace llvm;
using varn::driver::classifyInput;
using varn::driver::InputKind;

namespace {

// The content tells first; a name ending in an AIGER suffix, in any case,
// makes the input AIGER whatever it holds (so that a broken header gets the
// import's error); nothing else does.
TEST(InputLoader, ClassifiesByContentThenName) {
  const std::string gzipMagic = "\x1f\x8b\x08";
  const std::string xzMagic("\xfd" "7zXZ\0", 6);
  struct Case {
    const char *name;
    std::string data;
    InputKind kind;
  };
  const Case cases[] = {
      // The content, whatever the name.
      {"-", "aag 1 1 0 0 0\n2\n", InputKind::AIGER},
      {"design.mlir", "aig 0 0 0 0 0\n", InputKind::AIGER},
      {"x", "\n  // a comment\n\taag 0 0 0 0 0\n", InputKind::AIGER},
      {"-", gzipMagic, InputKind::AIGER},
      {"design.mlir", xzMagic, InputKind::AIGER},
      {"-", "module {}\n", InputKind::IR},
      {"x", "aagx 0 0 0 0 0\n", InputKind::IR},
      // The name, in any case, whatever the content.
      {"F.aag", "module {}\n", InputKind::AIGER},
      {"F.aig", "", InputKind::AIGER},
      {"F.AIG", "module {}\n", InputKind::AIGER},
      {"F.Aag", "module {}\n", InputKind::AIGER},
      {"F.AAG.GZ", "module {}\n", InputKind::AIGER},
      {"F.aig.Gz", "module {}\n", InputKind::AIGER},
      {"F.aag.XZ", "module {}\n", InputKind::AIGER},
      {"dir/F.AIG.xz", "module {}\n", InputKind::AIGER},
      // Names that are not AIGER's.
      {"F.MLIRBC", "ML\xefR", InputKind::IR},
      {"F.mlir", "module {}\n", InputKind::IR},
      {"F.gz", "module {}\n", InputKind::IR},
      {"F.aig.mlir", "module {}\n", InputKind::IR},
      {"F.aigx", "module {}\n", InputKind::IR},
      {"F.aig.bz2", "module {}\n", InputKind::IR},
      {"F.gz.aig.gz.mlir", "module {}\n", InputKind::IR},
      {"aig", "module {}\n", InputKind::IR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.data);
    EXPECT_EQ(classifyInput(c.data, c.name), c.kind);
  }
}

// The note on the first error of an input read as IR is left out for a
// name that says IR, in any case.
TEST(InputLoader, NoteOnlyForNamesThatDoNotSayIR) {
  struct Case {
    const char *name;
    bool noted;
  };
  const Case cases[] = {
      {"top.v", true},       {"-", true},         {"F.mlir.txt", true},
      {"F.mlir", false},     {"F.MLIR", false},   {"F.mlirbc", false},
      {"F.MlirBC", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mlir::MLIRContext context;
    unsigned notes = 0;
    mlir::ScopedDiagnosticHandler counter(
        &context, [&](mlir::Diagnostic &diag) {
          notes += std::distance(diag.getNotes().begin(),
                                 diag.getNotes().end());
          return mlir::success();
        });
    {
      varn::driver::InputKindNote note(&context, c.name);
      mlir::emitError(mlir::UnknownLoc::get(&context), "first");
      mlir::emitError(mlir::UnknownLoc::get(&context), "second");
    }
    EXPECT_EQ(notes, c.noted ? 1u : 0u);
  }
}

} // namespace
