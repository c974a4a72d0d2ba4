// Every op of the four dialects, awkward names and graph-region features
// survive print, parse, print unchanged: in the custom form, with locations,
// through the generic form, and through bytecode, where the clock type is
// written in the register dialect's own encoding rather than as its text.
//
// RUN: varn-opt %s | FileCheck %s
// RUN: varn-opt %s > %t.first
// RUN: varn-opt %t.first > %t.second
// RUN: diff %t.first %t.second
// RUN: varn-opt -mlir-print-op-generic %s > %t.generic
// RUN: FileCheck %s --check-prefix=GENERIC < %t.generic
// RUN: FileCheck %s --check-prefix=LIVE-GENERIC < %t.generic
// RUN: varn-opt %t.generic > %t.from-generic
// RUN: diff %t.first %t.from-generic
// RUN: varn-opt --mlir-print-debuginfo %s > %t.debug.first
// RUN: varn-opt --mlir-print-debuginfo %t.debug.first > %t.debug.second
// RUN: diff %t.debug.first %t.debug.second
// RUN: FileCheck %s --check-prefix=DEBUG < %t.debug.second
// RUN: varn-opt --emit-bytecode %s -o %t.bc
// RUN: varn-opt --mlir-print-debuginfo %t.bc > %t.debug.bc
// RUN: diff %t.debug.first %t.debug.bc
// RUN: not grep -a -q 'rilt.clock' %t.bc

// Every op, uses before definitions, and a register that feeds itself.
// CHECK-LABEL: ondo.module @netlist("a": i1, "b": i1, "clock": !rilt.clock) -> ("y": i1, "z": i1, "w": i8) {
// CHECK-NEXT:  ^bb0(%a: i1, %b: i1, %clock: !rilt.clock):
// CHECK-NEXT:    %q = rilt.compreg %q, %clock name "q" : i1
// CHECK-NEXT:    %[[ANON:.+]] = rilt.compreg %[[AND3:.+]], %clock : i1
// CHECK-NEXT:    %[[EMPTY:.+]] = rilt.compreg %[[AND3]], %clock name "" : i1
// CHECK-NEXT:    %[[AND3]] = mavo.aig.and_inv %a, not %b, %q : i1
// CHECK-NEXT:    %[[NOT:.+]] = mavo.aig.and_inv not %[[AND3]] : i1
// CHECK-NEXT:    %[[AND2:.+]] = mavo.aig.and_inv not %[[NOT]], not %[[ANON]] : i1
// CHECK-NEXT:    %[[BUF:.+]] = mavo.aig.and_inv %[[EMPTY]] : i1
// CHECK-NEXT:    %[[TRUE:.+]] = ondo.constant true
// CHECK-NEXT:    %[[FALSE:.+]] = ondo.constant false
// CHECK-NEXT:    %[[WIDE:.+]] = ondo.constant 42 : i8
// CHECK-NEXT:    %[[HOLE:.+]] = ondo.unresolved : i1
// CHECK-NEXT:    pesk.assert %[[AND3]]{{$}}
// CHECK-NEXT:    pesk.assert %[[NOT]] if %[[TRUE]] label "p0"{{$}}
// CHECK-NEXT:    pesk.assume %[[AND2]] label "c0"{{$}}
// CHECK-NEXT:    pesk.assume %[[BUF]] if %[[FALSE]]{{$}}
// CHECK-NEXT:    ondo.output %[[AND2]], %[[HOLE]], %[[WIDE]] : i1, i1, i8
// CHECK-NEXT:  }
ondo.module @netlist("a": i1, "b": i1, "clock": !rilt.clock) -> ("y": i1, "z": i1, "w": i8) {
^bb0(%a: i1, %b: i1, %clk: !rilt.clock):
  // Locations still point into this file after the second print.
  // DEBUG: %q = rilt.compreg %q, %clock name "q" : i1 loc([[QLOC:#loc[0-9]+]])
  // DEBUG: [[QLOC]] = loc("{{.*}}round-trip.mlir":[[@LINE+1]]:8)
  %q = rilt.compreg %q, %clk name "q" : i1
  %r = rilt.compreg %x, %clk : i1
  %s = rilt.compreg %x, %clk name "" : i1
  %x = mavo.aig.and_inv %a, not %b, %q : i1
  %n = mavo.aig.and_inv not %x : i1
  %y = mavo.aig.and_inv not %n, not %r : i1
  %buf = mavo.aig.and_inv %s : i1
  %t = ondo.constant true
  %f = ondo.constant false
  %w = ondo.constant 42 : i8
  %u = ondo.unresolved : i1
  pesk.assert %x
  pesk.assert %n if %t label "p0"
  pesk.assume %y label "c0"
  pesk.assume %buf if %f
  ondo.output %y, %u, %w : i1, i1, i8
}

