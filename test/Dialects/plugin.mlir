// MLIR's own opt driver loads the dialects from the plugin, then parses,
// verifies and prints our modules as varn-opt does (every op of the
// round-trip test, every verifier error); without the plugin it knows none
// of them.
//
// MLIR's driver is not built with the sanitizers, so it cannot load a plugin
// that is.
// UNSUPPORTED: sanitizers
//
// RUN: mlir-opt-22 --load-dialect-plugin=%varn_lib/libVarnDialectsPlugin.so %s \
// RUN:   | FileCheck %s
// RUN: mlir-opt-22 --load-dialect-plugin=%varn_lib/libVarnDialectsPlugin.so \
// RUN:   --mlir-print-debuginfo %S/round-trip.mlir > %t.mlir-opt
// RUN: varn-opt --mlir-print-debuginfo %S/round-trip.mlir > %t.varn-opt
// RUN: diff %t.varn-opt %t.mlir-opt
// RUN: mlir-opt-22 --load-dialect-plugin=%varn_lib/libVarnDialectsPlugin.so \
// RUN:   --split-input-file --verify-diagnostics --allow-unregistered-dialect \
// RUN:   %S/verify-errors.mlir
// RUN: not mlir-opt-22 %s 2>&1 | FileCheck %s --check-prefix=UNKNOWN
//
// The same library is a pass plugin: MLIR's driver runs --aig-strash as
// varn-opt does.
// RUN: mlir-opt-22 --load-dialect-plugin=%varn_lib/libVarnDialectsPlugin.so \
// RUN:   --load-pass-plugin=%varn_lib/libVarnDialectsPlugin.so \
// RUN:   --pass-pipeline='builtin.module(ondo.module(aig-strash))' \
// RUN:   --allow-unregistered-dialect %S/fold.mlir > %t.strash-mlir-opt
// RUN: varn-opt --aig-strash --allow-unregistered-dialect %S/fold.mlir \
// RUN:   > %t.strash-varn-opt
// RUN: diff %t.strash-varn-opt %t.strash-mlir-opt

// CHECK:      ondo.module @counter("en": i1, "clock": !rilt.clock) -> ("out": i1) {
// CHECK-NEXT: ^bb0(%en: i1, %clock: !rilt.clock):
// CHECK-NEXT:   %q = rilt.compreg %0, %clock name "q" : i1
// CHECK-NEXT:   %0 = mavo.aig.and_inv %en, not %q : i1
// CHECK-NEXT:   pesk.assert %0 label "p0"
// CHECK-NEXT:   ondo.output %0 : i1
// CHECK-NEXT: }
// UNKNOWN: error: Dialect `ondo' not found for custom op 'ondo.module'
ondo.module @counter("en": i1, "clock": !rilt.clock) -> ("out": i1) {
^bb0(%en: i1, %clock: !rilt.clock):
  %q = rilt.compreg %0, %clock name "q" : i1
  %0 = mavo.aig.and_inv %en, not %q : i1
  pesk.assert %0 label "p0"
  ondo.output %0 : i1
}
