// Each verifier error of the hardware dialects, at the op that breaks the
// netlist. Forms the custom syntax cannot express are written generically.
//
// RUN: varn-opt %s --verify-diagnostics --split-input-file \
// RUN:   --allow-unregistered-dialect

// The terminator carries fewer values than there are output ports.
ondo.module @m("a": i1) -> ("x": i1, "y": i1) {
^bb0(%a: i1):
  // expected-error@+1 {{'ondo.output' op has 1 operands for 2 output ports}}
  ondo.output %a : i1
}

// -----

// ... and more.
ondo.module @m("a": i1) -> ("x": i1) {
^bb0(%a: i1):
  // expected-error@+1 {{'ondo.output' op has 2 operands for 1 output ports}}
  ondo.output %a, %a : i1, i1
}

// -----

ondo.module @m() -> ("x": i1) {
  // expected-error@+1 {{'ondo.output' op has 0 operands for 1 output ports}}
  ondo.output
}

// -----

// The second operand has the wrong type.
ondo.module @m("a": i1, "b": i2) -> ("x": i1, "y": i1) {
^bb0(%a: i1, %b: i2):
  // expected-error@+1 {{'ondo.output' op operand 1 has type 'i2', output port is 'i1'}}
  ondo.output %a, %b : i1, i2
}

// -----

// expected-error@+1 {{'ondo.output' op expects parent op 'ondo.module'}}
ondo.output

// -----

// A module further up is not enough: the terminator's parent is the module.
ondo.module @m() -> () {
  "unknown.wrapper"() ({
    // expected-error@+1 {{'ondo.output' op expects parent op 'ondo.module'}}
    ondo.output
  }) : () -> ()
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op body has 2 arguments for 1 input ports}}
ondo.module @m("a": i1) -> () {
^bb0(%a: i1, %b: i1):
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op body has 0 arguments for 1 input ports}}
ondo.module @m("a": i1) -> () {
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op body argument 1 has type '!rilt.clock', input port is 'i1'}}
ondo.module @m("a": i1, "b": i1) -> () {
^bb0(%a: i1, %b: !rilt.clock):
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op has 0 input names for 1 input ports}}
"ondo.module"() ({
^bb0(%a: i1):
  "ondo.output"() : () -> ()
}) {sym_name = "m", function_type = (i1) -> (), input_names = [], output_names = []} : () -> ()

// -----

// expected-error@+1 {{'ondo.module' op has 1 output names for 0 output ports}}
"ondo.module"() ({
  "ondo.output"() : () -> ()
}) {sym_name = "m", function_type = () -> (), input_names = [], output_names = ["x"]} : () -> ()

// -----

// The AIGER header's property counts: at most four, each below 2^32, on a
// module only.
// expected-error@+1 {{'ondo.module' op has 5 AIGER property counts; a header holds at most 4 (B C J F)}}
ondo.module @m() -> () attributes {ondo.aiger_property_counts = array<i64: 1, 0, 0, 0, 0>} {
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op has the AIGER property count -1, which a header cannot hold}}
ondo.module @m() -> () attributes {ondo.aiger_property_counts = array<i64: 0, -1>} {
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op has the AIGER property count 4294967296, which a header cannot hold}}
ondo.module @m() -> () attributes {ondo.aiger_property_counts = array<i64: 4294967296>} {
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op has 'ondo.aiger_property_counts' that is not an array<i64>}}
ondo.module @m() -> () attributes {ondo.aiger_property_counts = [1, 0]} {
  ondo.output
}

// -----

// expected-error@+1 {{'test.op' op has 'ondo.aiger_property_counts', which only an 'ondo.module' may carry}}
"test.op"() {ondo.aiger_property_counts = array<i64: 1>} : () -> ()

// -----

// expected-error@+1 {{'ondo.module' op region #0 ('body') failed to verify constraint: region with 1 blocks}}
"ondo.module"() ({
}) {sym_name = "m", function_type = () -> (), input_names = [], output_names = []} : () -> ()

// -----

ondo.module @m() -> () {
  // expected-error@+1 {{'ondo.constant' op result #0 must be signless integer, but got 'f32'}}
  %0 = ondo.constant 1.0 : f32
  ondo.output
}

// -----

ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{'mavo.aig.and_inv' op has 1 inversion flags for 2 inputs}}
  %0 = "mavo.aig.and_inv"(%a, %a) <{inverted = array<i1: true>}> : (i1, i1) -> i1
  ondo.output
}