// Port names that are empty, repeated, or hold quotes, backslashes, "//",
// braces, spaces and every printable ASCII character; a module name of the
// same kind. The printer escapes '"' as \22.
// CHECK-LABEL: ondo.module @"we\22ird \\ // {name}"(
// CHECK-SAME: "": i1, "": i1, "dup": i1, "dup": i1, "a\22b": i1, "back\\slash": i1, "//x": i1, "{}": i1, "sp ace": i1,
// CHECK-SAME: " !\22#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~": i1)
// CHECK-SAME: -> ("": i1, "dup": i1, "dup": i1, "o\22ut//{": i1) {
// CHECK-NEXT: ^bb0(%arg0: i1, %arg1: i1, %dup: i1, %dup_0: i1,
// CHECK-NEXT:   ondo.output %arg0, %dup, %dup_0, %arg1 : i1, i1, i1, i1
ondo.module @"we\"ird \\ // {name}"("": i1, "": i1, "dup": i1, "dup": i1, "a\"b": i1, "back\\slash": i1, "//x": i1, "{}": i1, "sp ace": i1, " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~": i1) -> ("": i1, "dup": i1, "dup": i1, "o\"ut//{": i1) {
^bb0(%a: i1, %b: i1, %c: i1, %d: i1, %e: i1, %f: i1, %g: i1, %h: i1, %i: i1, %j: i1):
  ondo.output %a, %c, %d, %b : i1, i1, i1, i1
}

// A module without ports, one with an empty name, and one with attributes.
// CHECK-LABEL: ondo.module @no_ports() -> () {
// CHECK-NEXT:    ondo.output{{$}}
// CHECK-NEXT:  }
ondo.module @no_ports() -> () {
  ondo.output
}
// CHECK-LABEL: ondo.module @""() -> () {
// CHECK-NEXT:    ondo.output{{$}}
ondo.module @""() -> () {
  ondo.output
}
// CHECK-LABEL: ondo.module @commented() -> () attributes {comment = "a note", parameters = [1 : i32]} {
ondo.module @commented() -> () attributes {comment = "a note", parameters = [1 : i32]} {
  ondo.output
}

