//===- Sim.cpp - C API of the simulator and witness checker ---------------===//
//
// A C simulator owns the compiled circuit, its 64 traces' state and the
// table of names it answers to.
//
//===----------------------------------------------------------------------===//

#include "varn-c/Sim.h"
#include "HardwareModule.h"

#include "varn/Sim/Simulator.h"
#include "varn/Sim/Witness.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/StringMap.h"

using namespace mlir;
using namespace varn::sim;

namespace {
// Wraps a compiled circuit and its simulator behind an opaque C handle, with signals addressed by
// name. Creation compiles the hardware module, fills the two name tables and resets; the caller
// then repeats setting inputs, evaluating, reading values and stepping, and destroys the handle at
// the end. Reset and step share the firstCycle flag with evaluate, which applies the reset
// functions while it is set. Witness checking works from the same circuit and does not use the
// simulator's traces.
struct CSimulator {
  // The parameter has been moved from by the time the simulator is built, so the simulator takes
  // the member circuit, which must be declared before it.
  CSimulator(Circuit compiled, MLIRContext *context)
      : circuit(std::move(compiled)), simulator(circuit), context(context) {}

  Circuit circuit;
  Simulator simulator;
  MLIRContext *context;
  /// Every named value's literal, and each input's index; a name given
  /// twice is the first of them.
  llvm::StringMap<Literal> values;
  llvm::StringMap<unsigned> inputs;
  bool firstCycle = true;
  uint64_t uninitialized = 0;
};
} // namespace

static CSimulator *unwrap(VarnSimulator simulator) {
  return static_cast<CSimulator *>(simulator.ptr);
}

VarnSimulator varnSimulatorCreate(MlirOperation module) {
  ondo::OndoModuleOp hwModule =
      varn::capi::getHardwareModule(unwrap(module), "simulate");
  if (!hwModule)
    return {nullptr};
  FailureOr<Circuit> circuit = Circuit::compile(hwModule);
  if (failed(circuit))
    return {nullptr};
  auto *result = new CSimulator(std::move(*circuit), hwModule.getContext());
  const Circuit &compiled = result->circuit;
  for (auto [index, name] : llvm::enumerate(compiled.inputs)) {
    // The literal stored is twice the slot: were the first input slot 1, input 2 would have slot 3
    // and literal 6. try_emplace keeps the first entry, so on a clash inputs win over registers,
    // and registers over outputs, bad states and constraints.
    result->inputs.try_emplace(name, index);
    result->values.try_emplace(name, 2 * (compiled.firstInputSlot() + index));
  }
  for (auto [index, bit] : llvm::enumerate(compiled.registers))
    result->values.try_emplace(bit.name,
                               2 * (compiled.firstRegisterSlot() + index));
  for (const auto *list :
       {&compiled.outputs, &compiled.badStates, &compiled.constraints})
    for (const Signal &signal : *list)
      result->values.try_emplace(signal.name, signal.literal);
  varnSimulatorReset({result}, 0);
  return {result};
}

void varnSimulatorDestroy(VarnSimulator simulator) { delete unwrap(simulator); }

void varnSimulatorReset(VarnSimulator simulator, uint64_t uninitialized) {
  CSimulator *sim = unwrap(simulator);
  // The callback ignores its argument and answers with the same 64-bit pattern whenever it is
  // asked.
  sim->simulator.reset([&](unsigned) { return Lanes(uninitialized); });
  sim->firstCycle = true;
}

MlirLogicalResult varnSimulatorSetInput(VarnSimulator simulator,
                                        MlirStringRef name, uint64_t traces) {
  CSimulator *sim = unwrap(simulator);
  auto it = sim->inputs.find(unwrap(name));
  if (it == sim->inputs.end())
    return mlirLogicalResultFailure();
  sim->simulator.setInput(it->second, traces);
  return mlirLogicalResultSuccess();
}

void varnSimulatorEvaluate(VarnSimulator simulator) {
  CSimulator *sim = unwrap(simulator);
  // The flag stays set until a step, so evaluating again in the first cycle, say after changing an
  // input, applies the reset functions anew.
  if (sim->firstCycle)
    sim->simulator.applyResetFunctions();
  sim->simulator.evaluate();
}

void varnSimulatorStep(VarnSimulator simulator) {
  CSimulator *sim = unwrap(simulator);
  sim->simulator.latch();
  sim->firstCycle = false;
}

MlirLogicalResult varnSimulatorGetValue(VarnSimulator simulator,
                                        MlirStringRef name, uint64_t *traces) {
  CSimulator *sim = unwrap(simulator);
  auto it = sim->values.find(unwrap(name));
  if (it == sim->values.end())
    return mlirLogicalResultFailure();
  *traces = sim->simulator.get(it->second);
  return mlirLogicalResultSuccess();
}

VarnWitnessStatus
varnSimulatorCheckWitness(VarnSimulator simulator, MlirStringRef text,
                          MlirStringRef bufferName, bool allGroundings,
                          uint64_t maxCycles, MlirStringCallback callback,
                          void *userData) {
  CSimulator *sim = unwrap(simulator);
  std::unique_ptr<WitnessSource> source = witnessFromBuffer(unwrap(text));
  WitnessOptions options;
  options.allGroundings = allGroundings;
  // Zero stands for no limit.
  options.maxCycles = maxCycles ? maxCycles : UINT64_MAX;
  WitnessVerdict verdict = checkWitnesses(sim->circuit, *source, options);
  using Status = WitnessVerdict::Status;
  // Malformed text is an error at its own line and column; other verdicts short of Confirmed go to
  // the callback, if there is one.
  if (verdict.status == Status::Malformed) {
    auto where = FileLineColLoc::get(sim->context, unwrap(bufferName),
                                     verdict.line, verdict.column);
    emitError(where) << verdict.message;
  } else if (verdict.status != Status::Confirmed && callback) {
    callback(
        mlirStringRefCreate(verdict.message.data(), verdict.message.size()),
        userData);
  }
  // The cast keeps the number, so the two enums must agree value by value.
  return static_cast<VarnWitnessStatus>(verdict.status);
}
