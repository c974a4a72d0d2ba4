//===- FileLocations.cpp - One location for the file, errors still located ===//

#include "FileLocations.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/CommandLine.h"

using namespace mlir;
using namespace varn::driver;
using Locations = varn::aiger::ImportAIGEROptions::Locations;

bool varn::driver::mayImportWithFileLocations(bool verifyDiagnostics) {
  if (verifyDiagnostics || OpPrintingFlags().shouldPrintDebugInfo())
    return false;
  // The lookup below finds only options that are already registered, so this comes first.
  aiger::registerImportAIGERCLOptions();
  llvm::cl::Option *locations =
      llvm::cl::getRegisteredOptions().lookup("aiger-locations");
  // Occurrences count, not values: naming the option with its default value still returns false.
  return !locations || locations->getNumOccurrences() == 0;
}

/// Whether `loc` names a file but no line in it.
static bool namesNoLine(Location loc) {
  bool found = false;
  loc->walk([&](Location nested) {
    auto fileLoc = dyn_cast<FileLineColLoc>(nested);
    found = fileLoc && fileLoc.getLine() == 0;
    return found ? WalkResult::interrupt() : WalkResult::advance();
  });
  return found;
}

static bool namesNoLine(const Diagnostic &diag) {
  if (namesNoLine(diag.getLocation()))
    return true;
  for (const Diagnostic &note : diag.getNotes())
    if (namesNoLine(note.getLocation()))
      return true;
  return false;
}

LogicalResult varn::driver::runWithFileLocations(
    MLIRContext &context, function_ref<LogicalResult(Locations)> attempt) {
  SmallVector<Diagnostic> held;
  bool unlocated = false;
  LogicalResult result = success();
  {
    // The engine calls its handlers one at a time, whatever the thread.
    ScopedDiagnosticHandler hold(&context, [&](Diagnostic &diag) {
      // Inspected before the move below; returning success then marks the diagnostic as handled,
      // so no other handler prints it.
      unlocated |= namesNoLine(diag);
      held.push_back(std::move(diag));
      return success();
    });
    result = attempt(Locations::File);
  }
  if (failed(result) && unlocated)
    return attempt(Locations::Entry);
  for (Diagnostic &diag : held)
    context.getDiagEngine().emit(std::move(diag));
  return result;
}
