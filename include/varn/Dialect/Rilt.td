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
    ```mlir
    %q = rilt.compreg %next, %clock name "q" : i1
    ```
  }];
  let arguments = (ins AnyType:$input, ClockType:$clk,
                       OptionalAttr<StrAttr>:$name);
  let results = (outs AnyType:$data);
  let assemblyFormat = [{
    $input `,` $clk (`name` $name^)? attr-dict `:` type($data)
  }];
  let builders = [
    OpBuilder<(ins "::mlir::Value":$input, "::mlir::Value":$clk), [{
      build($_builder, $_state, input.getType(), input, clk,
            ::mlir::StringAttr());
    }]>
  ];
}

#endif // VARN_DIALECTS_RILT_TD
