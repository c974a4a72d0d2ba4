//===- TestPasses.cpp - Passes that only the tests load -------------------===//
//
// A pass plugin for `varn-opt --load-pass-plugin`: passes that fail on
// purpose, so that the tests can see where a driver reports a pass's error.
//
//===----------------------------------------------------------------------===//

#include "varn/Dialect/Dialects.h"

#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassRegistry.h"
#include "mlir/Tools/Plugins/PassPlugin.h"

using namespace mlir;

namespace {
/// Reports an error at the `index`-th gate of each hardware module (from 0,
/// in the body's order) and fails; does nothing to a module with fewer.
struct TestErrorAtGatePass
    : PassWrapper<TestErrorAtGatePass, OperationPass<ondo::OndoModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestErrorAtGatePass)

  TestErrorAtGatePass() = default;
  TestErrorAtGatePass(const TestErrorAtGatePass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final { return "test-error-at-gate"; }
  StringRef getDescription() const final {
    return "Report an error at one gate and fail (for tests)";
  }

  void runOnOperation() override {
    unsigned seen = 0;
    for (auto gate :
         getOperation().getBodyBlock()->getOps<mavo::aig::AndInverterOp>()) {
      if (seen++ != index)
        continue;
      gate.emitError("test error at gate ") << unsigned(index);
      return signalPassFailure();
    }
  }

  Option<unsigned> index{*this, "index",
                         llvm::cl::desc("The gate's index in the body")};
};
} // namespace

extern "C" LLVM_ATTRIBUTE_WEAK PassPluginLibraryInfo mlirGetPassPluginInfo() {
  return {MLIR_PLUGIN_API_VERSION, "VarnTestPasses", "test",
          [] { PassRegistration<TestErrorAtGatePass>(); }};
}
