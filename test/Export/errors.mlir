// Each module the AIGER format cannot hold is refused with an error at the
// op that is in the way, and nothing is written.
//
// RUN: varn-translate --export-aiger --verify-diagnostics --split-input-file %s

// An op of another dialect.
ondo.module @m("a": i1) -> ("y": i1) {
^bb0(%a: i1):
  // expected-error@+1 {{'builtin.unrealized_conversion_cast' op cannot be exported to AIGER}}
  %0 = builtin.unrealized_conversion_cast %a : i1 to i1
  ondo.output %0 : i1
}

// -----

// A definition that an incomplete import never built.
ondo.module @m() -> ("y": i1) {
  // expected-error@+1 {{'ondo.unresolved' op cannot be exported to AIGER}}
  %0 = ondo.unresolved : i1
  ondo.output %0 : i1
}

// -----

// Values wider than one bit: a gate, a constant, a register, ports.
ondo.module @m() -> () {
  // expected-error@+1 {{'mavo.aig.and_inv' op has type 'i8'; only i1 values can be exported to AIGER}}
  %0 = mavo.aig.and_inv %c, not %c : i8
  %c = ondo.constant 3 : i8
  ondo.output
}

// -----

ondo.module @m() -> () {
  // expected-error@+1 {{'ondo.constant' op has type 'i2'; only i1 values can be exported to AIGER}}
  %0 = ondo.constant 1 : i2
  ondo.output
}

// -----

ondo.module @m("clock": !rilt.clock) -> () {
^bb0(%clock: !rilt.clock):
  // expected-error@+1 {{'rilt.compreg' op has type 'i4'; only i1 values can be exported to AIGER}}
  %q = rilt.compreg %q, %clock : i4
  ondo.output
}

// -----

// expected-error@+1 {{'ondo.module' op input port "data" has type 'i8'; only i1 ports and one clock can be exported to AIGER}}
ondo.module @m("a": i1, "data": i8) -> () {
^bb0(%a: i1, %data: i8):
  ondo.output
}

// -----

ondo.module @m("a": i1, "clock": !rilt.clock) -> ("y": i1, "clock_out": !rilt.clock) {
^bb0(%a: i1, %clock: !rilt.clock):
  // expected-error@+1 {{'ondo.output' op output port "clock_out" has type '!rilt.clock'; only i1 ports can be exported to AIGER}}
  ondo.output %a, %clock : i1, !rilt.clock
}

// -----

// A second clock, at the first register that uses it.
ondo.module @m("a": i1, "clk0": !rilt.clock, "clk1": !rilt.clock) -> () {
^bb0(%a: i1, %clk0: !rilt.clock, %clk1: !rilt.clock):
  // expected-note@+1 {{the first clock is used here}}
  %q0 = rilt.compreg %a, %clk0 : i1
  %q1 = rilt.compreg %q0, %clk0 : i1
  // expected-error@+1 {{'rilt.compreg' op is clocked by a second clock; AIGER latches share one clock}}
  %q2 = rilt.compreg %q1, %clk1 : i1
  ondo.output
}

// -----

// A combinational cycle of two gates; a register in a loop is fine.
ondo.module @m("a": i1, "clock": !rilt.clock) -> ("y": i1) {
^bb0(%a: i1, %clock: !rilt.clock):
  %q = rilt.compreg %1, %clock : i1
  %0 = mavo.aig.and_inv %a, not %q : i1
  // expected-note@+1 {{the cycle runs through here}}
  %1 = mavo.aig.and_inv %0, %2 : i1
  // expected-error@+1 {{'mavo.aig.and_inv' op is on a combinational cycle, which AIGER cannot hold}}
  %2 = mavo.aig.and_inv not %1, %a : i1
  ondo.output %2 : i1
}

// -----

// An inverter that feeds itself makes no gate, and is a cycle all the same.
ondo.module @m() -> ("y": i1) {
  // expected-error@+1 {{'mavo.aig.and_inv' op is on a combinational cycle, which AIGER cannot hold}}
  %0 = mavo.aig.and_inv not %0 : i1
  ondo.output %0 : i1
}

// -----

// A name the symbol table cannot spell: a blank at either end, a tab, a
// byte above 0x7E, or a start that reads as a "//" comment. Blanks inside
// are fine.
ondo.module @m("a": i1, "clock": !rilt.clock) -> () {
^bb0(%a: i1, %clock: !rilt.clock):
  %q = rilt.compreg %a, %clock name "two words" : i1
  // expected-error@+1 {{register name "trailing " cannot be written to an AIGER symbol table, which holds printable ASCII with no blank at either end}}
  %r = rilt.compreg %a, %clock name "trailing " : i1
  ondo.output
}

// -----

ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{justice label " leading" cannot be written to an AIGER symbol table}}
  pesk.justice %a label " leading"
  ondo.output
}

// -----

// expected-error@+1 {{input port name "a\tb" cannot be written to an AIGER symbol table}}
ondo.module @m("a\tb": i1) -> () {
^bb0(%a: i1):
  ondo.output
}

// -----

// expected-error@+1 {{output port name "caf\xC3\xA9" cannot be written to an AIGER symbol table}}
ondo.module @m("a": i1) -> ("café": i1) {
^bb0(%a: i1):
  ondo.output %a : i1
}

// -----

ondo.module @m("a": i1) -> () {
^bb0(%a: i1):
  // expected-error@+1 {{assertion label "//p" cannot be written to an AIGER symbol table}}
  pesk.assert %a label "//p"
  ondo.output
}

// -----

// No hardware module at all.
// expected-error@+1 {{no 'ondo.module' to export}}
module {
}

// -----

// Two, and no --aiger-module to choose.
// expected-note@+1 {{the first one is here}}
ondo.module @first() -> () {
  ondo.output
}
// expected-error@+1 {{more than one 'ondo.module' to export; --aiger-module names the one to export}}
ondo.module @second() -> () {
  ondo.output
}
