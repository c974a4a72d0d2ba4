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

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <array>
#include <optional>

using namespace varn::sim;
using llvm::SmallVector;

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

/// Transposes a 64 x 64 bit matrix: afterwards bit `c` of word `r` is what
/// bit `r` of word `c` was.
static void transpose(Lanes (&block)[64]) {
  Lanes mask = 0x00000000FFFFFFFFull;
  for (unsigned width = 32; width; width >>= 1, mask ^= mask << width)
    for (unsigned row = 0; row < 64; row = (row + width + 1) & ~width) {
      Lanes swap = ((block[row] >> width) ^ block[row + width]) & mask;
      block[row] ^= swap << width;
      block[row + width] ^= swap;
    }
}

namespace {
/// Finds, per trace, a lasso: a state seen before, with every condition of
/// a justice property and every fairness constraint true at some cycle
/// since. Each trace's states are remembered by a hash of its register bits
/// (with the first cycle each was seen, so that the loop is the longest);
/// a loop a hash closes is confirmed by replaying the trace.
class LassoFinder {
public:
  LassoFinder(const Circuit &circuit, const RandomLayout &layout)
      : circuit(circuit), layout(layout), seen(64) {
    for (const JusticeProperty &property : circuit.justice)
      literals.append(property.conditions.begin(), property.conditions.end());
    for (const Signal &fairness : circuit.fairness)
      literals.push_back(fairness.literal);
    lastTrue.assign(literals.size(), {});
    for (auto &traces : lastTrue)
      traces.fill(-1);
  }

  /// At the start of cycle `cycle`, the registers holding its state: whether
  /// a trace of `valid` closes a loop there, then in `result` the lowest
  /// such trace and its lowest justice property.
  bool closesLoop(const Simulator &simulator, uint64_t cycle, Lanes valid,
                  RandomResult &result);
  /// Cycle `cycle` is evaluated: notes where the conditions hold.
  void record(const Simulator &simulator, uint64_t cycle, Lanes valid) {
    for (auto [literal, traces] : llvm::zip(literals, lastTrue))
      for (Lanes held = valid & simulator.get(literal); held; held &= held - 1)
        traces[llvm::countr_zero(held)] = int64_t(cycle);
  }

private:
  /// The hash of each trace's register bits.
  void hashStates(const Simulator &simulator, uint64_t (&hashes)[64]) const;
  /// The lowest justice property whose conditions, and every fairness
  /// constraint, held in trace `trace` since cycle `since`.
  std::optional<unsigned> holdingProperty(unsigned trace, uint64_t since) const;
  /// Whether trace `trace` was at cycle `earlier` in the state the
  /// simulator holds.
  bool wasInState(const Simulator &simulator, unsigned trace,
                  uint64_t earlier) const;

  const Circuit &circuit;
  const RandomLayout &layout;
  /// Per trace, the first cycle of each state's hash.
  std::vector<llvm::DenseMap<uint64_t, uint64_t>> seen;
  size_t remembered = 0;
  /// The justice properties' conditions in order, then the fairness
  /// constraints; per literal and trace, the last cycle it held (-1: none).
  SmallVector<Literal> literals;
  std::vector<std::array<int64_t, 64>> lastTrue;
};
} // namespace

void LassoFinder::hashStates(const Simulator &simulator,
                             uint64_t (&hashes)[64]) const {
  std::fill(std::begin(hashes), std::end(hashes), 0);
  size_t count = circuit.registers.size();
  for (size_t first = 0; first < count; first += 64) {
    Lanes block[64] = {};
    for (size_t index = first; index < std::min(count, first + 64); ++index)
      block[index - first] = simulator.getRegister(index);
    // Word `t` now holds trace `t`'s bits of these registers.
    transpose(block);
    for (unsigned trace = 0; trace < 64; ++trace) {
      uint64_t hash = (hashes[trace] ^ block[trace]) * 0x9E3779B97F4A7C15ull;
      hashes[trace] = hash ^ (hash >> 29);
    }
  }
}

std::optional<unsigned> LassoFinder::holdingProperty(unsigned trace,
                                                     uint64_t since) const {
  auto held = [&](size_t literal) {
    return lastTrue[literal][trace] >= int64_t(since);
  };
  size_t fairness = literals.size() - circuit.fairness.size();
  for (size_t literal = fairness; literal < literals.size(); ++literal)
    if (!held(literal))
      return std::nullopt;
  size_t first = 0;
  for (auto [index, property] : llvm::enumerate(circuit.justice)) {
    size_t end = first + property.conditions.size();
    bool holds = true;
    for (size_t literal = first; literal < end && holds; ++literal)
      holds = held(literal);
    if (holds)
      return unsigned(index);
    first = end;
  }
  return std::nullopt;
}

bool LassoFinder::wasInState(const Simulator &simulator, unsigned trace,
                             uint64_t earlier) const {
  Simulator replay(circuit);
  layout.start(replay);
  for (uint64_t cycle = 0; cycle < earlier; ++cycle) {
    if (cycle)
      layout.setInputs(replay, cycle);
    replay.evaluate();
    replay.latch();
  }
  for (size_t index = 0; index < circuit.registers.size(); ++index)
    if ((replay.getRegister(index) ^ simulator.getRegister(index)) >> trace & 1)
      return false;
  return true;
}

bool LassoFinder::closesLoop(const Simulator &simulator, uint64_t cycle,
                             Lanes valid, RandomResult &result) {
  uint64_t hashes[64];
  hashStates(simulator, hashes);
  for (; valid; valid &= valid - 1) {
    unsigned trace = llvm::countr_zero(valid);
    auto [entry, inserted] =
        remembered < maxRememberedStates
            ? seen[trace].try_emplace(hashes[trace], cycle)
            : std::make_pair(seen[trace].find(hashes[trace]), false);
    if (inserted) {
      ++remembered;
      continue;
    }
    if (entry == seen[trace].end())
      continue;
    std::optional<unsigned> property = holdingProperty(trace, entry->second);
    if (!property || !wasInState(simulator, trace, entry->second))
      continue;
    result.found = true;
    result.justice = true;
    result.trace = trace;
    result.cycle = cycle - 1;
    result.property = *property;
    return true;
  }
  return false;
}

RandomResult varn::sim::simulateRandom(const Circuit &circuit,
                                       const RandomOptions &options,
                                       TraceObserver *observer) {
  RandomLayout layout{circuit, options.seed};
  Simulator simulator(circuit);
  const std::vector<Signal> &badStates = circuit.getWitnessBadStates();
  std::optional<LassoFinder> lassos;
  if (!circuit.justice.empty())
    lassos.emplace(circuit, layout);
  RandomResult result;
  Lanes valid = ~Lanes(0);
  for (uint64_t cycle = 0; cycle < options.cycles; ++cycle) {
    if (cycle == 0)
      layout.start(simulator);
    else
      layout.setInputs(simulator, cycle);
    if (lassos && lassos->closesLoop(simulator, cycle, valid, result))
      break;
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
      result.property = index;
    }
    if (lassos)
      lassos->record(simulator, cycle, valid);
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
  os << "1\n" << (result.justice ? 'j' : 'b') << result.property << '\n';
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
