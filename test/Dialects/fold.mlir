// The folds and the canonical form of mavo.aig.and_inv, one module per case:
// each output is what the canonicalizer must leave of the gate it names.
// Registers and properties stay, and the result is the same run after run
// and with or without threads. --aig-strash leaves the same of the gates of
// hardware modules, and leaves gates elsewhere alone.
//
// RUN: varn-opt %s --canonicalize --allow-unregistered-dialect \
// RUN:   | FileCheck %s --check-prefixes=CHECK,CANON
// RUN: varn-opt %s --aig-strash --allow-unregistered-dialect \
// RUN:   | FileCheck %s --check-prefixes=CHECK,STRASH
// RUN: varn-opt %s --canonicalize --cse --allow-unregistered-dialect \
// RUN:   --mlir-print-debuginfo --mlir-print-local-scope | FileCheck %s --check-prefix=LOC
// RUN: varn-opt %s --aig-strash --allow-unregistered-dialect \
// RUN:   --mlir-print-debuginfo --mlir-print-local-scope | FileCheck %s --check-prefix=LOC
// RUN: varn-opt %s --canonicalize --cse --allow-unregistered-dialect > %t.1
// RUN: varn-opt %s --canonicalize --cse --allow-unregistered-dialect \
// RUN:   --mlir-disable-threading > %t.2
// RUN: diff %t.1 %t.2
// RUN: varn-opt %t.1 --canonicalize --cse --allow-unregistered-dialect \
// RUN:   | diff %t.1 -

// CHECK-LABEL: ondo.module @true_input
// CHECK-NOT:   mavo
// CHECK:       ondo.output %a, %a, %a
ondo.module @true_input("a": i1) -> ("x": i1, "y": i1, "z": i1) {
^bb0(%a: i1):
  %t = ondo.constant true
  %f = ondo.constant false
  %0 = mavo.aig.and_inv %a, %t : i1
  %1 = mavo.aig.and_inv not %f, %a : i1
  %2 = mavo.aig.and_inv %t, %a, %t : i1
  ondo.output %0, %1, %2 : i1, i1, i1
}

// CHECK-LABEL: ondo.module @false_input
// CHECK-NEXT:  ^bb0
// CHECK-NEXT:    %[[F:.+]] = ondo.constant false
// CHECK-NEXT:    ondo.output %[[F]], %[[F]], %[[F]], %[[F]], %[[F]]
ondo.module @false_input("a": i1, "b": i1) -> ("v": i1, "w": i1, "x": i1, "y": i1, "z": i1) {
^bb0(%a: i1, %b: i1):
  %t = ondo.constant true
  %f = ondo.constant false
  %0 = mavo.aig.and_inv %a, %f : i1
  %1 = mavo.aig.and_inv %a, not %t, %b : i1
  %2 = mavo.aig.and_inv %a, %b, not %a : i1
  %3 = mavo.aig.and_inv not %b, %a, %b : i1
  // A value beside its own inversion through a NOT gate.
  %n = mavo.aig.and_inv not %a : i1
  %4 = mavo.aig.and_inv %a, %n : i1
  ondo.output %0, %1, %2, %3, %4 : i1, i1, i1, i1, i1
}

// CHECK-LABEL: ondo.module @constants
// CHECK-DAG:     %[[T:.+]] = ondo.constant true
// CHECK-DAG:     %[[F:.+]] = ondo.constant false
// CHECK-NEXT:    ondo.output %[[T]], %[[F]], %[[T]], %[[F]]
ondo.module @constants() -> ("w": i1, "x": i1, "y": i1, "z": i1) {
  %t = ondo.constant true
  %f = ondo.constant false
  %0 = mavo.aig.and_inv %t, %t : i1
  %1 = mavo.aig.and_inv not %t : i1
  %2 = mavo.aig.and_inv not %f : i1
  %3 = mavo.aig.and_inv %t, not %f, %f : i1
  ondo.output %0, %1, %2, %3 : i1, i1, i1, i1
}

// Duplicates merge, and the inputs stand later definition first: results of
// operations in reverse order, then block arguments by falling number.
// CHECK-LABEL: ondo.module @order_and_duplicates
// CHECK:         %[[Q:.+]] = rilt.compreg %[[Q]], %clock
// CHECK-NEXT:    %[[G0:.+]] = mavo.aig.and_inv %b, not %a : i1
// CHECK-NEXT:    %[[G1:.+]] = mavo.aig.and_inv %[[Q]], %c, %a : i1
// CHECK-NEXT:    %[[G2:.+]] = mavo.aig.and_inv %[[G1]], %[[Q]], not %b : i1
// CHECK-NEXT:    ondo.output %[[G0]], %[[G1]], %[[G2]]
ondo.module @order_and_duplicates("a": i1, "b": i1, "c": i1, "clock": !rilt.clock) -> ("x": i1, "y": i1, "z": i1) {
^bb0(%a: i1, %b: i1, %c: i1, %clock: !rilt.clock):
  %q = rilt.compreg %q, %clock : i1
  %0 = mavo.aig.and_inv not %a, %b, not %a : i1
  %1 = mavo.aig.and_inv %a, %c, %q, %a, %c : i1
  %2 = mavo.aig.and_inv not %b, %1, %q : i1
  ondo.output %0, %1, %2 : i1, i1, i1
}