// -----

ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{'mavo.aig.and_inv' op has 3 inversion flags for 2 inputs}}
  %0 = "mavo.aig.and_inv"(%a, %a) <{inverted = array<i1: true, false, true>}> : (i1, i1) -> i1
  ondo.output
}

// -----

ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{'mavo.aig.and_inv' op input type 'i1' differs from result type 'i2'}}
  %0 = "mavo.aig.and_inv"(%a) <{inverted = array<i1: true>}> : (i1) -> i2
  ondo.output
}

// -----

ondo.module @m("a": i1, "b": i2) -> () {
^bb0(%a: i1, %b: i2):
  // expected-error@+1 {{'mavo.aig.and_inv' op input type 'i2' differs from result type 'i1'}}
  %0 = "mavo.aig.and_inv"(%a, %b) <{inverted = array<i1: false, false>}> : (i1, i2) -> i1
  ondo.output
}

// -----

ondo.module @m() -> () {
  // expected-error@+1 {{'mavo.aig.and_inv' op requires at least one input}}
  %0 = "mavo.aig.and_inv"() <{inverted = array<i1>}> : () -> i1
  ondo.output
}

// -----

ondo.module @m() -> () {
  // expected-error@+1 {{expected SSA operand}}
  %0 = mavo.aig.and_inv : i1
  ondo.output
}

// -----

ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op failed to verify that all of {input, data} have same type}}
  %0 = "rilt.compreg"(%a, %c) : (i1, !rilt.clock) -> i2
  ondo.output
}

// -----

ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{'rilt.compreg' op operand #1 must be clock signal, but got 'i1'}}
  %0 = "rilt.compreg"(%a, %a) : (i1, i1) -> i1
  ondo.output
}

// -----

// In the custom form the clock's type is implied, so a value of another
// type is caught while parsing.
ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-note@-1 {{prior use here}}
  // expected-error@+1 {{use of value '%a' expects different type than prior uses: '!rilt.clock' vs 'i1'}}
  %0 = rilt.compreg %a, %a : i1
  ondo.output
}

// -----

ondo.module @m("a": i2) -> () {
^bb0(%a: i2):
  // expected-error@+1 {{'pesk.assert' op operand #0 must be 1-bit signless integer, but got 'i2'}}
  "pesk.assert"(%a) : (i2) -> ()
  ondo.output
}

// -----

ondo.module @m("a": i1, "en": i2) -> () {
^bb0(%a: i1, %en: i2):
  // expected-error@+1 {{'pesk.assert' op operand #1 must be 1-bit signless integer, but got 'i2'}}
  "pesk.assert"(%a, %en) : (i1, i2) -> ()
  ondo.output
}

// -----

ondo.module @m("a": i8) -> () {
^bb0(%a: i8):
  // expected-error@+1 {{'pesk.assume' op operand #0 must be 1-bit signless integer, but got 'i8'}}
  "pesk.assume"(%a) : (i8) -> ()
  ondo.output
}

// -----

ondo.module @m("a": i2) -> () {
^bb0(%a: i2):
  // expected-note@-1 {{prior use here}}
  // expected-error@+1 {{use of value '%a' expects different type than prior uses: 'i1' vs 'i2'}}
  pesk.assume %a label "c0"
  ondo.output
}

// -----

// An initial value is one bit: a wider register cannot hold one, in either
// form, and a value that is not a bit is refused while parsing.
ondo.module @m("a": i8, "c": !rilt.clock) -> () {
^bb0(%a: i8, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op initial value of type 'i1' does not match register type 'i8'}}
  %0 = rilt.compreg %a, %c initial true : i8
  ondo.output
}

// -----

// At most one of `initial true`, `initial false`, `initial %v` and
// `uninitialized`; forms the custom syntax cannot express.
ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op has two initial values, a constant and an operand}}
  %0 = "rilt.compreg"(%a, %c, %a) <{initial = true}> : (i1, !rilt.clock, i1) -> i1
  ondo.output
}

// -----

ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op has an initial value and is 'uninitialized'}}
  %0 = rilt.compreg %a, %c initial %a uninitialized : i1
  ondo.output
}

// -----

ondo.module @m("a": i8, "b": i1, "c": !rilt.clock) -> () {
^bb0(%a: i8, %b: i1, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op initial value of type 'i1' does not match register type 'i8'}}
  %0 = rilt.compreg %a, %c initial %b : i8
  ondo.output
}

// -----

