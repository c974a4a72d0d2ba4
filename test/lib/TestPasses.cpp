//===- TestPasses.cpp - Passes that only the tests load -------------------===//
//
// A pass plugin for `varn-opt --load-pass-plugin`: passes that fail on
// purpose, so that the tests can see where a driver reports a pass's error,
// and a pass that drops parts of a circuit, so that they can see a driver
// tell what its output leaves out.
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

/// Drops from each hardware module the parts that a pass may lose and an
/// AIGER output then lacks: the registers' initial values (of every
/// register, or of the first `registers` only), the comment section, the
/// justice properties, the fairness constraints.
struct TestDropPartsPass
    : PassWrapper<TestDropPartsPass, OperationPass<ondo::OndoModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestDropPartsPass)

  TestDropPartsPass() = default;
  TestDropPartsPass(const TestDropPartsPass &other) : PassWrapper(other) {}

  StringRef getArgument() const final { return "test-drop-parts"; }
  StringRef getDescription() const final {
    return "Drop initial values, the comment or liveness ops (for tests)";
  }

  void runOnOperation() override {
    ondo::OndoModuleOp module = getOperation();
    if (comment)
      module.removeCommentAttr();
    unsigned seen = 0;
    for (Operation &op :
         llvm::make_early_inc_range(*module.getBodyBlock())) {
      if (auto reg = dyn_cast<rilt::CompRegOp>(op);
          reg && initialValues && (!registers || seen++ < registers)) {
        reg.getInitialValueMutable().clear();
        reg.removeInitialAttr();
        reg.removeUninitializedAttr();
      }
      if ((justice && isa<pesk::JusticeOp>(op)) ||
          (fairness && isa<pesk::FairnessOp>(op)))
        op.erase();
    }
  }

  Option<bool> initialValues{*this, "initial-values",
                             llvm::cl::desc("Drop the initial values")};
  Option<unsigned> registers{
      *this, "registers",
      llvm::cl::desc("Only those of the first N registers (0: all)")};
  Option<bool> comment{*this, "comment", llvm::cl::desc("Drop the comment")};
  Option<bool> justice{*this, "justice",
                       llvm::cl::desc("Drop the justice properties")};
  Option<bool> fairness{*this, "fairness",
                        llvm::cl::desc("Drop the fairness constraints")};
};
} // namespace

extern "C" LLVM_ATTRIBUTE_WEAK PassPluginLibraryInfo mlirGetPassPluginInfo() {
  return {MLIR_PLUGIN_API_VERSION, "VarnTestPasses", "test",
          [] {
            PassRegistration<TestErrorAtGatePass>();
            PassRegistration<TestDropPartsPass>();
          }};
}
