//===- PassVerifier.h - Verify after each pass, on threads ------*- C++ -*-===//
//
// MLIR's pass manager verifies the op a pass ran on, after the pass, on the
// thread that ran it: a hardware module's body one op after the other. A
// driver whose module holds a large circuit verifies it on threads instead,
// with the same checks, the same diagnostics and the same effect on the
// pipeline.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_PASSVERIFIER_H
#define VARN_TOOLS_PASSVERIFIER_H

#include "llvm/Support/LogicalResult.h"

namespace mlir {
class Operation;
class PassManager;
} // namespace mlir

namespace varn {
namespace driver {

/// Runs `pm` on `op` as `pm.run(op)` does with the pass manager's verifier
/// on: after each pass that succeeds, the op it ran on is verified, and a
/// failed verification reports its errors and ends the pipeline (no further
/// pass runs) with a failure. Verifying takes `varn::verifyConcurrently` for
/// the passes run on the calling thread (MLIR's verifier without
/// multithreading), and MLIR's verifier for passes on nested ops that run
/// on threads of their own. A context with an action handler of its own
/// keeps it, and the pass manager verifies.
/// Sets `pm`'s verifier off; the caller adds no instrumentation after this.
/// `verifiedWhole`, when given, is set to whether a pass's op was verified
/// with everything it holds (as it is unless the pipeline ran no pass but
/// those that run nested pipelines), for a caller that then need not verify
/// the module again before it writes it, when it holds one op besides.
llvm::LogicalResult runVerifyingOnThreads(mlir::PassManager &pm,
                                          mlir::Operation *op,
                                          bool *verifiedWhole = nullptr);

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_PASSVERIFIER_H
