//===- MavoPasses.td - Passes over gates -------------------*- tablegen -*-===//

#ifndef VARN_DIALECT_MAVOPASSES_TD
#define VARN_DIALECT_MAVOPASSES_TD

include "mlir/Pass/PassBase.td"

def StructuralHashing : Pass<"aig-strash", "::ondo::OndoModuleOp"> {
  let summary = "Fold the gates of each hardware module and merge equal ones, "
                "in one sweep";
  let description = [{
    Brings every `mavo.aig.and_inv` of the module into the canonical form
    its folder defines, replaces a gate equal to an earlier one by that one,
    and erases the gates and constants that no longer have a use: what
    `--canonicalize --cse` make of the gates, as an AIG package does on
    load. The gates are visited once in the order of the block, through a
    table of the gates seen; a gate whose inputs change is visited again.
    Registers, outputs and properties stay. The result is the same from run
    to run.
  }];
  let dependentDialects = ["::ondo::OndoDialect"];
}

#endif // VARN_DIALECT_MAVOPASSES_TD
