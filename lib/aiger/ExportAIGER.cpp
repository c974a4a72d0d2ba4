//===- ExportAIGER.cpp - Export hardware IR as AIGER files ----------------===//
//
// Writes one hardware module as an AIGER circuit, binary or ASCII. Only when
// the whole module has been checked and numbered does the export write, so
// that a module the format cannot hold leaves the output untouched.
//
//===----------------------------------------------------------------------===//

#include "aiger/ExportAIGER.h"
#include "aiger/AIGERExporter.h"
#include "aiger/Compression.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

LogicalResult AIGERExporter::run(raw_ostream &os) {
  if (options.gzip && options.xz)
    return module.emitError("cannot compress with both gzip and xz");
  if (failed(collectPorts()) || failed(collectOps()) || failed(numberGates()))
    return failure();
  numberProperties();
  if (options.gzip || options.xz)
    writeCompressed(
        options.gzip ? Compression::Gzip : Compression::Xz,
        [&](raw_ostream &compressed) { write(compressed); }, os);
  else
    write(os);
  if (options.progress)
    options.progress(1);
  return success();
}

LogicalResult varn::aiger::exportAIGER(ondo::OndoModuleOp module,
                                       raw_ostream &os,
                                       const ExportAIGEROptions &options) {
  return AIGERExporter(module, options).run(os);
}
