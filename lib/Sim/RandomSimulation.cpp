//===- RandomSimulation.cpp - Random inputs on 64 traces ------------------===//
//
// Every random word is a function of the seed and its place (the register,
// or the cycle and the input), so that the trace that reaches a bad state
// can be written afterwards without keeping the inputs of every cycle.
//
//===----------------------------------------------------------------------===//

#include "varn/Sim/RandomSimulation.h"
#include "varn/Sim/Simulator.h"
#include "varn/Sim/Witness.h"

#include "llvm/ADT/bit.h"
#include "llvm/Support/raw_ostream.h"

using namespace varn::sim;

/// The random word at `index`: SplitMix64 of the seed and the index.
static Lanes randomWord(uint64_t seed, uint64_t index) {
  uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {
/// Where the random words of a circuit stand: the registers' first states,
/// then the inputs cycle by cycle.
struct RandomLayout {
  const Circuit &circuit;
  uint64_t seed;
  Lanes registerWord(unsigned index) const { return randomWord(seed, index); }
  Lanes inputWord(uint64_t cycle, unsigned index) const {
    return randomWord(seed, circuit.registers.size() +
                                cycle * circuit.inputs.size() + index);
  }
  void setInputs(Simulator &simulator, uint64_t cycle) const {
    for (unsigned index = 0; index < circuit.inputs.size(); ++index)
      simulator.setInput(index, inputWord(cycle, index));
  }
  /// The first cycle: first states, inputs, reset functions.
  void start(Simulator &simulator) const {
    simulator.reset([&](unsigned index) { return registerWord(index); });
    setInputs(simulator, 0);
    simulator.applyResetFunctions();
  }
};
} // namespace

RandomResult varn::sim::simulateRandom(const Circuit &circuit,
                                       const RandomOptions &options,
                                       TraceObserver *observer) {
  RandomLayout layout{circuit, options.seed};
  Simulator simulator(circuit);
  const std::vector<Signal> &badStates = circuit.getWitnessBadStates();
  RandomResult result;
  Lanes valid = ~Lanes(0);
  for (uint64_t cycle = 0; cycle < options.cycles; ++cycle) {
    if (cycle == 0)
      layout.start(simulator);
    else
      layout.setInputs(simulator, cycle);
    simulator.evaluate();
    if (observer)
      observer->cycle(simulator, cycle);
    result.cyclesRun = cycle + 1;
    for (const Signal &constraint : circuit.constraints) {
      Lanes ended = valid & ~simulator.get(constraint.literal);
      if (!ended)
        continue;
      result.lastEnded = cycle;
      result.endedCycles += cycle * llvm::popcount(ended);
      valid &= ~ended;
    }
    for (auto [index, bad] : llvm::enumerate(badStates)) {
      Lanes hit = valid & simulator.get(bad.literal);
      if (!hit ||
          (result.found && result.trace <= unsigned(llvm::countr_zero(hit))))
        continue;
      result.found = true;
      result.trace = llvm::countr_zero(hit);
      result.cycle = cycle;
      result.badState = index;
    }
    result.validTraces = llvm::popcount(valid);
    if (result.found || !valid)
      break;
    simulator.latch();
  }
  return result;
}

void varn::sim::writeRandomWitness(const Circuit &circuit,
                                   const RandomOptions &options,
                                   const RandomResult &result,
                                   llvm::raw_ostream &os) {
  RandomLayout layout{circuit, options.seed};
  Simulator simulator(circuit);
  layout.start(simulator);
  auto bit = [&](Lanes lanes) {
    return (lanes >> result.trace) & 1 ? '1' : '0';
  };
  os << "1\nb" << result.badState << '\n';
  for (unsigned index = 0; index < circuit.registers.size(); ++index)
    os << bit(simulator.getRegister(index));
  os << '\n';
  for (uint64_t cycle = 0; cycle <= result.cycle; ++cycle) {
    for (unsigned index = 0; index < circuit.inputs.size(); ++index)
      os << bit(layout.inputWord(cycle, index));
    os << '\n';
  }
  os << ".\n";
}
