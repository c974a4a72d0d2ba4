//===- RandomSimulation.h - Random inputs on 64 traces ----------*- C++ -*-===//
//
// Runs a compiled circuit on random inputs (and random first states of its
// uninitialised registers), 64 traces at once, until a bad state shows, and
// writes the trace that reaches it as a witness.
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
  /// Whether a bad state (as a witness numbers them) held in a trace that
  /// every constraint allowed so far; then the lowest such trace, the
  /// cycle and the lowest bad state.
  bool found = false;
  unsigned trace = 0;
  uint64_t cycle = 0;
  unsigned badState = 0;
  /// The cycles run, and the traces no constraint ended in them.
  uint64_t cyclesRun = 0;
  unsigned validTraces = 64;
  /// The latest cycle at which a constraint ended a trace, if one did.
  uint64_t lastEnded = 0;
  /// How many cycles the traces that a constraint ended ran, summed.
  uint64_t endedCycles = 0;
};

/// Runs `options.cycles` cycles (fewer when a bad state shows) on 64
/// traces; `observer`, when given, sees each cycle. The same options give
/// the same traces.
RandomResult simulateRandom(const Circuit &circuit,
                            const RandomOptions &options,
                            TraceObserver *observer = nullptr);

/// Writes the trace of `result` that reaches a bad state as a witness.
void writeRandomWitness(const Circuit &circuit, const RandomOptions &options,
                        const RandomResult &result, llvm::raw_ostream &os);

} // namespace sim
} // namespace varn

#endif // VARN_SIM_RANDOMSIMULATION_H
