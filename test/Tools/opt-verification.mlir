// varn-opt verifies a module after parsing it (and after each pass) and then
// prints it without verifying it again. With the verifier turned off on
// parsing, the printer verifies, and shows an invalid op in the generic
// form rather than in its custom one.
//
// RUN: not varn-opt %s 2>&1 | FileCheck %s --check-prefix=VERIFIED
// VERIFIED: error: 'mavo.aig.and_inv' op has 2 inversion flags for 1 inputs
//
// RUN: varn-opt --mlir-very-unsafe-disable-verifier-on-parsing %s \
// RUN:   | FileCheck %s --check-prefix=UNVERIFIED
// UNVERIFIED: "mavo.aig.and_inv"(%{{.+}}) <{inverted = array<i1: true, false>}> : (i1) -> i1

ondo.module @m("a": i1) -> ("y": i1) {
^bb0(%a: i1):
  %0 = "mavo.aig.and_inv"(%a) <{inverted = array<i1: true, false>}> : (i1) -> i1
  ondo.output %0 : i1
}
