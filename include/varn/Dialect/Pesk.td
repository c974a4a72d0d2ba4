//===- Pesk.td - Assertion dialect: assertions and assumptions ------------===//

#ifndef VARN_DIALECTS_PESK_TD
#define VARN_DIALECTS_PESK_TD

include "mlir/IR/OpBase.td"

def Pesk_Dialect : Dialect {
  let name = "pesk";
  let cppNamespace = "::pesk";
  let summary = "Properties of a design: assertions, assumptions, justice "
                "properties and fairness constraints";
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

def JusticeOp : Op<Pesk_Dialect, "justice", []> {
  let summary = "States that one-bit values are not all true infinitely often";
  let description = [{
    A liveness property over the design's infinite runs. It holds when, on
    every fair path, at least one of the conditions is true only finitely
    often; it is violated by a fair path on which each condition is true
    infinitely often (not necessarily at the same steps). A fair path is an
    infinite run on which every assumption holds at every step and every
    fairness constraint (`pesk.fairness`) is true infinitely often. With one
    condition `c`, the property says that no fair path reaches `c` again and
    again, and with the single condition `true` it says that there is no
    fair path at all. The optional label names the property.

    ```mlir
    pesk.justice %a, %b label "j0"
    ```
  }];
  let arguments = (ins Variadic<I1>:$conditions,
                       OptionalAttr<StrAttr>:$label);
  let assemblyFormat = [{
    $conditions (`label` $label^)? attr-dict
  }];
  let hasVerifier = 1;
}

def FairnessOp : Op<Pesk_Dialect, "fairness", []> {
  let summary = "Restricts liveness checking to runs on which a value is "
                "true infinitely often";
  let description = [{
    A fairness constraint: an infinite run of the design counts as fair only
    when the condition is true infinitely often on it. Justice properties
    (`pesk.justice`) are judged on fair runs alone, so a run on which the
    condition is eventually false for ever can never violate one. The
    constraint says nothing about finite behaviour and is not itself checked.
    The optional label names the constraint.

    ```mlir
    pesk.fairness %f label "f0"
    ```
  }];
  let arguments = (ins I1:$condition, OptionalAttr<StrAttr>:$label);
  let assemblyFormat = [{
    $condition (`label` $label^)? attr-dict
  }];
}

#endif // VARN_DIALECTS_PESK_TD
