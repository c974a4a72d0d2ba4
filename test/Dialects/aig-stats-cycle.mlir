// --aig-stats fails on gates in a combinational cycle, at a gate on it.
//
// RUN: varn-opt %s --aig-stats --verify-diagnostics -o /dev/null

ondo.module @cycle("a": i1) -> ("x": i1) {
^bb0(%a: i1):
  // expected-error @below {{combinational cycle through this gate}}
  %x = mavo.aig.and_inv %a, %y : i1
  %y = mavo.aig.and_inv not %x : i1
  ondo.output %x : i1
}
