//===- DialectsPlugin.cpp - The hardware dialects as an MLIR plugin -------===//

#include "varn/Analysis/Passes.h"
#include "varn/Dialect/Dialects.h"
#include "varn/Dialect/MavoPasses.h"

#include "mlir/Tools/Plugins/DialectPlugin.h"
#include "mlir/Tools/Plugins/PassPlugin.h"

/// The entry point `--load-dialect-plugin` of MLIR's opt drivers looks for.
extern "C" LLVM_ATTRIBUTE_WEAK mlir::DialectPluginLibraryInfo
mlirGetDialectPluginInfo() {
  return {MLIR_PLUGIN_API_VERSION, "VarnDialects", VARN_VERSION,
          [](mlir::DialectRegistry *registry) {
            varn::registerHardwareDialects(*registry);
          }};
}

/// The entry point of `--load-pass-plugin`: the passes over hardware modules
/// (`aig-stats`, `aig-strash`), for use in `--pass-pipeline`.
extern "C" LLVM_ATTRIBUTE_WEAK mlir::PassPluginLibraryInfo
mlirGetPassPluginInfo() {
  return {MLIR_PLUGIN_API_VERSION, "VarnPasses", VARN_VERSION, [] {
            varn::registerAnalysisPasses();
            mavo::registerMavoPasses();
          }};
}
