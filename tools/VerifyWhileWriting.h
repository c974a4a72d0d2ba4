//===- VerifyWhileWriting.h - Verify a module as it is written --*- C++ -*-===//
//
// A driver whose output a failed run discards need not wait for the verifier
// before it writes: it can write the module while the context's thread pool
// verifies it, and fail afterwards if it does not verify.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_VERIFYWHILEWRITING_H
#define VARN_TOOLS_VERIFYWHILEWRITING_H

#include "mlir/IR/Operation.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/Support/LogicalResult.h"

namespace varn {
namespace driver {

/// Verifies `op` and writes it with `write`; fails when either fails, with
/// the verifier's diagnostics as `mlir::verify` reports them. When the
/// context has multithreading enabled, `write` runs while a task of the
/// context's thread pool verifies, so it may write an op that does not
/// verify: call this only where the output of a failed run is discarded.
/// `write` may only read the IR. Without multithreading `op` is verified
/// first and `write` runs only if it verifies.
llvm::LogicalResult
verifyWhileWriting(mlir::Operation *op,
                   llvm::function_ref<llvm::LogicalResult()> write);

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_VERIFYWHILEWRITING_H
