//===- FileLocations.h - One location for the file, errors still located --===//
//
// A run that writes AIGER writes no locations, so its import can give every
// op one location for the whole file instead of one per entry: less memory
// and less time. An error at such an op names the file and no line; a run
// that fails with one runs again with a location per entry, so its errors
// are those of an import that kept them.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_FILELOCATIONS_H
#define VARN_TOOLS_FILELOCATIONS_H

#include "aiger/ImportAIGER.h"

#include "mlir/Support/LLVM.h"
#include "llvm/Support/LogicalResult.h"

namespace mlir {
class MLIRContext;
} // namespace mlir

namespace varn {
namespace driver {

/// Whether a run whose output holds no locations may import with one
/// location for the file: the command line chooses no `--aiger-locations`
/// of its own and prints no locations (`--mlir-print-debuginfo`, which a
/// pass's IR dumps would show), and `verifyDiagnostics` is not set (expected
/// diagnostics name their lines).
bool mayImportWithFileLocations(bool verifyDiagnostics);

/// Runs `attempt` with `ImportAIGEROptions::Locations::File`, holding back
/// the diagnostics it reports. When it fails and one of them (or one of
/// their notes) names a file with no line (line 0, as the ops' one location
/// does), they are dropped and `attempt` runs again with
/// `ImportAIGEROptions::Locations::Entry`, its diagnostics reported as they
/// come, and its result is the result. Otherwise the held diagnostics are
/// reported, in their order, and the first result is the result. `attempt`
/// must leave its output untouched when it fails.
llvm::LogicalResult
runWithFileLocations(mlir::MLIRContext &context,
                     llvm::function_ref<llvm::LogicalResult(
                         aiger::ImportAIGEROptions::Locations)>
                         attempt);

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_FILELOCATIONS_H
