//===- ExportAIGER.cpp - Export hardware IR as AIGER files ----------------===//
//
// Writes one hardware module as an AIGER circuit, binary or ASCII. Only when
// the whole module has been checked and numbered does the export write, so
// that a module the format cannot hold leaves the output untouched.
//
//===----------------------------------------------------------------------===//

#include "aiger/ExportAIGER.h"
#include "aiger/AIGERExporter.h"
#include "aiger/Gzip.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

LogicalResult AIGERExporter::run(raw_ostream &os) {
  if (failed(collectPorts()) || failed(collectOps()) || failed(numberGates()))
    return failure();
  numberProperties();
  if (options.gzip)
    writeGzip([&](raw_ostream &gzip) { write(gzip); }, os);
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
