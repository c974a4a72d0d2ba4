//===- Witness.h - Check counterexample witnesses on a circuit --*- C++ -*-===//
//
// Reads witnesses in the format model checkers answer with (a result line,
// a property line, an initial state, an input vector per cycle and a line
// "."), streaming, and decides whether they hold on a compiled circuit.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_SIM_WITNESS_H
#define VARN_SIM_WITNESS_H

#include "varn/Sim/Circuit.h"
#include "varn/Sim/Simulator.h"

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <memory>
#include <string>

namespace varn {
namespace sim {

/// Where a witness's text comes from: read front to back in chunks, and
/// read again from an earlier offset when a check needs a second pass.
class WitnessSource {
public:
  virtual ~WitnessSource();
  /// Reads up to `size` bytes into `buffer`; 0 at the end (or on an error,
  /// which `getError` then names).
  virtual size_t read(char *buffer, size_t size) = 0;
  /// Continues reading at byte `offset`.
  virtual bool seek(uint64_t offset) = 0;
  virtual std::string getError() const { return {}; }
};

/// A witness file, read through a small buffer so that memory does not grow
/// with its length; "-" is the standard input, which is read whole when it
/// cannot seek. Null with `error` set when the file cannot be opened.
std::unique_ptr<WitnessSource> openWitnessFile(llvm::StringRef path,
                                               std::string &error);
/// A witness held in memory, which must outlive the source.
std::unique_ptr<WitnessSource> witnessFromBuffer(llvm::StringRef text);

struct WitnessOptions {
  /// The longest trace, in cycles, that a witness may have.
  uint64_t maxCycles = 10'000'000;
  /// Check every grounding of the `x` values instead of taking them as 0:
  /// first in one three-valued run, then, where an X reaches a decision, by
  /// enumerating up to 2^16 groundings, 64 at a time.
  bool allGroundings = false;
};

/// Watches the cycles of the first trace a check simulates (trace 0 of the
/// simulator's 64), for a waveform: under `allGroundings`, the three-valued
/// run.
class TraceObserver {
public:
  virtual ~TraceObserver();
  /// Cycle `cycle` has been evaluated: the inputs, registers and gates hold
  /// its values.
  virtual void cycle(const Simulator &simulator, uint64_t cycle) = 0;
  virtual void cycle(const TernarySimulator &simulator, uint64_t cycle) = 0;
};

struct WitnessVerdict {
  enum class Status {
    /// Every witness with a trace hits every property it names.
    Confirmed,
    /// A well-formed witness does not; `message` says why.
    Refuted,
    /// The text is no witness for the circuit (or cannot be read): the
    /// error is at `line` and `column` (1-based; 0 when it is about the
    /// whole file).
    Malformed,
    /// `allGroundings` found an X reaching a decision in the three-valued
    /// run and more `x` values than it enumerates.
    Undecided,
  };
  Status status = Status::Confirmed;
  std::string message;
  unsigned line = 0, column = 0;
  /// The witnesses read, and the cycles of their traces checked.
  unsigned witnesses = 0;
  uint64_t cycles = 0;
  /// Under `allGroundings`: the traces decided by the three-valued run, and
  /// those decided by enumerating `groundings` groundings in all.
  unsigned threeValued = 0, enumerated = 0;
  uint64_t groundings = 0;
};

/// Checks every witness of `source` on `circuit`, deciding as the AIGER
/// reference's checker does: `x` on an input, an uninitialised latch or one
/// with a reset function is 0 (or, with `allGroundings`, each value: the
/// trace must hold for every grounding), on a latch with a constant initial
/// value it is that constant; a
/// named bad property counts when it holds at any cycle, a justice property
/// when the state after the last cycle repeats an earlier one and each of
/// its conditions and every fairness constraint is true somewhere on that
/// loop; constraints are checked before the bad properties of each cycle,
/// and the first violation ends the check (confirmed when every named
/// property was hit before it). Witnesses whose first line is `0` or `2`
/// carry no trace. The first refuted witness ends the check.
WitnessVerdict checkWitnesses(const Circuit &circuit, WitnessSource &source,
                              const WitnessOptions &options,
                              TraceObserver *observer = nullptr);

} // namespace sim
} // namespace varn

#endif // VARN_SIM_WITNESS_H
