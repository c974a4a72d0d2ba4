//===- Mavo.td - Gate dialect: and-inverter graphs ------------------------===//

#ifndef VARN_DIALECTS_MAVO_TD
#define VARN_DIALECTS_MAVO_TD

include "mlir/IR/OpBase.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

def Mavo_Dialect : Dialect {
  let name = "mavo";
  let cppNamespace = "::mavo";
  let summary = "Combinational gates";
}

def AndInverterOp : Op<Mavo_Dialect, "aig.and_inv", [Pure]> {
  let cppNamespace = "::mavo::aig";
  let summary = "AND of inputs, each optionally inverted";
  let description = [{
    The result is the AND of all inputs, where each input marked `not` is
    inverted first. A single inverted input is a NOT.

    ```mlir
    %0 = mavo.aig.and_inv %a, not %b : i1
    %1 = mavo.aig.and_inv not %0 : i1
    ```
  }];
  let arguments = (ins Variadic<AnySignlessInteger>:$inputs,
                       DenseBoolArrayAttr:$inverted);
  let results = (outs AnySignlessInteger:$result);
  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;
}

#endif // VARN_DIALECTS_MAVO_TD
