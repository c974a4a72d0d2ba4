//===- ConcurrentVerifier.h - Verify modules on threads ---------*- C++ -*-===//
//
// MLIR's verifier takes the operations of one region one after the other;
// a hardware module holds the whole circuit in its one block. This verifier
// makes the same checks with the operations of each module's body split
// into chunks across the context's thread pool.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_DIALECT_CONCURRENTVERIFIER_H
#define VARN_DIALECT_CONCURRENTVERIFIER_H

#include "mlir/IR/Operation.h"
#include "llvm/Support/LogicalResult.h"

namespace varn {

/// Verifies `op` and everything nested in it, as `mlir::verify(op)` does,
/// with the body of each `ondo.module` verified in chunks on the context's
/// thread pool. It succeeds exactly when `mlir::verify` would, and reports
/// what `mlir::verify` reports, in the same order: when a chunk fails or
/// says anything, `op` is verified again by `mlir::verify`. Until then the
/// diagnostics of the threads verifying chunks are dropped; those of other
/// threads pass on. Without multithreading it is `mlir::verify`. The IR is
/// only read.
llvm::LogicalResult verifyConcurrently(mlir::Operation *op);

} // namespace varn

#endif // VARN_DIALECT_CONCURRENTVERIFIER_H
