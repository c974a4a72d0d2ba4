//===- sim.c - The simulator's C API, compiled as C -----------------------===//

// Imports a three-bit counter that counts while "en" is 1, runs 64 traces
// of it through the C API with "en" set in half of them, reads named
// values, and checks witnesses from buffers: confirmed, refuted with its
// reason, malformed with a located error, and for every grounding of their
// 'x' values confirmed or undecided; then a module that cannot be
// simulated.

/* RUN: varn-capi-sim-test 2>&1 | FileCheck %s
 */

// clang-format off
// CHECK: inputs: en ok, missing fails
// CHECK-NEXT: cycle 6: seven in 0 traces, c0 in 0x0000000000000000, c1 in 0x00000000ffffffff
// CHECK-NEXT: cycle 7: seven in 0x00000000ffffffff
// CHECK-NEXT: reset: seven in 0 traces
// CHECK-NEXT: witness: confirmed
// CHECK-NEXT: reason: the witness at line 1 is refuted: b0 ('seven') is not reached in the trace's 7 cycles
// CHECK-NEXT: witness: refuted
// CHECK-NEXT: loc("bad.w":4:1): error: expected '0', '1' or 'x' for input 0 in cycle 0
// CHECK-NEXT: witness: malformed
// CHECK-NEXT: witness: confirmed
// CHECK-NEXT: reason: the witness at line 1 has 17 'x' values, more than the 16 'x' values whose groundings are enumerated, and in three values an X reaches b0 ('seven'), which no cycle certainly reaches
// CHECK-NEXT: witness: undecided
// CHECK-NEXT: {{.*}}error: 'ondo.unresolved' op cannot be simulated
// CHECK-NEXT: unresolved: null simulator
// CHECK-NEXT: done
// clang-format on

#include "PrintDiagnostic.h"

#include "varn-c/Sim.h"
#include "varn-c/AIGER.h"
#include "varn-c/Dialects.h"

#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"

#include <inttypes.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>

static const char counter[] = "aag 18 1 3 0 14 1\n2\n4 15\n6 23\n8 31\n36\n"
                              "10 4 3\n12 5 2\n14 11 13\n16 2 4\n18 6 17\n"
                              "20 7 16\n22 19 21\n24 16 6\n26 8 25\n28 9 24\n"
                              "30 27 29\n32 24 8\n34 4 6\n36 34 8\n"
                              "i0 en\nl0 c0\nl1 c1\nb0 seven\n";

static void printReason(MlirStringRef text, void *userData) {
  (void)userData;
  fprintf(stderr, "reason: %.*s\n", (int)text.length, text.data);
}

static const char *statusName(VarnWitnessStatus status) {
  switch (status) {
  case VarnWitnessConfirmed:
    return "confirmed";
  case VarnWitnessRefuted:
    return "refuted";
  case VarnWitnessMalformed:
    return "malformed";
  case VarnWitnessUndecided:
    return "undecided";
  }
  return "?";
}

static uint64_t value(VarnSimulator simulator, const char *name) {
  uint64_t traces = 0;
  if (mlirLogicalResultIsFailure(varnSimulatorGetValue(
          simulator, mlirStringRefCreateFromCString(name), &traces)))
    fprintf(stderr, "no value %s\n", name);
  return traces;
}

static void check(VarnSimulator simulator, const char *text, const char *name,
                  bool allGroundings) {
  VarnWitnessStatus status =
      varnSimulatorCheckWitness(simulator, mlirStringRefCreateFromCString(text),
                                mlirStringRefCreateFromCString(name),
                                allGroundings, 0, printReason, NULL);
  fprintf(stderr, "witness: %s\n", statusName(status));
}

int main(void) {
  MlirContext context = mlirContextCreate();
  MlirDialectHandle handles[] = {
      mlirGetDialectHandle__ondo__(), mlirGetDialectHandle__mavo__(),
      mlirGetDialectHandle__rilt__(), mlirGetDialectHandle__pesk__()};
  for (size_t i = 0; i < sizeof handles / sizeof handles[0]; ++i)
    mlirDialectHandleLoadDialect(handles[i], context);
  mlirContextAttachDiagnosticHandler(context, printDiagnostic, stderr, NULL);

  VarnAIGERImportOptions options;
  varnAIGERImportOptionsInitKeepEverything(&options);
  MlirModule module = varnImportAIGERBuffer(
      context, mlirStringRefCreateFromCString(counter),
      mlirStringRefCreateFromCString("counter.aag"), &options);
  VarnSimulator simulator = varnSimulatorCreate(mlirModuleGetOperation(module));
  if (varnSimulatorIsNull(simulator))
    return 1;

  // Traces 0 to 31 count, the others stay at 0.
  const uint64_t counting = 0x00000000ffffffffull;
  MlirLogicalResult en = varnSimulatorSetInput(
      simulator, mlirStringRefCreateFromCString("en"), counting);
  MlirLogicalResult missing = varnSimulatorSetInput(
      simulator, mlirStringRefCreateFromCString("missing"), counting);
  fprintf(stderr, "inputs: en %s, missing %s\n",
          mlirLogicalResultIsSuccess(en) ? "ok" : "fails",
          mlirLogicalResultIsFailure(missing) ? "fails" : "ok");
  for (int cycle = 0; cycle < 8; ++cycle) {
    varnSimulatorEvaluate(simulator);
    if (cycle == 6)
      fprintf(stderr,
              "cycle 6: seven in %" PRIu64 " traces, c0 in 0x%016" PRIx64
              ", c1 in 0x%016" PRIx64 "\n",
              value(simulator, "seven"), value(simulator, "c0"),
              value(simulator, "c1"));
    if (cycle == 7)
      fprintf(stderr, "cycle 7: seven in 0x%016" PRIx64 "\n",
              value(simulator, "seven"));
    varnSimulatorStep(simulator);
  }
  varnSimulatorReset(simulator, 0);
  varnSimulatorEvaluate(simulator);
  fprintf(stderr, "reset: seven in %" PRIu64 " traces\n",
          value(simulator, "seven"));

  check(simulator, "1\nb0\n000\n1\n1\n1\n1\n1\n1\n1\n1\n.\n", "good.w", false);
  check(simulator, "1\nb0\n000\n1\n1\n1\n1\n1\n1\n1\n.\n", "short.w", false);
  check(simulator, "1\nb0\n000\n2\n.\n", "bad.w", false);
  // Every grounding: the last cycle's 'x' cannot matter; 17 cycles of 'x'
  // make the counter X and are more than are enumerated.
  check(simulator, "1\nb0\n000\n1\n1\n1\n1\n1\n1\n1\nx\n.\n", "last-x.w", true);
  check(simulator,
        "1\nb0\n000\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n.\n",
        "all-x.w", true);
  varnSimulatorDestroy(simulator);
  mlirModuleDestroy(module);

  MlirModule unresolved =
      mlirModuleCreateParse(context, mlirStringRefCreateFromCString(
                                         "ondo.module @m() -> (\"y\": i1) {\n"
                                         "  %0 = ondo.unresolved : i1\n"
                                         "  ondo.output %0 : i1\n"
                                         "}\n"));
  VarnSimulator none = varnSimulatorCreate(mlirModuleGetOperation(unresolved));
  fprintf(stderr, "unresolved: %s\n",
          varnSimulatorIsNull(none) ? "null simulator" : "a simulator");
  mlirModuleDestroy(unresolved);
  mlirContextDestroy(context);
  fprintf(stderr, "done\n");
  return 0;
}
