//===- Circuit.h - The flat form of a hardware module -----------*- C++ -*-===//
//
// A hardware module compiled once for simulation: every bit of every value
// is a slot, and every gate a two-input AND of slot literals, in an order
// where each gate follows its inputs.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_SIM_CIRCUIT_H
#define VARN_SIM_CIRCUIT_H

#include "mlir/Support/LLVM.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ondo {
class OndoModuleOp;
} // namespace ondo

namespace varn {
namespace sim {

/// A slot of the flat form with an inversion: `2 * slot + inverted`. Slot 0
/// is the constant false, so literal 0 is false and literal 1 true.
using Literal = uint32_t;

/// How a register bit gets its first state.
enum class InitialKind : uint8_t {
  Zero,
  One,
  /// Either value: the witness or the caller says which.
  Uninitialized,
  /// The value its reset function has in the first cycle.
  ResetFunction,
};

/// One register bit: its name, next state and first state.
struct RegisterBit {
  std::string name;
  Literal next = 0;
  InitialKind initial = InitialKind::Zero;
  /// The reset function, for `InitialKind::ResetFunction`.
  Literal reset = 0;
};

/// A one-bit value the simulation reports: an output bit, a bad state, a
/// constraint or a fairness constraint.
struct Signal {
  std::string name;
  Literal literal = 0;
};

/// A justice property: the conditions that must all hold infinitely often.
struct JusticeProperty {
  std::string name;
  llvm::SmallVector<Literal, 2> conditions;
};

/// A step of the first cycle's program, which sets the registers that start
/// at their reset function once everything their functions read is known.
struct ResetStep {
  /// A gate (index into `Circuit::gates`) or a register bit.
  bool isRegister;
  uint32_t index;
};

/// The flat form. Slots: 0 the constant false, then the input bits, the
/// register bits, and one slot per gate, in that order.
class Circuit {
public:
  /// Compiles the hardware module. What cannot be simulated (an op of
  /// another dialect or one left unresolved, a type other than integers and
  /// clocks, a second clock, a combinational cycle, a reset function that
  /// depends on itself) is an error located at its op, emitted through the
  /// module's context.
  static mlir::FailureOr<Circuit> compile(ondo::OndoModuleOp module);

  unsigned getNumSlots() const {
    return firstGateSlot() + static_cast<unsigned>(gates.size());
  }
  unsigned firstInputSlot() const { return 1; }
  unsigned firstRegisterSlot() const {
    return 1 + static_cast<unsigned>(inputs.size());
  }
  unsigned firstGateSlot() const {
    return firstRegisterSlot() + static_cast<unsigned>(registers.size());
  }

  std::string moduleName;
  /// The input bits in port order (the clock is no input), named by their
  /// ports ("NAME[BIT]" for a port wider than one bit).
  std::vector<std::string> inputs;
  std::vector<RegisterBit> registers;
  /// Each gate's two input literals; gate `g` defines slot
  /// `firstGateSlot() + g`.
  std::vector<std::pair<Literal, Literal>> gates;
  /// The first cycle's steps, when some register starts at a reset
  /// function: its reset cone in order, then the register.
  std::vector<ResetStep> resetProgram;

  /// The output bits in port order.
  std::vector<Signal> outputs;
  /// Bad states (true where a `pesk.assert` fails), in op order.
  std::vector<Signal> badStates;
  /// Invariant constraints (true where a `pesk.assume` holds), in op order.
  std::vector<Signal> constraints;
  std::vector<JusticeProperty> justice;
  std::vector<Signal> fairness;

  /// What a witness calls `bN`: the bad states, or the outputs when the
  /// module has neither bad states nor justice properties, as the witness
  /// format has it.
  const std::vector<Signal> &getWitnessBadStates() const {
    return badStates.empty() && justice.empty() ? outputs : badStates;
  }
};

} // namespace sim
} // namespace varn

#endif // VARN_SIM_CIRCUIT_H
