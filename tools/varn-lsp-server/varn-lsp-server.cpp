//===- varn-lsp-server.cpp - Language server of the hardware IR -----------===//

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-lsp-server/MlirLspServerMain.h"

int main(int argc, char **argv) {
  mlir::DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  return mlir::failed(mlir::MlirLspServerMain(argc, argv, registry));
}