ondo.module @m("a": i8, "c": !rilt.clock) -> () {
^bb0(%a: i8, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op operand #2 must be 1-bit signless integer, but got 'i8'}}
  %0 = "rilt.compreg"(%a, %c, %a) : (i8, !rilt.clock, i8) -> i8
  ondo.output
}

// -----

// An initial value may not depend on its own register's initial value: the
// register itself, its negation, a gate over it, or a chain through other
// registers' initial values. The error names the first register of the
// cycle in the body, the note another one.
ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op has an initial value that depends on its own initial value}}
  %q = rilt.compreg %a, %c initial %q : i1
  ondo.output
}

// -----

ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  %n = mavo.aig.and_inv not %q : i1
  // expected-error@+1 {{'rilt.compreg' op has an initial value that depends on its own initial value}}
  %q = rilt.compreg %a, %c initial %n : i1
  ondo.output
}

// -----

ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  %free = rilt.compreg %a, %c : i1
  %ok = rilt.compreg %a, %c initial %free : i1
  // expected-error@+1 {{'rilt.compreg' op has an initial value that depends on its own initial value}}
  %x = rilt.compreg %a, %c initial %g : i1
  %g = mavo.aig.and_inv %a, %ok, not %z : i1
  // expected-note@+1 {{through the initial value of this register}}
  %y = rilt.compreg %a, %c initial %x : i1
  %z = rilt.compreg %a, %c initial %y : i1
  ondo.output
}

// -----

// Ops of other dialects pass the dependence on.
ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  %u = "other.op"(%a, %r) : (i1, i1) -> i1
  // expected-error@+1 {{'rilt.compreg' op has an initial value that depends on its own initial value}}
  %r = rilt.compreg %a, %c initial %u : i1
  ondo.output
}

// -----

ondo.module @m("a": i2, "c": !rilt.clock) -> () {
^bb0(%a: i2, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op initial value of type 'i1' does not match register type 'i2'}}
  %0 = "rilt.compreg"(%a, %c) <{initial = false}> : (i2, !rilt.clock) -> i2
  ondo.output
}

// -----

// A register with an initial value is not uninitialised.
ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op has an initial value and is 'uninitialized'}}
  %0 = rilt.compreg %a, %c initial false uninitialized : i1
  ondo.output
}

// -----

ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{invalid properties {initial = 1 : i8} for op rilt.compreg}}
  %0 = "rilt.compreg"(%a, %c) <{initial = 1 : i8}> : (i1, !rilt.clock) -> i1
  ondo.output
}

// -----

ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{integer constant out of range for attribute}}
  %0 = rilt.compreg %a, %c initial 2 : i1
  ondo.output
}

// -----

ondo.module @m("a": i1, "c": !rilt.clock) -> () {
^bb0(%a: i1, %c: !rilt.clock):
  // expected-error@+1 {{custom op 'rilt.compreg' invalid kind of attribute specified}}
  %0 = rilt.compreg %a, %c initial "1" : i1
  ondo.output
}

// -----

// A justice property needs a condition, in either form.
ondo.module @m() -> () {
  // expected-error@+1 {{'pesk.justice' op requires at least one condition}}
  pesk.justice label "j0"
  ondo.output
}

// -----

ondo.module @m() -> () {
  // expected-error@+1 {{'pesk.justice' op requires at least one condition}}
  "pesk.justice"() : () -> ()
  ondo.output
}

// -----

ondo.module @m("a": i1, "b": i2) -> () {
^bb0(%a: i1, %b: i2):
  // expected-error@+1 {{'pesk.justice' op operand #1 must be variadic of 1-bit signless integer, but got 'i2'}}
  "pesk.justice"(%a, %b) : (i1, i2) -> ()
  ondo.output
}

// -----

// A fairness constraint has exactly one one-bit condition.
ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{'pesk.fairness' op requires a single operand}}
  "pesk.fairness"(%a, %a) : (i1, i1) -> ()
  ondo.output
}

// -----

ondo.module @m() -> () {
  // expected-error@+1 {{'pesk.fairness' op requires a single operand}}
  "pesk.fairness"() : () -> ()
  ondo.output
}

// -----

ondo.module @m("b": i2) -> () {
^bb0(%b: i2):
  // expected-error@+1 {{'pesk.fairness' op operand #0 must be 1-bit signless integer, but got 'i2'}}
  "pesk.fairness"(%b) : (i2) -> ()
  ondo.output
}

// -----

ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{expected operation name in quotes}}
  pesk.fairness %a, %a label "f0"
  ondo.output
}
