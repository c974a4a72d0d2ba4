//===- varn-translate.cpp - Translate between AIGER and hardware IR -------===//

#include "DisableFree.h"
#include "DriverSupport.h"
#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Tools/mlir-translate/MlirTranslateMain.h"
#include "llvm/Support/CommandLine.h"

using namespace mlir;

int main(int argc, char **argv) {
  varn::driver::hideLibraryOptions();
  varn::driver::installOutOfMemoryHandler("varn-translate");
  static llvm::cl::opt<bool> emitBytecode(
      "emit-bytecode",
      llvm::cl::desc("Write the module of --import-aiger as MLIR bytecode"),
      llvm::cl::init(false));
  // The import hands over a module it has just verified; the process ends
  // soon after writing it, so the module is left to the operating system.
  varn::aiger::registerImportAIGERTranslationWithWriter(
      [](OwningOpRef<ModuleOp> module, raw_ostream &output) -> LogicalResult {
        LogicalResult written = success();
        if (emitBytecode)
          written = writeBytecodeToFile(*module, output);
        else
          module->print(output, OpPrintingFlags().assumeVerified());
        varn::driver::releaseAtExit(module);
        return written;
      });
  varn::aiger::registerExportAIGERTranslation();
  return asMainReturnCode(
      mlirTranslateMain(argc, argv, "AIGER translation driver\n"));
}
