// --aig-stats prints each hardware module's figures as AIGER counts them, in
// the order of the modules, and leaves the IR as it is.
//
// RUN: varn-opt %s --aig-stats --split-input-file 2>&1 >/dev/null | FileCheck %s
// RUN: varn-opt %s --split-input-file > %t.plain
// RUN: varn-opt %s --aig-stats --split-input-file 2>/dev/null | diff %t.plain -
//
// A chain of gates far deeper than any stack, in reverse order, so that each
// gate's input comes after it:
// RUN: %python -c "q, p = chr(34), chr(37); n = 300000; \
// RUN:   print('ondo.module @deep(' + q + 'a' + q + ': i1) -> (' + q + 'y' + q + ': i1) {'); \
// RUN:   print('^bb0(' + p + 'a: i1):'); \
// RUN:   [print('  ' + p + 'g' + str(k) + ' = mavo.aig.and_inv not ' + p + 'g' + str(k + 1) + ', ' + p + 'a : i1') for k in range(n)]; \
// RUN:   print('  ' + p + 'g' + str(n) + ' = mavo.aig.and_inv ' + p + 'a, ' + p + 'a : i1'); \
// RUN:   print('  ondo.output ' + p + 'g0 : i1'); print('}')" \
// RUN:   | varn-opt --aig-stats -o /dev/null 2>&1 | FileCheck %s --check-prefix=DEEP
// DEEP: deep: inputs 1, outputs 1, latches 0, and 300001, levels 300001,

// A gate of n inputs is n - 1 two-input gates, ceil(log2 n) levels deep; a
// NOT and a buffer are none; the clock is no input; gates may come before
// their inputs.
// CHECK: first: inputs 3, outputs 2, latches 1, and 6, levels 5, bad 1, constraints 1, justice 0, fairness 0
// CHECK: second: inputs 0, outputs 1, latches 0, and 0, levels 0, bad 0, constraints 0, justice 0, fairness 0
ondo.module @first("a": i1, "b": i1, "c": i1, "clock": !rilt.clock) -> ("x": i1, "y": i1) {
^bb0(%a: i1, %b: i1, %c: i1, %clock: !rilt.clock):
  %q = rilt.compreg %n, %clock : i1
  %late = mavo.aig.and_inv %five, not %q : i1
  %five = mavo.aig.and_inv %a, %b, %c, %q, %g : i1
  %g = mavo.aig.and_inv %a, %b : i1
  %n = mavo.aig.and_inv not %late : i1
  %buf = mavo.aig.and_inv %n : i1
  pesk.assert %buf
  pesk.assume %g
  ondo.output %late, %buf : i1, i1
}
ondo.module @second() -> ("t": i1) {
  %t = ondo.constant true
  ondo.output %t : i1
}

// -----

// CHECK: liveness: inputs 1, outputs 0, latches 0, and 0, levels 0, bad 0, constraints 0, justice 2, fairness 1
ondo.module @liveness("a": i1) -> () {
^bb0(%a: i1):
  pesk.justice %a
  pesk.justice %a, %a
  pesk.fairness %a
  ondo.output
}
