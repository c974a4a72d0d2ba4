//===- BytecodeFuzzer.cpp - libFuzzer harness for reading bytecode --------===//
//
// Reads each input that starts as MLIR bytecode does as the drivers read a
// `.mlirbc` file: the hardware dialects registered, the bytecode reader
// guarded (`varn::readGuarded`), the module verified after reading.
// A read that fails must say why, and one that succeeds must not report an
// error. Each hardware module of a module that reads is then exported as
// AIGER, which must succeed or fail with an error, writing nothing.
//
//===----------------------------------------------------------------------===//

#include "FuzzSupport.h"
#include "varn/Dialect/BytecodeReaderGuard.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Parser/Parser.h"

#include <memory>

using namespace mlir;
using namespace varn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Held without a terminating NUL, so that a read past the end is caught.
  std::unique_ptr<llvm::MemoryBuffer> buffer = llvm::MemoryBuffer::getMemBuffer(
      llvm::StringRef(reinterpret_cast<const char *>(data), size),
      "fuzz.mlirbc", /*RequiresNullTerminator=*/false);
  // Text is the text parser's, which other fuzzers cover.
  if (!isBytecode(*buffer))
    return 0;
  MLIRContext context(MLIRContext::Threading::DISABLED);
  DialectRegistry registry;
  registerHardwareDialects(registry);
  context.appendDialectRegistry(registry);
  fuzz::ErrorRecorder errors(context);
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  llvm::MemoryBufferRef input = *buffer;
  sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());

  ParserConfig config(&context);
  OwningOpRef<Operation *> op = readGuarded(config, input, [&] {
    return OwningOpRef<Operation *>(
        parseSourceFile<ModuleOp>(sourceMgr, config).release());
  });
  OwningOpRef<ModuleOp> module(cast_if_present<ModuleOp>(op.release()));
  if (!module) {
    if (!errors.sawError())
      fuzz::fail("a bytecode read failed without an error");
    return 0;
  }
  if (errors.sawError())
    fuzz::fail("a bytecode read succeeded with an error", errors.firstError);

  for (ondo::OndoModuleOp hardwareModule : module->getOps<ondo::OndoModuleOp>())
    (void)fuzz::exportModule(hardwareModule, errors,
                             aiger::ExportAIGEROptions());
  return 0;
}
