//===- Ondo.td - Module dialect: hardware modules and constants -----------===//

#ifndef VARN_DIALECTS_ONDO_TD
#define VARN_DIALECTS_ONDO_TD

include "mlir/IR/BuiltinAttributeInterfaces.td"
include "mlir/IR/OpBase.td"
include "mlir/IR/OpAsmInterface.td"
include "mlir/IR/RegionKindInterface.td"
include "mlir/IR/SymbolInterfaces.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

def Ondo_Dialect : Dialect {
  let name = "ondo";
  let cppNamespace = "::ondo";
  let summary = "Hardware modules, their ports and constants";
  let description = [{
    A module read from an AIGER file may carry the discardable attribute
    `ondo.aiger_property_counts`: the property counts B, C, J and F as the
    file's header wrote them, as many as it wrote (none to four), so that
    the file can be written back with a header of the same form.

    ```mlir
    ondo.module @top() -> () attributes {ondo.aiger_property_counts = array<i64: 1, 0>} {
      ondo.output
    }
    ```
  }];
  // Folds to an integer produce an `ondo.constant`.
  let hasConstantMaterializer = 1;
  let hasOperationAttrVerify = 1;
  let extraClassDeclaration = [{
    /// The name of the discardable attribute that holds the property counts
    /// of the AIGER header a module was read from.
    static constexpr ::llvm::StringLiteral getAIGERPropertyCountsAttrName() {
      return ::llvm::StringLiteral("ondo.aiger_property_counts");
    }
  }];
}

class Ondo_Op<string mnemonic, list<Trait> traits = []>
    : Op<Ondo_Dialect, mnemonic, traits>;

def OndoModuleOp : Ondo_Op<"module", [
    Symbol, IsolatedFromAbove, SingleBlock, RegionKindInterface,
    HasOnlyGraphRegion,
    DeclareOpInterfaceMethods<OpAsmOpInterface, ["getAsmBlockArgumentNames"]>
  ]> {
  let summary = "A hardware module with named one-way ports";
  let description = [{
    The body is a graph region: a netlist may use a value before the
    operation that defines it, and registers close feedback loops. The entry
    block's arguments are the input ports in port order; its terminator,
    `ondo.output`, carries the output ports in port order. Port names are
    arbitrary strings and need not be unique.

    ```mlir
    ondo.module @top("a": i1, "clock": !rilt.clock) -> ("y": i1) {
    ^bb0(%a: i1, %clock: !rilt.clock):
      ondo.output %a : i1
    }
    ```
  }];

  let arguments = (ins
    SymbolNameAttr:$sym_name,
    TypeAttrOf<FunctionType>:$function_type,
    StrArrayAttr:$input_names,
    StrArrayAttr:$output_names,
    OptionalAttr<ArrayAttr>:$parameters,
    OptionalAttr<StrAttr>:$comment
  );
  let regions = (region SizedRegion<1>:$body);

  let skipDefaultBuilders = 1;
  let builders = [
    OpBuilder<(ins "::mlir::StringAttr":$name,
                   "::llvm::ArrayRef<::ondo::PortInfo>":$ports,
                   CArg<"::mlir::ArrayAttr", "{}">:$parameters,
                   CArg<"::llvm::ArrayRef<::mlir::NamedAttribute>", "{}">:$attributes,
                   CArg<"::mlir::StringAttr", "{}">:$comment)>
  ];

  let extraClassDeclaration = [{
    ::mlir::Block *getBodyBlock() { return &getBody().front(); }
    unsigned getNumInputPorts() { return getFunctionType().getNumInputs(); }
    unsigned getNumOutputPorts() { return getFunctionType().getNumResults(); }
    /// The port list: inputs first, then outputs, with their numbers.
    ::llvm::SmallVector<::ondo::PortInfo> getPortList();
  }];

  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;
  let hasRegionVerifier = 1;
}

def OutputOp : Ondo_Op<"output", [
    Terminator, HasParent<"OndoModuleOp">, Pure
  ]> {
  let summary = "The output ports of a module";
  let arguments = (ins Variadic<AnyType>:$outputs);
  let assemblyFormat = "attr-dict ($outputs^ `:` type($outputs))?";
  let builders = [OpBuilder<(ins), [{ build($_builder, $_state, {}); }]>];
  let hasVerifier = 1;
}

def ConstantOp : Ondo_Op<"constant", [
    Pure, ConstantLike, AllTypesMatch<["value", "result"]>
  ]> {
  let summary = "An integer constant";
  let arguments = (ins TypedAttrInterface:$value);
  let results = (outs AnySignlessInteger:$result);
  let assemblyFormat = "$value attr-dict";
  let hasFolder = 1;
  let hasVerifier = 1;
}

def UnresolvedOp : Ondo_Op<"unresolved", []> {
  let summary = "A value whose definition was never built";
  let description = [{
    Stands for a forward reference that an incomplete construction left
    behind, so that no use in the partial netlist dangles: the netlist can
    be printed and erased, and each `ondo.unresolved` shows where a
    definition is missing. The module around it need not verify: a
    construction that stopped early may, for one, have left its outputs
    unconnected.
  }];
  let results = (outs AnyType:$result);
  let assemblyFormat = "attr-dict `:` type($result)";
}

#endif // VARN_DIALECTS_ONDO_TD
