//===- Sim.h - C API of the simulator and witness checker ---------*- C -*-===//
//
// Simulates a hardware module, 64 traces at once (trace t in bit t of each
// 64-bit word), and checks witnesses against it.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_C_SIM_H
#define VARN_C_SIM_H

#include "mlir-c/IR.h"
#include "mlir-c/Support.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// A hardware module compiled for simulation, with the state of 64 traces.
typedef struct VarnSimulator {
  void *ptr;
} VarnSimulator;

/// Compiles `module`, an `ondo.module` or a module holding exactly one. What
/// cannot be simulated is an error located at its op, reported through the
/// context's diagnostic handlers, and gives a null simulator. The simulator
/// refers to the module, which must outlive it. It starts in its first
/// cycle, the registers at their first state (uninitialised ones at 0).
MLIR_CAPI_EXPORTED VarnSimulator varnSimulatorCreate(MlirOperation module);
MLIR_CAPI_EXPORTED void varnSimulatorDestroy(VarnSimulator simulator);
static inline bool varnSimulatorIsNull(VarnSimulator simulator) {
  return !simulator.ptr;
}

/// Goes back to the first cycle: registers at their first state, those
/// without one (uninitialised) at `uninitialized`.
MLIR_CAPI_EXPORTED void varnSimulatorReset(VarnSimulator simulator,
                                           uint64_t uninitialized);

/// Sets the input bit named `name` (a port's name; "NAME[BIT]" for a wider
/// port) for the current cycle; fails when there is none.
MLIR_CAPI_EXPORTED MlirLogicalResult varnSimulatorSetInput(
    VarnSimulator simulator, MlirStringRef name, uint64_t traces);

/// Computes the current cycle from the inputs and registers (in the first
/// cycle, the reset functions first).
MLIR_CAPI_EXPORTED void varnSimulatorEvaluate(VarnSimulator simulator);

/// Moves every register to its next state, computed by the last
/// `varnSimulatorEvaluate`: the next cycle begins.
MLIR_CAPI_EXPORTED void varnSimulatorStep(VarnSimulator simulator);

/// Reads the value named `name` in the current cycle: an input, a
/// register, an output, a bad state (true where a `pesk.assert` fails) or a
/// constraint (true where a `pesk.assume` holds), by the names the waveform
/// shows. Fails when there is none.
MLIR_CAPI_EXPORTED MlirLogicalResult varnSimulatorGetValue(
    VarnSimulator simulator, MlirStringRef name, uint64_t *traces);

/// What `varnSimulatorCheckWitness` decided.
typedef enum VarnWitnessStatus {
  VarnWitnessConfirmed = 0,
  VarnWitnessRefuted = 1,
  VarnWitnessMalformed = 2,
  VarnWitnessUndecided = 3,
} VarnWitnessStatus;

/// Checks the witnesses in `text` (see varn/Sim/Witness.h for the rules);
/// `maxCycles` 0 sets no bound. A malformed witness is an error at
/// `bufferName`, its line and column, through the context's diagnostic
/// handlers; a refuted or undecided one hands its one-line reason to
/// `callback` (which may be null). The simulator's state is left as it was.
MLIR_CAPI_EXPORTED VarnWitnessStatus varnSimulatorCheckWitness(
    VarnSimulator simulator, MlirStringRef text, MlirStringRef bufferName,
    bool allGroundings, uint64_t maxCycles, MlirStringCallback callback,
    void *userData);

#ifdef __cplusplus
}
#endif

#endif // VARN_C_SIM_H
