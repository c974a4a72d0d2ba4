//===- DialectsPlugin.cpp - The hardware dialects as an MLIR plugin -------===//

#include "varn/Dialect/Dialects.h"

#include "mlir/Tools/Plugins/DialectPlugin.h"

/// The entry point `--load-dialect-plugin` of MLIR's opt drivers looks for.
extern "C" LLVM_ATTRIBUTE_WEAK mlir::DialectPluginLibraryInfo
mlirGetDialectPluginInfo() {
  return {MLIR_PLUGIN_API_VERSION, "VarnDialects", VARN_VERSION,
          [](mlir::DialectRegistry *registry) {
            varn::registerHardwareDialects(*registry);
          }};
}
