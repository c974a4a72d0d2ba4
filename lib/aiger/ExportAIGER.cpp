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

void AIGERExporter::countParts(ExportedParts &parts) {
  parts.registersWithoutInitialValue = numWithoutInitialValue;
  // The counts B, C, J and F as the file's header wrote them.
  if (auto kept = module->getAttrOfType<DenseI64ArrayAttr>(
          ondo::OndoDialect::getAIGERPropertyCountsAttrName())) {
    auto leftOut = [&](size_t index, size_t written) -> size_t {
      if (size_t(kept.size()) <= index)
        return 0;
      size_t held = kept[index];
      return held > written ? held - written : 0;
    };
    parts.justiceLeftOut = leftOut(2, justice.size());
    parts.fairnessLeftOut = leftOut(3, fairness.size());
  }
  parts.comment = !options.comment.empty() || module.getCommentAttr();
}

LogicalResult AIGERExporter::run(raw_ostream &os, ExportedParts *parts) {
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
  if (parts)
    countParts(*parts);
  if (options.progress)
    options.progress(1);
  return success();
}

LogicalResult varn::aiger::exportAIGER(ondo::OndoModuleOp module,
                                       raw_ostream &os,
                                       const ExportAIGEROptions &options,
                                       ExportedParts *parts) {
  return AIGERExporter(module, options).run(os, parts);
}
