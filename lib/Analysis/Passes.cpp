//===- Passes.cpp - Analysis passes of the hardware IR --------------------===//

#include "varn/Analysis/Passes.h"
#include "varn/Analysis/AIGStats.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "llvm/Support/raw_ostream.h"

namespace varn {
#define GEN_PASS_DEF_AIGSTATS
#include "varn/Analysis/Passes.h.inc"
} // namespace varn

using namespace mlir;

namespace {
// Prints and-inverter graph statistics to standard error for the hardware modules directly inside
// the operation, in their order, stopping with a pass failure at the first one that cannot be
// computed.
struct AIGStatsPass : varn::impl::AIGStatsBase<AIGStatsPass> {
  void runOnOperation() override {
    for (auto module : getOperation().getOps<ondo::OndoModuleOp>()) {
      FailureOr<varn::AIGStats> stats = varn::computeAIGStats(module);
      if (failed(stats))
        return signalPassFailure();
      varn::printAIGStats(llvm::errs(), module.getSymName(), *stats);
    }
    // The IR was only read, so cached analyses stay valid.
    markAllAnalysesPreserved();
  }
};
} // namespace
