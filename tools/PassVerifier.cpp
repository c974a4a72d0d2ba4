//===- PassVerifier.cpp - Verify after each pass, on threads --------------===//

#include "PassVerifier.h"

#include "varn/Dialect/ConcurrentVerifier.h"

#include "mlir/IR/Verifier.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassInstrumentation.h"
#include "mlir/Pass/PassManager.h"
#include "llvm/ADT/SmallPtrSet.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace mlir;

namespace {
/// What the pass manager's verifier does after a pass, done by an
/// instrumentation, which runs right after the pass (where the verifier
/// would), and only after a pass that succeeded.
class VerifyAfterPass : public PassInstrumentation {
public:
  VerifyAfterPass(std::atomic<bool> &failedVerification,
                  std::atomic<bool> &verifiedWhole)
      : failedVerification(failedVerification), verifiedWhole(verifiedWhole) {}

  /// The passes that run nested pipelines: after them the pass manager
  /// verifies their op alone, as the nested passes verified what they hold.
  void runBeforePipeline(std::optional<OperationName>,
                         const PipelineParentInfo &parentInfo) override {
    std::lock_guard<std::mutex> lock(mutex);
    adaptors.insert(parentInfo.parentPass);
  }

  void runAfterPass(Pass *pass, Operation *op) override {
    if (failedVerification.load())
      return;
    bool adaptor;
    {
      std::lock_guard<std::mutex> lock(mutex);
      adaptor = adaptors.contains(pass);
    }
    LogicalResult verified = adaptor ? verify(op, /*verifyRecursively=*/false)
                             : std::this_thread::get_id() == runner
                                 ? varn::verifyConcurrently(op)
                                 : verify(op);
    if (failed(verified))
      failedVerification.store(true);
    else if (!adaptor)
      verifiedWhole.store(true);
  }

private:
  std::atomic<bool> &failedVerification;
  std::atomic<bool> &verifiedWhole;
  std::thread::id runner = std::this_thread::get_id();
  std::mutex mutex;
  llvm::SmallPtrSet<Pass *, 4> adaptors;
};
} // namespace

LogicalResult varn::driver::runVerifyingOnThreads(PassManager &pm,
                                                  Operation *op,
                                                  bool *verifiedWhole) {
  MLIRContext *context = op->getContext();
  if (verifiedWhole)
    *verifiedWhole = false;
  // The handler that skips the passes after a failed verification would
  // replace the context's own: then the pass manager verifies.
  if (context->hasActionHandler()) {
    pm.enableVerifier(true);
    return pm.run(op);
  }
  pm.enableVerifier(false);
  std::atomic<bool> failedVerification(false), verifiedOne(false);
  pm.addInstrumentation(
      std::make_unique<VerifyAfterPass>(failedVerification, verifiedOne));
  // Once a verification failed, no pass runs.
  context->registerActionHandler(
      [&](function_ref<void()> transform, const tracing::Action &action) {
        if (!isa<PassExecutionAction>(action) || !failedVerification.load())
          transform();
      });
  LogicalResult result = pm.run(op);
  context->registerActionHandler(nullptr);
  if (failedVerification.load())
    return failure();
  if (verifiedWhole)
    *verifiedWhole = verifiedOne.load();
  return result;
}
