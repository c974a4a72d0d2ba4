//===- FileLocationsTest.cpp - Errors located after one file location -----===//

#include "FileLocations.h"

#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using Locations = varn::aiger::ImportAIGEROptions::Locations;

namespace {

// Two gates, on lines 4 and 5.
constexpr const char *circuit = "aag 3 1 0 1 2\n"
                                "2\n"
                                "6\n"
                                "4 2 3\n"
                                "6 4 2\n";

/// What the attempt does after it imports `circuit` (or `broken`).
enum class Then {
  /// Succeeds.
  Succeed,
  /// Fails with an error at the second gate.
  FailAtGate,
  /// Warns at the second gate and succeeds.
  WarnAtGate,
  /// Fails with an error at the module, which has no place in the file.
  FailAtModule,
  /// Imports a file whose header is wrong, and fails.
  FailToImport,
};

// One row of the table: what the attempt does after its import, and what must come of it.
// `attempts` lists the location modes in the order they are asked for, and `reported` the
// diagnostics that reach the outer handler, as `describe` words them.
struct Case {
  const char *name;
  Then then;
  bool result;
  std::vector<Locations> attempts;
  std::vector<std::string> reported;
};

/// A diagnostic as the drivers show it: location, severity and message.
std::string describe(Diagnostic &diag) {
  std::string text;
  llvm::raw_string_ostream os(text);
  // Only a plain file location becomes `file:line:column`. Any other kind prints in MLIR's own
  // form, so an unknown location gives `loc(unknown)`.
  if (auto loc = dyn_cast<FileLineColLoc>(diag.getLocation()))
    os << loc.getFilename().getValue() << ':' << loc.getLine() << ':'
       << loc.getColumn();
  else
    os << diag.getLocation();
  os << (diag.getSeverity() == DiagnosticSeverity::Error ? " error: "
                                                         : " warning: ")
     << diag.str();
  return text;
}

TEST(FileLocationsTest, ErrorsNameTheirLineAsWithALocationPerEntry) {
  const Case cases[] = {
      {"success", Then::Succeed, true, {Locations::File}, {}},
      {"error at a gate",
       Then::FailAtGate,
       false,
       {Locations::File, Locations::Entry},
       {"c.aag:5:1 error: refused"}},
      {"warning at a gate, kept as it came",
       Then::WarnAtGate,
       true,
       {Locations::File},
       {"c.aag:0:0 warning: doubtful"}},
      {"error at the module",
       Then::FailAtModule,
       false,
       {Locations::File},
       {"loc(unknown) error: refused"}},
      {"error of the import",
       Then::FailToImport,
       false,
       {Locations::File},
       {"c.aag:1:5 error: expected number",
        "c.aag:1:5 error: failed to parse M (max variable index)"}},
  };
  for (const Case &c : cases) {
    // A new context for each case keeps handlers and settings of one case out of the next.
    MLIRContext context;
    varn::loadHardwareDialects(&context);
    std::vector<std::string> reported;
    // Returning success marks the diagnostic as handled, so it goes no further than `reported`.
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      reported.push_back(describe(diag));
      return success();
    });
    std::vector<Locations> attempts;
    auto attempt = [&](Locations locations) -> LogicalResult {
      // Recorded before anything can fail, so an attempt whose import fails counts too.
      attempts.push_back(locations);
      llvm::SourceMgr sourceMgr;
      sourceMgr.AddNewSourceBuffer(
          llvm::MemoryBuffer::getMemBufferCopy(
              c.then == Then::FailToImport ? "aag x\n" : circuit, "c.aag"),
          llvm::SMLoc());
      // Each attempt builds its own module and destroys it on return, so a second attempt starts
      // from nothing.
      OwningOpRef<ModuleOp> module =
          ModuleOp::create(UnknownLoc::get(&context));
      varn::aiger::ImportAIGEROptions options;
      options.locations = locations;
      TimingScope ts;
      // `FailToImport` leaves here, which is why the switch below has no case for it.
      if (failed(varn::aiger::importAIGER(sourceMgr, &context, ts, *module,
                                          &options)))
        return failure();
      SmallVector<Operation *> gates;
      module->walk(
          [&](mavo::aig::AndInverterOp gate) { gates.push_back(gate); });
      EXPECT_EQ(gates.size(), 2u) << c.name;
      switch (c.then) {
      case Then::FailAtGate:
        return gates.back()->emitError("refused");
      case Then::WarnAtGate:
        gates.back()->emitWarning("doubtful");
        return success();
      case Then::FailAtModule:
        return module->getBody()->front().emitError("refused");
      default:
        return success();
      }
    };
    context.printOpOnDiagnostic(false);
    LogicalResult result = varn::driver::runWithFileLocations(context, attempt);
    EXPECT_EQ(succeeded(result), c.result) << c.name;
    // Compares order as well as number, so a needless second attempt fails the test even when the
    // diagnostics match.
    EXPECT_EQ(attempts, c.attempts) << c.name;
    EXPECT_EQ(reported, c.reported) << c.name;
  }
}

} // namespace
