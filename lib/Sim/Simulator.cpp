//===- Simulator.cpp - Bit-parallel simulation of a flat circuit ----------===//
//
// The first cycle's reset functions; the rest of a cycle is inline in the
// header.
//
//===----------------------------------------------------------------------===//

#include "varn/Sim/Simulator.h"

using namespace varn::sim;

void Simulator::applyResetFunctions() {
  unsigned firstGate = circuit.firstGateSlot();
  for (ResetStep step : circuit.resetProgram) {
    if (step.isRegister) {
      setRegister(step.index, get(circuit.registers[step.index].reset));
      continue;
    }
    auto [a, b] = circuit.gates[step.index];
    values[firstGate + step.index] = get(a) & get(b);
  }
}
