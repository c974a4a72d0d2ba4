//===- Simulator.cpp - Bit-parallel simulation of a flat circuit ----------===//
//
// The first cycle's reset functions, in two and in three values; the rest of
// a cycle is inline in the header.
//
//===----------------------------------------------------------------------===//

#include "varn/Sim/Simulator.h"

using namespace varn::sim;

/// Runs the first cycle's program on either simulator; `setGate` stores the
/// value of gate `index`.
template <typename Sim, typename SetGate>
static void runResetProgram(Sim &simulator, SetGate setGate) {
  const Circuit &circuit = simulator.getCircuit();
  for (ResetStep step : circuit.resetProgram) {
    if (step.isRegister) {
      simulator.setRegister(step.index,
                            simulator.get(circuit.registers[step.index].reset));
      continue;
    }
    auto [a, b] = circuit.gates[step.index];
    setGate(step.index, simulator.get(a) & simulator.get(b));
  }
}

void Simulator::applyResetFunctions() {
  Lanes *gates = values.data() + circuit.firstGateSlot();
  runResetProgram(*this,
                  [&](unsigned index, Lanes value) { gates[index] = value; });
}

void TernarySimulator::applyResetFunctions() {
  Ternary *gates = values.data() + circuit.firstGateSlot();
  runResetProgram(*this,
                  [&](unsigned index, Ternary value) { gates[index] = value; });
}
