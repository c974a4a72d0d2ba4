//===- ConcurrentVerifier.cpp - Verify hardware modules on threads --------===//
//
// `mlir::verify(op)` comes to: `op` itself, with the dominance of what its
// regions hold (`mlir::verify(op, false)`), the shape of each of its blocks,
// every nested op likewise, and each nested op that is isolated from above
// on its own. A hardware module is isolated from above, and its body is one
// block of a graph region, where dominance holds by definition and order
// does not matter: so its ops can be verified one by one, in any order, on
// any thread. Everything else is verified by one task, on one thread, so
// that nothing verified beside it shares a block with it.
//
//===----------------------------------------------------------------------===//

#include "varn/Dialect/ConcurrentVerifier.h"

#include "varn/Dialect/Ondo.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace mlir;

namespace {

/// One task of the verification.
struct Task {
  enum class Kind {
    /// `op` and its blocks, and each nested op that is not a hardware
    /// module, recursively.
    Outside,
    /// A hardware module `op` and its body block, without the body's ops.
    Module,
    /// `count` ops of a hardware module's body from `op` on.
    Ops,
  };
  Kind kind;
  Operation *op;
  size_t count = 0;
};

/// How many ops of a body one task verifies.
constexpr size_t opsPerTask = 4096;

/// How many threads verify at most, the calling one included. A module's
/// own checks (the dominance of every operand, that every operand is its
/// own) are a third of the work and one task, so more threads would wait;
/// and each thread that allocates costs an allocator arena of its own.
constexpr size_t maxThreads = 4;

} // namespace

/// Whether `block` may end in an op that is not a terminator.
static bool mayBeValidWithoutTerminator(Block *block) {
  if (!block->getParent())
    return true;
  if (!llvm::hasSingleElement(*block->getParent()))
    return false;
  Operation *op = block->getParentOp();
  return !op || op->mightHaveTrait<OpTrait::NoTerminator>();
}

/// What the verifier checks of a block apart from its ops: its arguments
/// are its own, only its last op has successors, which are in its region,
/// and it ends in a terminator unless it need not.
static bool hasValidShape(Block &block) {
  for (BlockArgument argument : block.getArguments())
    if (argument.getOwner() != &block)
      return false;
  if (block.empty())
    return mayBeValidWithoutTerminator(&block);
  for (Operation &op : block)
    if (op.getNumSuccessors() != 0 && &op != &block.back())
      return false;
  for (Block *successor : block.getSuccessors())
    if (successor->getParent() != block.getParent())
      return false;
  return mayBeValidWithoutTerminator(&block) ||
         block.back().mightHaveTrait<OpTrait::IsTerminator>();
}

/// Adds the tasks verifying hardware module `module`: the module with its
/// block, then its body's ops in runs of `opsPerTask`. Fails for a module
/// without its one region of one block, which is left to `mlir::verify`.
static bool addModuleTasks(ondo::OndoModuleOp module,
                           SmallVectorImpl<Task> &tasks) {
  if (module->getNumRegions() != 1 || !module->getRegion(0).hasOneBlock())
    return false;
  tasks.push_back({Task::Kind::Module, module});
  Operation *first = nullptr;
  size_t count = 0;
  for (Operation &op : *module.getBodyBlock()) {
    if (!first)
      first = &op;
    if (++count == opsPerTask) {
      tasks.push_back({Task::Kind::Ops, first, count});
      first = nullptr;
      count = 0;
    }
  }
  if (count)
    tasks.push_back({Task::Kind::Ops, first, count});
  return true;
}

/// Verifies `op` without the hardware modules directly in its blocks.
static bool verifyOutside(Operation *op) {
  if (failed(verify(op, /*verifyRecursively=*/false)))
    return false;
  for (Region &region : op->getRegions())
    for (Block &block : region) {
      if (!hasValidShape(block))
        return false;
      for (Operation &nested : block)
        if (!isa<ondo::OndoModuleOp>(nested) && failed(verify(&nested)))
          return false;
    }
  return true;
}

static bool run(const Task &task) {
  switch (task.kind) {
  case Task::Kind::Outside:
    return verifyOutside(task.op);
  case Task::Kind::Module:
    return succeeded(verify(task.op, /*verifyRecursively=*/false)) &&
           hasValidShape(*cast<ondo::OndoModuleOp>(task.op).getBodyBlock());
  case Task::Kind::Ops: {
    Operation *op = task.op;
    for (size_t i = 0; i < task.count; ++i, op = op->getNextNode())
      if (failed(verify(op, /*verifyRecursively=*/op->getNumRegions() != 0)))
        return false;
    return true;
  }
  }
  llvm_unreachable("unknown task kind");
}

/// Runs `tasks` on the calling thread and `helpers` threads of `pool`, the
/// first ones first, until all ran or one failed. Diagnostics from the
/// threads while they run a task are dropped; it fails when one was, as
/// when a task failed, so that the caller reports them in order.
static bool runTasks(MLIRContext *context, llvm::ThreadPoolInterface &pool,
                     unsigned helpers, ArrayRef<Task> tasks) {
  std::mutex mutex;
  SmallVector<std::thread::id> working;
  std::atomic<bool> failedOne(false);
  ScopedDiagnosticHandler quiet(context, [&](Diagnostic &) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!llvm::is_contained(working, std::this_thread::get_id()))
      return failure();
    failedOne.store(true, std::memory_order_relaxed);
    return success();
  });
  std::atomic<size_t> next(0);
  auto work = [&] {
    std::thread::id self = std::this_thread::get_id();
    {
      std::lock_guard<std::mutex> lock(mutex);
      working.push_back(self);
    }
    while (!failedOne.load(std::memory_order_relaxed)) {
      size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= tasks.size())
        break;
      if (!run(tasks[index]))
        failedOne.store(true, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> lock(mutex);
    working.erase(llvm::find(working, self));
  };
  llvm::ThreadPoolTaskGroup group(pool);
  for (unsigned i = 0; i < helpers; ++i)
    group.async(work);
  work();
  group.wait();
  return !failedOne.load();
}

LogicalResult varn::verifyConcurrently(Operation *op) {
  MLIRContext *context = op->getContext();
  if (!context->isMultithreadingEnabled())
    return verify(op);
  SmallVector<Task> tasks;
  if (auto module = dyn_cast<ondo::OndoModuleOp>(op)) {
    if (!addModuleTasks(module, tasks))
      return verify(op);
  } else {
    tasks.push_back({Task::Kind::Outside, op});
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (Operation &nested : block)
          if (auto module = dyn_cast<ondo::OndoModuleOp>(nested))
            if (!addModuleTasks(module, tasks))
              return verify(op);
  }
  llvm::ThreadPoolInterface &pool = context->getThreadPool();
  unsigned helpers =
      std::min<size_t>({pool.getMaxConcurrency(), tasks.size(), maxThreads}) -
      1;
  if (helpers == 0)
    return verify(op);
  if (runTasks(context, pool, helpers, tasks))
    return success();
  // What the verifier said is said again in its own order.
  return verify(op);
}