// Initial values, a register marked uninitialised, justice properties and
// fairness constraints; register names and labels with blanks and quotes.
// CHECK-LABEL: ondo.module @liveness("a": i1, "b": i1, "clock": !rilt.clock) -> () {
// CHECK-NEXT:  ^bb0(%a: i1, %b: i1, %clock: !rilt.clock):
// CHECK-NEXT:    %[[ONE:.+]] = rilt.compreg %a, %clock name "c[0] q[0]" initial true : i1
// CHECK-NEXT:    %[[ZERO:.+]] = rilt.compreg %[[ONE]], %clock initial false : i1
// CHECK-NEXT:    %[[FREE:.+]] = rilt.compreg %[[ZERO]], %clock name "free" : i1
// CHECK-NEXT:    %any = rilt.compreg %[[FREE]], %clock name "any" uninitialized : i1
// CHECK-NEXT:    pesk.justice %[[ONE]]{{$}}
// CHECK-NEXT:    pesk.justice %a, %b, %[[ZERO]] label "j 0 \22x\22"{{$}}
// CHECK-NEXT:    pesk.justice %[[FREE]] label ""{{$}}
// CHECK-NEXT:    pesk.fairness %b{{$}}
// CHECK-NEXT:    pesk.fairness %[[ONE]] label {{"fair  one"$}}
// CHECK-NEXT:    ondo.output{{$}}
// LIVE-GENERIC-LABEL: sym_name = "liveness"
// LIVE-GENERIC: "rilt.compreg"(%{{.+}}, %{{.+}}) <{initial = true, name = "c[0] q[0]"}> : (i1, !rilt.clock) -> i1
// LIVE-GENERIC: "rilt.compreg"(%{{.+}}, %{{.+}}) <{initial = false}> : (i1, !rilt.clock) -> i1
// LIVE-GENERIC: "rilt.compreg"(%{{.+}}, %{{.+}}) <{name = "free"}> : (i1, !rilt.clock) -> i1
// LIVE-GENERIC: "rilt.compreg"(%{{.+}}, %{{.+}}) <{name = "any", uninitialized}> : (i1, !rilt.clock) -> i1
// LIVE-GENERIC: "pesk.justice"(%{{.+}}) : (i1) -> ()
// LIVE-GENERIC: "pesk.justice"(%{{.+}}, %{{.+}}, %{{.+}}) <{label = "j 0 \22x\22"}> : (i1, i1, i1) -> ()
// LIVE-GENERIC: "pesk.fairness"(%{{.+}}) : (i1) -> ()
// LIVE-GENERIC: "pesk.fairness"(%{{.+}}) <{label = {{"fair  one"}}}> : (i1) -> ()
ondo.module @liveness("a": i1, "b": i1, "clock": !rilt.clock) -> () {
^bb0(%a: i1, %b: i1, %clk: !rilt.clock):
  %one = rilt.compreg %a, %clk name "c[0] q[0]" initial true : i1
  %zero = rilt.compreg %one, %clk initial false : i1
  %free = rilt.compreg %zero, %clk name "free" : i1
  %any = rilt.compreg %free, %clk name "any" uninitialized : i1
  pesk.justice %one
  pesk.justice %a, %b, %zero label "j 0 \"x\""
  pesk.justice %free label ""
  pesk.fairness %b
  pesk.fairness %one label "fair  one"
  ondo.output
}

// Initial values given by values of the module: an input, a gate over
// other registers, a register's own next state, a register defined later,
// and a register whose next state depends on its own initial value, which
// is no cycle. The operand follows the clock in the generic form.
// CHECK-LABEL: ondo.module @resets("a": i1, "clock": !rilt.clock) -> () {
// CHECK-NEXT:  ^bb0(%a: i1, %clock: !rilt.clock):
// CHECK-NEXT:    %x = rilt.compreg %[[G:.+]], %clock name "x" initial %a : i1
// CHECK-NEXT:    %y = rilt.compreg %x, %clock name "y" initial %[[G]] : i1
// CHECK-NEXT:    %z = rilt.compreg %y, %clock name "z" initial %y : i1
// CHECK-NEXT:    %[[G]] = mavo.aig.and_inv %x, not %w : i1
// CHECK-NEXT:    %w = rilt.compreg %a, %clock name "w" initial false : i1
// CHECK-NEXT:    ondo.output{{$}}
// LIVE-GENERIC-LABEL: sym_name = "resets"
// LIVE-GENERIC: "rilt.compreg"(%{{.+}}, %{{.+}}, %arg0) <{name = "x"}> : (i1, !rilt.clock, i1) -> i1
ondo.module @resets("a": i1, "clock": !rilt.clock) -> () {
^bb0(%a: i1, %clk: !rilt.clock):
  %x = rilt.compreg %g, %clk name "x" initial %a : i1
  %y = rilt.compreg %x, %clk name "y" initial %g : i1
  %z = rilt.compreg %y, %clk name "z" initial %y : i1
  %g = mavo.aig.and_inv %x, not %w : i1
  %w = rilt.compreg %a, %clk name "w" initial false : i1
  ondo.output
}

// The generic form carries the ops under their full names.
// GENERIC-DAG: "ondo.module"()
// GENERIC-DAG: "ondo.output"(
// GENERIC-DAG: "ondo.constant"()
// GENERIC-DAG: "ondo.unresolved"()
// GENERIC-DAG: "mavo.aig.and_inv"(
// GENERIC-DAG: "rilt.compreg"(
// GENERIC-DAG: "pesk.assert"(
// GENERIC-DAG: "pesk.assume"(