// a & b and b & a become one gate, and with it a gate over both becomes
// false, and a gate over two gates equal through it becomes one: equality
// is seen as it arises, in one run of the canonicalizer.
// CHECK-LABEL: ondo.module @hashing
// CHECK-NEXT:  ^bb0
// CHECK-NEXT:    %[[F:.+]] = ondo.constant false
// CHECK-NEXT:    %[[AB:.+]] = mavo.aig.and_inv %b, %a : i1
// CHECK-NEXT:    %[[ABC:.+]] = mavo.aig.and_inv %[[AB]], %c : i1
// CHECK-NEXT:    ondo.output %[[AB]], %[[AB]], %[[F]], %[[ABC]], %[[ABC]], %[[F]]
ondo.module @hashing("a": i1, "b": i1, "c": i1) -> ("u": i1, "v": i1, "w": i1, "x": i1, "y": i1, "z": i1) {
^bb0(%a: i1, %b: i1, %c: i1):
  %0 = mavo.aig.and_inv %b, %a : i1
  %1 = mavo.aig.and_inv %a, %b : i1
  %2 = mavo.aig.and_inv %0, not %1 : i1
  %3 = mavo.aig.and_inv %0, %c : i1
  %4 = mavo.aig.and_inv %c, %1 : i1
  %5 = mavo.aig.and_inv not %4, %3 : i1
  ondo.output %0, %1, %2, %3, %4, %5 : i1, i1, i1, i1, i1, i1
}

// Gates that only initial values use stay, folded as any gate: the gate of
// %x merges with the output's, the one of %y folds to its input, and the
// one of %z, unused otherwise, stays as it is.
// CHECK-LABEL: ondo.module @initial_values
// CHECK:         %x = rilt.compreg %a, %clock name "x" initial %[[AB:.+]] : i1
// CHECK-NEXT:    %y = rilt.compreg %a, %clock name "y" initial %x : i1
// CHECK-NEXT:    %z = rilt.compreg %a, %clock name "z" initial %[[ZG:.+]] : i1
// CHECK-DAG:     %[[AB]] = mavo.aig.and_inv %b, %a : i1
// CHECK-DAG:     %[[ZG]] = mavo.aig.and_inv %y, not %b : i1
// CHECK:         ondo.output %[[AB]]
ondo.module @initial_values("a": i1, "b": i1, "clock": !rilt.clock) -> ("o": i1) {
^bb0(%a: i1, %b: i1, %clock: !rilt.clock):
  %x = rilt.compreg %a, %clock name "x" initial %0 : i1
  %y = rilt.compreg %a, %clock name "y" initial %1 : i1
  %z = rilt.compreg %a, %clock name "z" initial %2 : i1
  %0 = mavo.aig.and_inv %a, %b : i1
  %1 = mavo.aig.and_inv %x, %x : i1
  %2 = mavo.aig.and_inv not %b, %y : i1
  %3 = mavo.aig.and_inv %b, %a : i1
  ondo.output %3 : i1
}

// Inverters live in the flags: NOT over NOT is the inner value, a gate over
// a NOT takes the inner value inverted, a buffer is its input, and a NOT
// stays only for a user outside the gates.
// CHECK-LABEL: ondo.module @inverters
// CHECK:         %[[R:.+]] = rilt.compreg %[[N:.+]], %clock : i1
// CHECK-NEXT:    %[[N]] = mavo.aig.and_inv not %a : i1
// CHECK-NEXT:    %[[G:.+]] = mavo.aig.and_inv %b, not %a : i1
// CHECK-NEXT:    pesk.assert %[[N]]
// CHECK-NEXT:    ondo.output %a, %[[G]], %b, %[[R]]
ondo.module @inverters("a": i1, "b": i1, "clock": !rilt.clock) -> ("w": i1, "x": i1, "y": i1, "z": i1) {
^bb0(%a: i1, %b: i1, %clock: !rilt.clock):
  %r = rilt.compreg %n, %clock : i1
  %n = mavo.aig.and_inv not %a : i1
  %0 = mavo.aig.and_inv not %n : i1
  %1 = mavo.aig.and_inv %n, %b : i1
  %buf = mavo.aig.and_inv %b : i1
  %2 = mavo.aig.and_inv %buf : i1
  pesk.assert %n
  ondo.output %0, %1, %2, %r : i1, i1, i1, i1
}

