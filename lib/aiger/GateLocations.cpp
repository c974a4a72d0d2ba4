//===- GateLocations.cpp - Locations of AND gates, made ahead -------------===//

#include "aiger/GateLocations.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/ThreadPool.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

GateLocations::GateLocations(AIGERLexer &lexer, const GateTable &gates,
                             MLIRContext *context)
    : lexer(lexer), gates(gates) {
  size_t numChunks = llvm::divideCeil(gates.size(), chunkSize);
  if (!context->isMultithreadingEnabled() || numChunks < 2)
    return;
  lexer.prepareLocations();
  locations.resize(std::min(gates.size(), ringSize));
  pool = &context->getThreadPool();
  sync = std::make_shared<Sync>();
  sync->done.resize(numChunks);
  sync->taskQueued = true;
  startTask();
}

GateLocations::~GateLocations() {
  if (!sync)
    return;
  std::unique_lock<std::mutex> lock(sync->mutex);
  sync->stopping = true;
  sync->changed.wait(lock, [&] { return !sync->taskRunning; });
}

void GateLocations::startTask() {
  // Nobody waits for the future: a task that starts after the import has
  // stopped it ends at once, touching nothing but `sync`.
  (void)pool->async([this, sync = sync] {
    {
      std::lock_guard<std::mutex> lock(sync->mutex);
      if (sync->stopping)
        return;
      sync->taskRunning = true;
    }
    runTask(*sync);
  });
}

void GateLocations::runTask(Sync &sync) {
  std::unique_lock<std::mutex> lock(sync.mutex);
  LineCursor taskCursor;
  // Ends at a full ring; the importing thread starts it again.
  while (!sync.stopping && sync.nextChunk < sync.done.size() &&
         sync.nextChunk < sync.readChunk + ringChunks) {
    size_t chunk = sync.nextChunk++;
    lock.unlock();
    makeChunk(chunk, taskCursor);
    lock.lock();
    sync.done[chunk] = true;
    sync.changed.notify_all();
  }
  sync.taskRunning = false;
  sync.taskQueued = false;
  sync.changed.notify_all();
}

void GateLocations::makeChunk(size_t chunk, LineCursor &cursor) {
  size_t end = std::min(gates.size(), (chunk + 1) * chunkSize);
  for (size_t index = chunk * chunkSize; index < end; ++index)
    locations[index % ringSize] =
        lexer.makeLocation(std::get<3>(gates[index]), cursor);
}

void GateLocations::waitForChunk(size_t chunk) {
  std::unique_lock<std::mutex> lock(sync->mutex);
  // The chunks below are read: their room in the ring is free.
  sync->readChunk = chunk;
  while (!sync->done[chunk]) {
    // Taken by the task, which is making it.
    if (sync->nextChunk > chunk) {
      sync->changed.wait(lock);
      continue;
    }
    size_t claimed = sync->nextChunk++;
    lock.unlock();
    makeChunk(claimed, cursor);
    lock.lock();
    sync->done[claimed] = true;
  }
  readyEnd = std::min(gates.size(), (chunk + 1) * chunkSize);
  // A task that ended at a full ring goes on once half of the ring is free.
  bool restart = !sync->taskQueued && sync->nextChunk < sync->done.size() &&
                 sync->nextChunk + ringChunks / 2 <= chunk + ringChunks;
  if (!restart)
    return;
  sync->taskQueued = true;
  lock.unlock();
  startTask();
}
