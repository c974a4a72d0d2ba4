//===- Rilt.td - Register dialect: clocks and registers -------------------===//

#ifndef VARN_DIALECTS_RILT_TD
#define VARN_DIALECTS_RILT_TD

include "mlir/IR/AttrTypeBase.td"
include "mlir/IR/OpAsmInterface.td"
include "mlir/IR/OpBase.td"

def Rilt_Dialect : Dialect {
  let name = "rilt";
  let cppNamespace = "::rilt";
  let summary = "Clocks and clocked registers";
  let useDefaultTypePrinterParser = 1;
}

def ClockType : TypeDef<Rilt_Dialect, "Clock"> {
  let mnemonic = "clock";
  let summary = "clock signal";
}

def CompRegOp : Op<Rilt_Dialect, "compreg", [
    AllTypesMatch<["input", "data"]>,
    DeclareOpInterfaceMethods<OpAsmOpInterface, ["getAsmResultNames"]>
  ]> {
  let summary = "A register that takes its input at every clock edge";
  let description = [{
    The result is the register's state; at every clock edge the state takes
    the value of the input. A one-bit register may carry an initial value,
    the state it holds before the first edge: a constant (`initial true`,
    `initial false`) or a value of the module (`initial %v`, an `i1`
    operand after the clock). `uninitialized` says instead that the first
    state may be either value, as for an AIGER latch whose initial value is
    its own literal; a register has at most one of these. A register with
    none leaves its first state unsaid: the AIGER import makes such
    registers when it drops initial values, and the AIGER export writes them
    as starting at 0, or as uninitialised when another register of the
    module has an initial value.

    An initial value `%v` is a reset function, as AIGER 1.9 writes one: the
    register's state in the first cycle is the value `%v` has in the first
    cycle, where every register holds its own first state and every input
    its first cycle's value. So `%v` may depend on inputs, on gates and on
    other registers, through their first states, but not on the register's
    own first state: in a hardware module, the verifier rejects an initial
    value that depends on its register's own initial value through the
    module's operations and other registers' initial values. A register
    whose next state depends on it is no cycle, as the next state takes
    effect only at the first edge.

    ```mlir
    %q = rilt.compreg %next, %clock name "q" : i1
    %r = rilt.compreg %next, %clock name "r" initial true : i1
    %s = rilt.compreg %next, %clock name "s" uninitialized : i1
    %t = rilt.compreg %next, %clock name "t" initial %v : i1
    ```
  }];
  let arguments = (ins AnyType:$input, ClockType:$clk,
                       Optional<I1>:$initialValue,
                       OptionalAttr<StrAttr>:$name,
                       OptionalAttr<BoolAttr>:$initial,
                       UnitAttr:$uninitialized);
  let results = (outs AnyType:$data);
  let assemblyFormat = [{
    $input `,` $clk (`name` $name^)?
    (`initial` custom<InitialValue>($initialValue, $initial)^)?
    (`uninitialized` $uninitialized^)? attr-dict `:` type($data)
  }];
  let builders = [
    OpBuilder<(ins "::mlir::Value":$input, "::mlir::Value":$clk), [{
      build($_builder, $_state, input.getType(), input, clk, ::mlir::Value(),
            ::mlir::StringAttr(), ::mlir::BoolAttr(), ::mlir::UnitAttr());
    }]>
  ];
  let hasVerifier = 1;
  let extraClassDeclaration = [{
    // MLIR's hooks for the op's trait queries and printer, defined with the
    // dialect (lib/Dialect/TraitLookup.h, PrintHook.h); only the dialect's
    // registration of the op calls them.
    static inline auto getHasTraitFn();
    static inline auto getPrintAssemblyFn();
  }];
}

#endif // VARN_DIALECTS_RILT_TD
