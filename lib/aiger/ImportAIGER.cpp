//===- ImportAIGER.cpp - Import AIGER files into hardware IR --------------===//
//
// The entries of the import and of the summary: each decompresses a gzip or
// xz file, then reads the text with one `AIGERParser`, which builds the
// hardware module or writes the summary.
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"
#include "aiger/AIGERParser.h"
#include "aiger/Compression.h"
#include "aiger/Limits.h"
#include "aiger/SummarizeAIGER.h"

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
  options.keepHeader = true;
  return options;
}

bool varn::aiger::isCompressedAIGER(StringRef data) {
  return detectCompression(data).has_value();
}

/// Loads the hardware dialects into `context` and returns the number of the
/// buffer of `sourceMgr` that holds the text of its main buffer: the main
/// buffer itself, or a new one that holds it decompressed.
static FailureOr<unsigned> getAIGERText(llvm::SourceMgr &sourceMgr,
                                        MLIRContext *context) {
  // Safe when several imports share a fresh context; skips a dialect that is
  // being loaded right now, as when an import runs from a dialect's
  // initialisation.
  varn::loadHardwareDialects(context);

  unsigned bufferID = sourceMgr.getMainFileID();
  if (std::optional<Compression> compression =
          detectCompression(sourceMgr.getMemoryBuffer(bufferID)->getBuffer()))
    return addDecompressedBuffer(sourceMgr, *compression, context);
  return bufferID;
}

LogicalResult varn::aiger::importAIGER(llvm::SourceMgr &sourceMgr,
                                       MLIRContext *context, TimingScope &ts,
                                       ModuleOp module,
                                       const ImportAIGEROptions *options) {
  FailureOr<unsigned> bufferID = getAIGERText(sourceMgr, context);
  if (failed(bufferID))
    return failure();
  ImportAIGEROptions defaultOptions;
  AIGERParser parser(*sourceMgr.getMemoryBuffer(*bufferID), context, module,
                     options ? *options : defaultOptions);
  return parser.parse();
}

LogicalResult varn::aiger::summarizeAIGER(llvm::SourceMgr &sourceMgr,
                                          MLIRContext *context,
                                          llvm::raw_ostream &os) {
  FailureOr<unsigned> bufferID = getAIGERText(sourceMgr, context);
  if (failed(bufferID))
    return failure();
  // The options under which the reader keeps what the summary shows and
  // says nothing of what an import would drop.
  ImportAIGEROptions options;
  options.buildLiveness = true;
  options.keepComment = true;
  AIGERParser parser(*sourceMgr.getMemoryBuffer(*bufferID), context,
                     ModuleOp(), options);
  return parser.summarize(os);
}
