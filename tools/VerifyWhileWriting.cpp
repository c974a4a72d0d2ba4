//===- VerifyWhileWriting.cpp - Verify a module as it is written ----------===//

#include "VerifyWhileWriting.h"

#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "llvm/Support/ThreadPool.h"

using namespace mlir;

LogicalResult
varn::driver::verifyWhileWriting(Operation *op,
                                 llvm::function_ref<LogicalResult()> write) {
  MLIRContext *context = op->getContext();
  if (!context->isMultithreadingEnabled()) {
    if (failed(verify(op)))
      return failure();
    return write();
  }
  // Both only read the IR; the verifier's diagnostics come from its task
  // alone, in the order `verify` emits them.
  std::shared_future<bool> verified =
      context->getThreadPool().async([op] { return succeeded(verify(op)); });
  LogicalResult written = write();
  if (!verified.get())
    return failure();
  return written;
}
