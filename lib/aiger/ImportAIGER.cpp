//===- ImportAIGER.cpp - Import AIGER files into hardware IR --------------===//
//
// The entry of the import: decompresses a gzip or xz file, then reads the
// text with one `AIGERParser`, which builds the hardware module.
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"
#include "aiger/AIGERParser.h"
#include "aiger/Compression.h"
#include "aiger/Limits.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/SourceMgr.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

/// Decompresses the source manager's main buffer, compressed as
/// `compression`, into a new buffer of the source manager and returns its
/// number. The new buffer is named as the file would be without the
/// format's suffix (".gz", ".xz"), so that its locations read as
/// those of the uncompressed file; the name must differ from the file's own,
/// since diagnostic handlers show the lines of the first buffer of a name.
static FailureOr<unsigned> addDecompressedBuffer(llvm::SourceMgr &sourceMgr,
                                                 Compression compression,
                                                 MLIRContext *context) {
  const llvm::MemoryBuffer *file =
      sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  StringRef fileName = file->getBufferIdentifier();
  StringRef plainName = fileName;
  std::string name =
      plainName.consume_back(getCompressionSuffix(compression)) &&
              !plainName.empty()
          ? plainName.str()
          : (fileName + " (decompressed)").str();
  auto buffer =
      decompress(compression, file->getBuffer(), name, maxDecompressedSize);
  if (!buffer) {
    // The error is about the whole file: no line and column.
    StringAttr where =
        StringAttr::get(context, fileName.empty() ? "<unknown>" : fileName);
    return mlir::emitError(FileLineColLoc::get(where, 0, 0),
                           llvm::toString(buffer.takeError()));
  }
  return sourceMgr.AddNewSourceBuffer(std::move(*buffer), SMLoc());
}

ImportAIGEROptions ImportAIGEROptions::keepEverything() {
  ImportAIGEROptions options;
  options.keepInitialValues = true;
  options.buildLiveness = true;
  options.keepComment = true;
  return options;
}

bool varn::aiger::isCompressedAIGER(StringRef data) {
  return detectCompression(data).has_value();
}

LogicalResult varn::aiger::importAIGER(llvm::SourceMgr &sourceMgr,
                                       MLIRContext *context, TimingScope &ts,
                                       ModuleOp module,
                                       const ImportAIGEROptions *options) {
  // Safe when several imports share a fresh context; skips a dialect that is
  // being loaded right now, as when an import runs from a dialect's
  // initialisation.
  varn::loadHardwareDialects(context);

  unsigned bufferID = sourceMgr.getMainFileID();
  if (std::optional<Compression> compression =
          detectCompression(sourceMgr.getMemoryBuffer(bufferID)->getBuffer())) {
    FailureOr<unsigned> decompressed =
        addDecompressedBuffer(sourceMgr, *compression, context);
    if (failed(decompressed))
      return failure();
    bufferID = *decompressed;
  }

  ImportAIGEROptions defaultOptions;
  AIGERParser parser(*sourceMgr.getMemoryBuffer(bufferID), context, module,
                     options ? *options : defaultOptions);
  return parser.parse();
}
