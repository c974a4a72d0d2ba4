//===- Simulator.h - Bit-parallel simulation of a flat circuit --*- C++ -*-===//
//
// Runs 64 independent traces of a compiled circuit at once, one bit of a
// machine word per trace.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_SIM_SIMULATOR_H
#define VARN_SIM_SIMULATOR_H

#include "varn/Sim/Circuit.h"

#include "llvm/ADT/STLExtras.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace varn {
namespace sim {

/// A word of 64 traces' values, trace `t` in bit `t`.
using Lanes = uint64_t;

/// The state of 64 traces. A cycle: set the inputs, `evaluate`, read what
/// the cycle shows, then `latch` into the next cycle. Before the first
/// cycle, `reset` gives the registers their first state.
class Simulator {
public:
  explicit Simulator(const Circuit &circuit)
      : circuit(circuit), values(circuit.getNumSlots(), 0),
        nextState(circuit.registers.size(), 0) {}

  const Circuit &getCircuit() const { return circuit; }

  /// The value of a literal in every trace.
  Lanes get(Literal literal) const {
    return values[literal >> 1] ^ (Lanes(0) - (literal & 1));
  }

  void setInput(unsigned index, Lanes lanes) {
    values[circuit.firstInputSlot() + index] = lanes;
  }
  Lanes getInput(unsigned index) const {
    return values[circuit.firstInputSlot() + index];
  }
  void setRegister(unsigned index, Lanes lanes) {
    values[circuit.firstRegisterSlot() + index] = lanes;
  }
  Lanes getRegister(unsigned index) const {
    return values[circuit.firstRegisterSlot() + index];
  }

  /// Gives every register its first state: 0 or 1, `uninitialized[i]` for
  /// uninitialised register bit `i` (and for those with a reset function,
  /// which `applyResetFunctions` overwrites).
  template <typename UninitializedFn>
  void reset(UninitializedFn uninitialized) {
    for (auto [index, bit] : llvm::enumerate(circuit.registers)) {
      Lanes lanes = 0;
      if (bit.initial == InitialKind::One)
        lanes = ~Lanes(0);
      else if (bit.initial != InitialKind::Zero)
        lanes = uninitialized(unsigned(index));
      setRegister(index, lanes);
    }
  }

  /// Sets the registers that start at their reset function to its value in
  /// the first cycle; the inputs hold their first values.
  void applyResetFunctions();

  /// Computes every gate from the inputs and the registers.
  void evaluate() {
    Lanes *slots = values.data();
    Lanes *out = slots + circuit.firstGateSlot();
    for (auto [a, b] : circuit.gates)
      *out++ = (slots[a >> 1] ^ (Lanes(0) - (a & 1))) &
               (slots[b >> 1] ^ (Lanes(0) - (b & 1)));
  }

  /// Moves every register to its next state.
  void latch() {
    for (auto [index, bit] : llvm::enumerate(circuit.registers))
      nextState[index] = get(bit.next);
    std::copy(nextState.begin(), nextState.end(),
              values.begin() + circuit.firstRegisterSlot());
  }

private:
  const Circuit &circuit;
  std::vector<Lanes> values;
  std::vector<Lanes> nextState;
};

/// A value of 64 traces in three values: the traces where it is certainly 1,
/// those where it is certainly 0, and in the others X, a value that depends
/// on unknowns (a witness's `x` values).
struct Ternary {
  Lanes ones = 0, zeros = 0;

  static Ternary of(Lanes lanes) { return {lanes, ~lanes}; }
  /// The traces where the value is 0 or 1.
  Lanes known() const { return ones | zeros; }
  Ternary operator~() const { return {zeros, ones}; }
  Ternary operator&(Ternary other) const {
    return {ones & other.ones, zeros | other.zeros};
  }
  Ternary operator|(Ternary other) const {
    return {ones | other.ones, zeros & other.zeros};
  }
  /// The traces where the two values are certainly equal, and those where
  /// they certainly differ.
  Ternary equals(Ternary other) const {
    return {(ones & other.ones) | (zeros & other.zeros),
            (ones & other.zeros) | (zeros & other.ones)};
  }
};

/// The three-valued simulation of 64 traces, a cycle as `Simulator`'s: a
/// value it finds 0 or 1 is that value under every choice of the unknowns,
/// so one run stands for all of them where X reaches no decision.
class TernarySimulator {
public:
  explicit TernarySimulator(const Circuit &circuit)
      : circuit(circuit), values(circuit.getNumSlots()),
        nextState(circuit.registers.size()) {
    values[0] = Ternary::of(0);
  }

  const Circuit &getCircuit() const { return circuit; }

  Ternary get(Literal literal) const {
    Ternary value = values[literal >> 1];
    return literal & 1 ? ~value : value;
  }
  void setInput(unsigned index, Ternary value) {
    values[circuit.firstInputSlot() + index] = value;
  }
  Ternary getInput(unsigned index) const {
    return values[circuit.firstInputSlot() + index];
  }
  void setRegister(unsigned index, Ternary value) {
    values[circuit.firstRegisterSlot() + index] = value;
  }
  Ternary getRegister(unsigned index) const {
    return values[circuit.firstRegisterSlot() + index];
  }

  /// As `Simulator::applyResetFunctions`.
  void applyResetFunctions();

  void evaluate() {
    Ternary *out = values.data() + circuit.firstGateSlot();
    for (auto [a, b] : circuit.gates)
      *out++ = get(a) & get(b);
  }

  void latch() {
    for (auto [index, bit] : llvm::enumerate(circuit.registers))
      nextState[index] = get(bit.next);
    std::copy(nextState.begin(), nextState.end(),
              values.begin() + circuit.firstRegisterSlot());
  }

private:
  const Circuit &circuit;
  std::vector<Ternary> values;
  std::vector<Ternary> nextState;
};

} // namespace sim
} // namespace varn

#endif // VARN_SIM_SIMULATOR_H
