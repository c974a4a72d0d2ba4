//===- GateLocations.h - Locations of AND gates, made ahead -----*- C++ -*-===//
//
// While one thread builds the AND gates of a file, another may make their
// locations a chunk ahead of it.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_GATELOCATIONS_H
#define VARN_AIGER_GATELOCATIONS_H

#include "aiger/AIGERLexer.h"
#include "aiger/GateTable.h"

#include "mlir/IR/Location.h"
#include "llvm/Support/Compiler.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace llvm {
class ThreadPoolInterface;
} // namespace llvm

namespace varn {
namespace aiger {
namespace detail {

/// The locations of the AND gates, in table order.
///
/// Making a location is a lookup in MLIR's uniquer and, with the creation of
/// the operations, most of what an import costs. Neither splits among
/// threads to any gain (two threads making locations contend for the
/// uniquer's locks and take longer than one), but the two can run side by
/// side: when the context has multithreading enabled, a task on its thread
/// pool makes the locations a chunk at a time, in table order, while the
/// importing thread creates the gates behind it. The task runs at most
/// `ringChunks` chunks ahead, so the locations take a small ring rather than
/// a table as long as the gates'; at a full ring it ends rather than hold a
/// thread of the pool, and the importing thread starts it again once half
/// the ring is free. A chunk that nobody has taken yet is made by whichever
/// thread comes to it first, and the importing thread waits only for a
/// chunk that the running task is making: it never waits for the task to
/// start, since the pool may be busy, or the import may itself run on the
/// pool's only thread. The task reads only the lexer's line table and the
/// gate table, and writes only the chunks it takes; the operations, the
/// placeholders and every diagnostic stay on the importing thread. Without
/// threading, each location is made when it is asked for.
class LLVM_LIBRARY_VISIBILITY GateLocations {
public:
  GateLocations(AIGERLexer &lexer, const GateTable &gates,
                mlir::MLIRContext *context);
  /// Stops the task, and waits for it while it runs: also when the import
  /// failed halfway, nothing it touches may go away under it.
  ~GateLocations();

  /// The location of gate `index`; indices are asked in increasing order.
  mlir::Location get(size_t index) {
    if (!sync)
      return lexer.makeLocation(std::get<3>(gates[index]));
    if (index >= readyEnd)
      waitForChunk(index / chunkSize);
    return locations[index % ringSize];
  }

private:
  /// Enough gates to pay for a lock and a wake-up; the table's chunks, so
  /// that the importing thread may drop those it has built.
  static constexpr size_t chunkSize = GateTable::chunkSize;
  /// How many chunks the task may have made or be making from the one the
  /// importing thread reads on.
  static constexpr size_t ringChunks = 32;
  static constexpr size_t ringSize = ringChunks * chunkSize;

  /// What the importing thread and the task share. The task holds it too,
  /// so that a task that starts only after the import has ended finds it.
  struct Sync {
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextChunk = 0;
    /// The chunk the importing thread reads; the ring has room for the
    /// chunks below it plus `ringChunks`.
    size_t readChunk = 0;
    std::vector<bool> done;
    /// The task may not take chunks any more.
    bool stopping = false;
    /// A task is given to the pool and has not ended.
    bool taskQueued = false;
    /// The task has started and has not ended.
    bool taskRunning = false;
  };

  /// Gives the pool a task that runs `runTask`.
  void startTask();
  /// Takes chunks until none is left, the ring is full or the import stops
  /// it.
  void runTask(Sync &sync);
  void makeChunk(size_t chunk, LineCursor &cursor);
  void waitForChunk(size_t chunk);

  AIGERLexer &lexer;
  const GateTable &gates;
  /// Gate `index`'s location is at `index % ringSize`.
  std::vector<mlir::FileLineColLoc> locations;
  /// Gates below it are known to have their locations.
  size_t readyEnd = 0;
  /// The importing thread's own place in the line table.
  LineCursor cursor;
  llvm::ThreadPoolInterface *pool = nullptr;
  std::shared_ptr<Sync> sync;
};

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_GATELOCATIONS_H
