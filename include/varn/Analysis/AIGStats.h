//===- AIGStats.h - Statistics of an and-inverter graph ---------*- C++ -*-===//

#ifndef VARN_ANALYSIS_AIGSTATS_H
#define VARN_ANALYSIS_AIGSTATS_H

#include "mlir/Support/LLVM.h"
#include "llvm/Support/LogicalResult.h"

#include <cstdint>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace ondo {
class OndoModuleOp;
} // namespace ondo

namespace varn {

/// The figures of a hardware module as an AIGER file would hold them.
struct AIGStats {
  /// Input ports other than the clock.
  uint64_t inputs = 0;
  /// Output ports.
  uint64_t outputs = 0;
  /// Registers.
  uint64_t latches = 0;
  /// Two-input AND gates: a `mavo.aig.and_inv` of n inputs counts n - 1, so
  /// a NOT or a buffer counts none.
  uint64_t andGates = 0;
  /// The most two-input gates on a path from an input, a register or a
  /// constant: a gate of n inputs adds ceil(log2 n) levels, the depth of the
  /// balanced tree the export writes for it.
  uint64_t levels = 0;
  /// Properties: `pesk.assert`, `pesk.assume`, `pesk.justice` and
  /// `pesk.fairness`.
  uint64_t bad = 0;
  uint64_t constraints = 0;
  uint64_t justice = 0;
  uint64_t fairness = 0;
};

/// Counts the figures of `module`, in time linear in its size. Fails, with
/// an error at a gate on the cycle, when gates feed themselves through
/// other gates alone.
llvm::FailureOr<AIGStats> computeAIGStats(ondo::OndoModuleOp module);

/// Prints `stats` as one line, "NAME: inputs I, outputs O, latches L, and A,
/// levels D, bad B, constraints C, justice J, fairness F".
void printAIGStats(llvm::raw_ostream &os, llvm::StringRef name,
                   const AIGStats &stats);

} // namespace varn

#endif // VARN_ANALYSIS_AIGSTATS_H
