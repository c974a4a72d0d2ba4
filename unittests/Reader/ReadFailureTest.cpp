//===- ReadFailureTest.cpp - Failed reads through the library entry -------===//
//
// A file whose reading fails reports located errors and leaves the caller's
// module exactly as it was; a buffer without an identifier is located in
// "<unknown>".
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;

namespace {

// Feeds short AIGER texts from memory to the importer, then checks the diagnostics it emits and
// the state of the surrounding module. The constructor of Import does all the work: it builds the
// module, runs the importer and records the result, and the tests then inspect that finished
// object. The baseline comes from printUntouched, which has a context of its own, so modules are
// compared as printed text. A table of failing inputs drives the parameterised test, and two
// separate tests cover a successful read and buffers with an empty name.
struct Reported {
  DiagnosticSeverity severity;
  std::string file;
  unsigned line, column;
  std::string message;
};

std::ostream &operator<<(std::ostream &os, const Reported &d) {
  return os << d.file << ":" << d.line << ":" << d.column << ": "
            << (d.severity == DiagnosticSeverity::Error ? "error" : "other")
            << ": " << d.message;
}

/// One import of `text` into a module that already holds an operation,
/// with every diagnostic captured.
struct Import {
  // Must be declared before the module: members are destroyed in reverse order, and the operations
  // have to go before the context that holds their types and locations.
  MLIRContext context;
  OwningOpRef<ModuleOp> module;
  std::vector<Reported> diagnostics;
  bool ok = false;

  Import(llvm::StringRef text, llvm::StringRef identifier) {
    context.allowUnregisteredDialects();
    OpBuilder builder(&context);
    module = ModuleOp::create(builder.getUnknownLoc());
    builder.setInsertionPointToStart(module->getBody());
    // The distinct location caller:7:3 makes a change to the existing operation's location show up
    // in the printed text, not just a change to its name or position.
    ModuleOp::create(builder, FileLineColLoc::get(&context, "caller", 7, 3),
                     StringRef("existing"));

    llvm::SourceMgr sourceMgr;
    sourceMgr.AddNewSourceBuffer(
        llvm::MemoryBuffer::getMemBufferCopy(text, identifier), llvm::SMLoc());
    // Returning success marks a diagnostic as handled, so it goes no further. The handler is a
    // local, so capture ends with the constructor.
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      // A location of another kind leaves the file empty and line and column 0, which fails the
      // tests' position checks.
      Reported reported{diag.getSeverity(), "", 0, 0, diag.str()};
      if (auto loc = dyn_cast<FileLineColLoc>(diag.getLocation())) {
        reported.file = loc.getFilename().str();
        reported.line = loc.getLine();
        reported.column = loc.getColumn();
      }
      diagnostics.push_back(reported);
      return success();
    });
    TimingScope ts;
    ok = succeeded(varn::aiger::importAIGER(sourceMgr, &context, ts,
                                                   *module, nullptr));
  }

  std::string print() {
    std::string text;
    llvm::raw_string_ostream os(text);
    // Locations are left out of the output by default; without this flag a changed location would
    // compare equal.
    module->print(os, OpPrintingFlags().enableDebugInfo());
    return text;
  }

  unsigned countOps() {
    unsigned count = 0;
    // The walk also visits the module it starts from, so an untouched import counts 2.
    module->walk([&](Operation *) { ++count; });
    return count;
  }
};

/// The module as the caller made it, printed with its locations.
std::string printUntouched() {
  Import reference("aag 0 0 0 0 0\n", "reference");
  // A successful import adds its module in front: undo it by hand.
  reference.module->getBody()->front().erase();
  return reference.print();
}

struct FailingRead {
  const char *name;
  // Converted to a StringRef by length up to the first zero byte, so an input in this table cannot
  // contain one.
  const char *text;
  // The file field stays empty in the table; the test compares against the fixed name "input.aig"
  // instead.
  std::vector<Reported> expected;
};

class ReadFailureTest : public testing::TestWithParam<FailingRead> {};

TEST_P(ReadFailureTest, ReportsLocatedErrorsAndLeavesModuleAlone) {
  const FailingRead &param = GetParam();
  Import import(param.text, "input.aig");
  EXPECT_FALSE(import.ok);
  EXPECT_EQ(import.print(), printUntouched());
  EXPECT_EQ(import.countOps(), 2u); // The outer module and the existing one.

  // Has to stop the test on a mismatch: zip ends at the shorter list, so a missing or extra
  // diagnostic would otherwise pass unnoticed.
  ASSERT_EQ(import.diagnostics.size(), param.expected.size());
  for (auto [got, want] : llvm::zip(import.diagnostics, param.expected)) {
    EXPECT_EQ(got.severity, want.severity) << got;
    EXPECT_EQ(got.file, "input.aig") << got;
    EXPECT_EQ(got.line, want.line) << got;
    EXPECT_EQ(got.column, want.column) << got;
    EXPECT_EQ(got.message, want.message) << got;
  }
}

