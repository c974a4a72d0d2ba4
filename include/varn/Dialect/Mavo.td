//===- Mavo.td - Gate dialect: and-inverter graphs ------------------------===//

#ifndef VARN_DIALECTS_MAVO_TD
#define VARN_DIALECTS_MAVO_TD

include "mlir/IR/OpBase.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

def Mavo_Dialect : Dialect {
  let name = "mavo";
  let cppNamespace = "::mavo";
  let summary = "Combinational gates";
  let dependentDialects = ["::ondo::OndoDialect"];
  // Folds to a constant produce an `ondo.constant`.
  let hasConstantMaterializer = 1;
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

    Canonical form. Folding and canonicalization (`--canonicalize`, which
    also replaces a gate by an equal earlier one as soon as that shows, the
    work of `--cse`) apply these rules, at every width: on a type wider than
    i1 each rule holds bit by bit, with all ones as true.

    - A true input (all ones; inverted: zero) drops out; a false input (zero;
      inverted: all ones), or a value beside its own inversion, makes the
      gate false. A gate whose inputs all drop out is true; a gate of
      constants alone folds to their AND. Other constants of a wide type
      stay inputs.
    - A value given twice with the same flag is kept once.
    - A gate of one non-inverted input is that input.
    - Inverters live in the flags: an input that is itself a gate of one
      input (a NOT, or a buffer) is replaced by that gate's input, with the
      flags combined, so `not` over a NOT is the inner value. A gate of one
      inverted input remains only where a value is used outside the gates
      (a register, an output, a property).
    - Inputs stand in one order, that of AIGER's binary format, where the
      later definition comes first: results of operations of the gate's
      block, the last operation first, then the block's arguments, the last
      first. The order depends on the IR alone, so two runs give the same
      output and `a & b` meets `b & a` in one form. A gate with an input
      from another block keeps the order it has.
  }];
  let arguments = (ins Variadic<AnySignlessInteger>:$inputs,
                       DenseBoolArrayAttr:$inverted);
  let results = (outs AnySignlessInteger:$result);
  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;
  let hasFolder = 1;
  let hasCanonicalizeMethod = 1;
  let extraClassDeclaration = [{
    // MLIR's hooks for the op's trait queries and printer, defined with the
    // dialect (lib/Dialect/TraitLookup.h, PrintHook.h); only the dialect's
    // registration of the op calls them.
    static inline auto getHasTraitFn();
    static inline auto getPrintAssemblyFn();
  }];
}

#endif // VARN_DIALECTS_MAVO_TD
