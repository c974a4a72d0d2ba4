//===- varn-translate.cpp - Translate between AIGER and hardware IR -------===//

#include "DriverSupport.h"
#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"

#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Tools/mlir-translate/MlirTranslateMain.h"

int main(int argc, char **argv) {
  varn::driver::hideLibraryOptions();
  varn::driver::installOutOfMemoryHandler("varn-translate");
  varn::aiger::registerImportAIGERTranslation();
  varn::aiger::registerExportAIGERTranslation();
  return mlir::asMainReturnCode(
      mlir::mlirTranslateMain(argc, argv, "AIGER translation driver\n"));
}
