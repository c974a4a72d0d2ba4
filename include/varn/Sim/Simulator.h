//===- Simulator.h - Bit-parallel simulation of a flat circuit --*- C++ -*-===//
//
// Runs 64 independent traces of a compiled circuit at once, one bit of a
// machine word per trace, in two values or in three.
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

/// `value`, inverted where `inverted` (0 or 1) is 1, without a branch.
inline Lanes invertIf(Lanes value, Literal inverted) {
  return value ^ (Lanes(0) - inverted);
}
inline Ternary invertIf(Ternary value, Literal inverted) {
  Lanes swap = (value.ones ^ value.zeros) & (Lanes(0) - inverted);
  return {value.ones ^ swap, value.zeros ^ swap};
}
/// The constant `one` in every trace.
template <typename Value> Value constantValue(bool one);
template <> inline Lanes constantValue<Lanes>(bool one) {
  return one ? ~Lanes(0) : 0;
}
template <> inline Ternary constantValue<Ternary>(bool one) {
  return Ternary::of(constantValue<Lanes>(one));
}

/// The state of 64 traces, in two values (`Simulator`) or three
/// (`TernarySimulator`, where a value found 0 or 1 is that value under every
/// choice of the unknowns). A cycle: set the inputs, `evaluate`, read what
/// the cycle shows, then `latch` into the next cycle. Before the first
/// cycle, `reset` gives the registers their first state.
template <typename Value> class BasicSimulator {
public:
  using ValueType = Value;

  explicit BasicSimulator(const Circuit &circuit)
      : circuit(circuit),
        values(circuit.getNumSlots(), constantValue<Value>(false)),
        nextState(circuit.registers.size()) {}

  const Circuit &getCircuit() const { return circuit; }

  /// The value of a literal in every trace.
  Value get(Literal literal) const {
    return invertIf(values[literal >> 1], literal & 1);
  }

  void setInput(unsigned index, Value value) {
    values[circuit.firstInputSlot() + index] = value;
  }
  Value getInput(unsigned index) const {
    return values[circuit.firstInputSlot() + index];
  }
  void setRegister(unsigned index, Value value) {
    values[circuit.firstRegisterSlot() + index] = value;
  }
  Value getRegister(unsigned index) const {
    return values[circuit.firstRegisterSlot() + index];
  }

  /// Gives every register its first state: 0 or 1, `uninitialized(i)` for
  /// uninitialised register bit `i` (and for those with a reset function,
  /// which `applyResetFunctions` overwrites).
  template <typename UninitializedFn>
  void reset(UninitializedFn uninitialized) {
    for (auto [index, bit] : llvm::enumerate(circuit.registers)) {
      Value value = constantValue<Value>(bit.initial == InitialKind::One);
      if (bit.initial != InitialKind::Zero && bit.initial != InitialKind::One)
        value = uninitialized(unsigned(index));
      setRegister(index, value);
    }
  }

  /// Sets the registers that start at their reset function to its value in
  /// the first cycle; the inputs hold their first values.
  void applyResetFunctions() {
    Value *gates = values.data() + circuit.firstGateSlot();
    for (ResetStep step : circuit.resetProgram) {
      if (step.isRegister) {
        setRegister(step.index, get(circuit.registers[step.index].reset));
        continue;
      }
      auto [a, b] = circuit.gates[step.index];
      gates[step.index] = get(a) & get(b);
    }
  }

  /// Computes every gate from the inputs and the registers.
  void evaluate() {
    Value *out = values.data() + circuit.firstGateSlot();
    for (auto [a, b] : circuit.gates)
      *out++ = get(a) & get(b);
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
  std::vector<Value> values;
  std::vector<Value> nextState;
};

using Simulator = BasicSimulator<Lanes>;
using TernarySimulator = BasicSimulator<Ternary>;

} // namespace sim
} // namespace varn

#endif // VARN_SIM_SIMULATOR_H
