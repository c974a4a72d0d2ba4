//===- varn-opt.cpp - Parse, verify and print hardware IR -----------------===//

#include "DriverSupport.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"

int main(int argc, char **argv) {
  varn::driver::hideLibraryOptions();
  varn::driver::installOutOfMemoryHandler("varn-opt");
  mlir::registerTransformsPasses();
  mlir::DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  return mlir::asMainReturnCode(mlir::MlirOptMain(
      argc, argv, "Hardware IR optimizer driver\n", registry));
}
