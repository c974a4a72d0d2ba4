//===- RandomSimulation.h - Random inputs on 64 traces ----------*- C++ -*-===//
//
// Runs a compiled circuit on random inputs (and random first states of its
// uninitialised registers), 64 traces at once, until a bad state or a loop
// that satisfies a justice property shows, and writes the trace that reaches
// it as a witness.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_SIM_RANDOMSIMULATION_H
#define VARN_SIM_RANDOMSIMULATION_H

#include "varn/Sim/Circuit.h"

#include <cstdint>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace varn {
namespace sim {

class TraceObserver;

struct RandomOptions {
  uint64_t cycles = 0;
  uint64_t seed = 0;
};

struct RandomResult {
  /// Whether a trace that every constraint allowed so far reached a bad
  /// state (as a witness numbers them), or, in a model with justice
  /// properties, closed a loop on which a justice property holds (a state
  /// seen again, every condition of the property and every fairness
  /// constraint true between the two); then the lowest such trace, the
  /// witness's last cycle and the property (`justice` says which kind).
  bool found = false;
  bool justice = false;
  unsigned trace = 0;
  uint64_t cycle = 0;
  unsigned property = 0;
  /// The cycles run, and the traces no constraint ended in them.
  uint64_t cyclesRun = 0;
  unsigned validTraces = 64;
  /// The latest cycle at which a constraint ended a trace, if one did.
  uint64_t lastEnded = 0;
  /// How many cycles the traces that a constraint ended ran, summed.
  uint64_t endedCycles = 0;
};

/// Runs `options.cycles` cycles (fewer when a bad state or a justice loop
/// shows) on 64 traces; `observer`, when given, sees each cycle. The same
/// options give the same traces. The states a justice search remembers are
/// bounded (`maxRememberedStates` over all traces); later ones can still
/// close a loop on one remembered before.
RandomResult simulateRandom(const Circuit &circuit,
                            const RandomOptions &options,
                            TraceObserver *observer = nullptr);

/// How many states a justice search remembers, over all 64 traces.
constexpr size_t maxRememberedStates = size_t(1) << 20;

/// Writes the trace of `result` that reaches a bad state or closes a
/// justice loop as a witness.
void writeRandomWitness(const Circuit &circuit, const RandomOptions &options,
                        const RandomResult &result, llvm::raw_ostream &os);

} // namespace sim
} // namespace varn

#endif // VARN_SIM_RANDOMSIMULATION_H