constexpr DiagnosticSeverity error = DiagnosticSeverity::Error;
constexpr DiagnosticSeverity warning = DiagnosticSeverity::Warning;

// Columns count from 1 and point at the offending token. In HeaderCount, 4294967296 is 2^32, one
// more than 32 bits hold, and starts at column 15. In AsciiGate, literal 8 is variable 4, above
// the maximum of 3. In BinaryRun, the first gate has literal 6 and deltas 2 and 2, giving operands
// 4 and 2; the byte 0x84 at column 3 has its continuation bit set, but no byte follows.
INSTANTIATE_TEST_SUITE_P(
    Stages, ReadFailureTest,
    testing::Values(
        FailingRead{"Format",
                    "\n  AIG 1 0 0 0 0\n",
                    {{error, "", 2, 3,
                      "expected 'aag' or 'aig' format identifier"}}},
        FailingRead{"HeaderCount",
                    "aag 1 1 0 0 0 4294967296\n",
                    {{error, "", 1, 15, "invalid number format"},
                     {error, "", 1, 15,
                      "failed to parse B (number of bad states)"}}},
        // The input, latch and output read fine; the bad state is empty.
        FailingRead{"BadState",
                    "aag 3 1 1 1 0 1\n2\n4 2\n4\n\n",
                    {{error, "", 5, 1, "expected number"},
                     {error, "", 5, 1, "failed to parse bad state literal"}}},
        FailingRead{"LatchLiteral",
                    "aag 3 1 1 0 0\n2\n5 2\n",
                    {{error, "", 3, 1, "invalid latch current state literal"}}},
        FailingRead{"JusticeAfterWarning",
                    "aag 3 1 0 0 0 0 0 1\n2\nx\n",
                    {{warning, "", 3, 1,
                      "AIGER justice properties are not yet supported"},
                     {error, "", 3, 1, "expected number"},
                     {error, "", 3, 1,
                      "failed to parse justice property size"}}},
        FailingRead{"AsciiGate",
                    "aag 3 2 0 1 1\n2\n4\n6\n6 2 8\n",
                    {{error, "", 5, 1,
                      "AND gate literal exceeds maximum variable index"}}},
        // Gate 0 reads, gate 1 is cut short after its first byte.
        FailingRead{"BinaryRun",
                    "aig 4 2 0 1 2\n8\n\x02\x02\x84",
                    {{error, "", 3, 3,
                      "failed to parse binary AND gate deltas"}}},
        FailingRead{"SymbolTable",
                    "aag 1 1 0 1 0\n2\n2\ni0 a\no0 b c\n",
                    {{error, "", 5, 6, "expected newline"}}}),
    [](const testing::TestParamInfo<FailingRead> &info) {
      // The test framework needs these suffixes to be unique and free of spaces and punctuation.
      return std::string(info.param.name);
    });

TEST(ReadFailure, ComparisonSeesASuccessfulImport) {
  // The same check on a file that reads: the module did change.
  Import import("aag 1 1 0 1 0\n2\n2\n", "input.aag");
  EXPECT_TRUE(import.ok);
  EXPECT_TRUE(import.diagnostics.empty());
  EXPECT_NE(import.print(), printUntouched());
  EXPECT_GT(import.countOps(), 2u);
}

TEST(ReadFailure, EmptyIdentifierIsUnknown) {
  Import import("aag 1 1 0 0\r\n", "");
  EXPECT_FALSE(import.ok);
  ASSERT_EQ(import.diagnostics.size(), 2u);
  for (const Reported &d : import.diagnostics) {
    EXPECT_EQ(d.file, "<unknown>") << d;
    // The '\r' before the line end restarts the column.
    EXPECT_EQ(d.line, 1u) << d;
    EXPECT_EQ(d.column, 1u) << d;
  }
  EXPECT_EQ(import.diagnostics[1].message,
            "failed to parse A (number of AND gates)");

  Import later("aag 1 1 0 0 0\n2\ni0 a b\n", "");
  ASSERT_EQ(later.diagnostics.size(), 1u);
  EXPECT_EQ(later.diagnostics[0].file, "<unknown>");
  EXPECT_EQ(later.diagnostics[0].line, 3u);
  EXPECT_EQ(later.diagnostics[0].column, 6u);
  EXPECT_EQ(later.diagnostics[0].message, "expected newline");
}

} // namespace
