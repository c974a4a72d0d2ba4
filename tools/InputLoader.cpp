//===- InputLoader.cpp - How the drivers read a circuit -------------------===//

#include "InputLoader.h"

#include "varn/Dialect/BytecodeReaderGuard.h"
#include "varn/Dialect/ConcurrentVerifier.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/SourceMgr.h"

using namespace mlir;
using namespace llvm;
using namespace varn::driver;

std::unique_ptr<MemoryBuffer>
varn::driver::openInput(StringRef toolName, StringRef name,
                        std::optional<Align> alignment) {
  std::string errorMessage;
  std::unique_ptr<MemoryBuffer> input =
      alignment ? mlir::openInputFile(name, *alignment, &errorMessage)
                : mlir::openInputFile(name, &errorMessage);
  if (!input)
    errs() << toolName << ": error: " << errorMessage << "\n";
  return input;
}

InputKind varn::driver::classifyInput(StringRef data, StringRef name) {
  // Strips at most one compression suffix from the local copy of the name: `F.aag.GZ` becomes
  // `F.aag`, which the test below accepts.
  if (!name.consume_back_insensitive(".gz"))
    name.consume_back_insensitive(".xz");
  if (name.ends_with_insensitive(".aag") ||
      name.ends_with_insensitive(".aig") || aiger::isCompressedAIGER(data))
    return InputKind::AIGER;
  // Each round trims blanks and drops one comment line up to its newline, which the next round
  // trims. For "// x\n aag 1" the second round leaves "aag 1". A comment without a newline leaves
  // nothing, which ends the loop and gives IR.
  for (;;) {
    data = data.ltrim(" \t\r\n");
    if (!data.starts_with("//"))
      break;
    data = data.drop_until([](char c) { return c == '\n'; });
  }
  if (data.starts_with("aag ") || data.starts_with("aig "))
    return InputKind::AIGER;
  return InputKind::IR;
}

OwningOpRef<ModuleOp>
varn::driver::loadCircuit(SourceMgr &sourceMgr, MLIRContext *context,
                          const aiger::ImportAIGEROptions &options,
                          StringRef name, bool verify) {
  StringRef data =
      sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID())->getBuffer();
  OwningOpRef<ModuleOp> module;
  if (classifyInput(data, name) == InputKind::AIGER) {
    // The importer fills a module that already exists; on failure the owning reference destroys
    // whatever it holds by then.
    module = ModuleOp::create(UnknownLoc::get(context));
    TimingScope timing;
    if (failed(
            aiger::importAIGER(sourceMgr, context, timing, *module, &options)))
      return nullptr;
  } else {
    varn::loadHardwareDialects(context);
    // Lives to the end of this branch, so it covers the parse but not the verification below,
    // whose errors get no note.
    InputKindNote note(context, name);
    // The parser's own verification is off because the check below serves both kinds of input and
    // obeys `verify`.
    ParserConfig config(context, /*verifyAfterParse=*/false);
    OwningOpRef<Operation *> op = varn::readGuarded(
        config, *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID()), [&] {
          return OwningOpRef<Operation *>(
              parseSourceFile<ModuleOp>(sourceMgr, config).release());
        });
    if (!op)
      return nullptr;
    // Ownership passes from the generic reference to the typed one, so the operation is not
    // destroyed with `op`.
    module = cast<ModuleOp>(op.release());
  }
  if (verify && failed(varn::verifyConcurrently(*module)))
    return nullptr;
  return module;
}

InputKindNote::InputKindNote(MLIRContext *context, StringRef name)
    : ScopedDiagnosticHandler(context) {
  // Returning before a handler is set leaves this object without effect.
  if (name.ends_with_insensitive(".mlir") ||
      name.ends_with_insensitive(".mlirbc"))
    return;
  setHandler([this](Diagnostic &diag) -> LogicalResult {
    // Warnings and remarks pass without using up the one note, which waits for the first error.
    if (!attached && diag.getSeverity() == DiagnosticSeverity::Error) {
      attached = true;
      diag.attachNote() << "read as MLIR IR, text or bytecode, since it is "
                           "not an AIGER file (aag or aig, also compressed)";
    }
    // The handlers registered before this one print the diagnostic.
    return failure();
  });
}
