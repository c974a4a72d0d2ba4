//===- Pesk.td - Assertion dialect: assertions and assumptions ------------===//

#ifndef VARN_DIALECTS_PESK_TD
#define VARN_DIALECTS_PESK_TD

include "mlir/IR/OpBase.td"

def Pesk_Dialect : Dialect {
  let name = "pesk";
  let cppNamespace = "::pesk";
  let summary = "Properties of a design: assertions and assumptions";
}

class Pesk_PropertyOp<string mnemonic, string what>
    : Op<Pesk_Dialect, mnemonic, []> {
  let summary = "States that a one-bit value " # what # " always true";
  let description = [{
    With an `if` operand the property holds only where that value is true.
    The optional label names the property.

    ```mlir
    pesk.}] # mnemonic # [{ %ok label "p0"
    ```
  }];
  let arguments = (ins I1:$property, Optional<I1>:$enable,
                       OptionalAttr<StrAttr>:$label);
  let assemblyFormat = [{
    $property (`if` $enable^)? (`label` $label^)? attr-dict
  }];
}

def AssertOp : Pesk_PropertyOp<"assert", "must be">;
def AssumeOp : Pesk_PropertyOp<"assume", "is taken to be">;

#endif // VARN_DIALECTS_PESK_TD