// Wide gates: each rule bit by bit, all ones true; a constant that is
// neither all ones nor zero stays an input unless all inputs are constants.
// CHECK-LABEL: ondo.module @wide
// CHECK-DAG:     %[[Z:.+]] = ondo.constant 0 : i4
// CHECK-DAG:     %[[C1:.+]] = ondo.constant 1 : i4
// CHECK-DAG:     %[[C3:.+]] = ondo.constant 3 : i4
// CHECK:         %[[G:.+]] = mavo.aig.and_inv %[[C3]], %a : i4
// CHECK-NEXT:    ondo.output %a, %[[Z]], %[[Z]], %[[C1]], %[[G]], %a
ondo.module @wide("a": i4) -> ("u": i4, "v": i4, "w": i4, "x": i4, "y": i4, "z": i4) {
^bb0(%a: i4):
  %ones = ondo.constant -1 : i4
  %zero = ondo.constant 0 : i4
  %c3 = ondo.constant 3 : i4
  %c5 = ondo.constant 5 : i4
  %0 = mavo.aig.and_inv %a, %ones, not %zero : i4
  %1 = mavo.aig.and_inv %a, not %ones : i4
  %2 = mavo.aig.and_inv %a, not %a : i4
  %3 = mavo.aig.and_inv %c3, %c5 : i4
  %4 = mavo.aig.and_inv %a, %c3, %a : i4
  %n = mavo.aig.and_inv not %a : i4
  %5 = mavo.aig.and_inv not %n : i4
  ondo.output %0, %1, %2, %3, %4, %5 : i4, i4, i4, i4, i4, i4
}

// A constant given twice is kept once, and located nowhere.
// CHECK-LABEL: ondo.module @constants_twice
// CHECK-NEXT:    %[[T:.+]] = ondo.constant true
// CHECK-NEXT:    ondo.output %[[T]], %[[T]] : i1, i1
// LOC-LABEL:   ondo.module @constants_twice
// LOC-NEXT:      ondo.constant true loc(unknown)
ondo.module @constants_twice() -> ("x": i1, "y": i1) {
  %t = ondo.constant true loc("t")
  %u = ondo.constant true loc("u")
  ondo.output %t, %u : i1, i1
}

// A gate before the gates it reads is simplified again when they fold; of
// two equal gates the earlier one stays, with its location.
// CHECK-LABEL: ondo.module @late_inputs
// CHECK-NEXT:  ^bb0
// CHECK-NEXT:    %[[U:.+]] = mavo.aig.and_inv %b, %a : i1
// CHECK-NEXT:    ondo.output %[[U]], %[[U]], %[[U]] : i1, i1, i1
// LOC-LABEL:   ondo.module @late_inputs
// LOC:           mavo.aig.and_inv %b, %a : i1 loc("u")
ondo.module @late_inputs("a": i1, "b": i1) -> ("x": i1, "y": i1, "z": i1) {
^bb0(%a: i1, %b: i1):
  %u = mavo.aig.and_inv %g, %b : i1 loc("u")
  %v = mavo.aig.and_inv %b, %a : i1 loc("v")
  %g = mavo.aig.and_inv %a, %t : i1
  %t = ondo.constant true
  %w = mavo.aig.and_inv not %n, %b : i1 loc("w")
  %n = mavo.aig.and_inv not %a, not %a : i1
  ondo.output %v, %u, %w : i1, i1, i1
}

// Gates in a cycle of their own neither fold into themselves nor hang.
// CHECK-LABEL: ondo.module @cycles
// CHECK-NEXT:  ^bb0
// CHECK-NEXT:    %[[S:.+]] = mavo.aig.and_inv %[[S]], %a : i1
// CHECK-NEXT:    %[[L:.+]] = mavo.aig.and_inv not %[[M:.+]] : i1
// CHECK-NEXT:    %[[M]] = mavo.aig.and_inv not %[[L]] : i1
// CHECK-NEXT:    ondo.output %[[S]], %[[L]]
ondo.module @cycles("a": i1) -> ("x": i1, "y": i1) {
^bb0(%a: i1):
  %s = mavo.aig.and_inv %a, %s, %a : i1
  %l = mavo.aig.and_inv not %m : i1
  %m = mavo.aig.and_inv not %l : i1
  ondo.output %s, %l : i1, i1
}

// An input from an enclosing block: duplicates still merge, the order of
// the inputs stays.
// CHECK-LABEL: "test.outer"
// CHECK:         "test.inner"
// CHECK-NEXT:      %[[X:.+]] = "test.value"
// CANON-NEXT:      mavo.aig.and_inv %[[OUTER:.+]], %[[X]] : i1
// STRASH-NEXT:     mavo.aig.and_inv %[[OUTER:.+]], %[[X]], %[[OUTER]] : i1
"test.outer"() ({
  %outer = "test.value"() : () -> i1
  "test.inner"() ({
    %x = "test.value"() : () -> i1
    %0 = mavo.aig.and_inv %outer, %x, %outer : i1
    "test.use"(%0) : (i1) -> ()
  }) : () -> ()
}) : () -> ()
