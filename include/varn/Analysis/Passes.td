//===- Passes.td - Analysis passes of the hardware IR ------*- tablegen -*-===//

#ifndef VARN_ANALYSIS_PASSES_TD
#define VARN_ANALYSIS_PASSES_TD

include "mlir/Pass/PassBase.td"

def AIGStats : Pass<"aig-stats", "::mlir::ModuleOp"> {
  let summary = "Print the figures of each hardware module as AIGER counts them";
  let description = [{
    Prints one line per `ondo.module` of the module it runs on, in their
    order, to the error stream, so that the IR on the output stays as it is:

    ```
    aiger_top: inputs 35, outputs 0, latches 27, and 231, levels 11, bad 1, constraints 1, justice 0, fairness 0
    ```

    AND gates are counted as AIGER counts them, two inputs each, and the
    levels are those of a path through such gates (see `varn::AIGStats`).
    The pass changes nothing; it fails on gates in a combinational cycle.
  }];
}

#endif // VARN_ANALYSIS_PASSES_TD
