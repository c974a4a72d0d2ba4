//===- Passes.h - Analysis passes of the hardware IR ------------*- C++ -*-===//

#ifndef VARN_ANALYSIS_PASSES_H
#define VARN_ANALYSIS_PASSES_H

#include "mlir/Pass/Pass.h"

namespace varn {

#define GEN_PASS_DECL
#include "varn/Analysis/Passes.h.inc"

/// Registers the analysis passes (`--aig-stats`) with MLIR's pass registry.
#define GEN_PASS_REGISTRATION
#include "varn/Analysis/Passes.h.inc"

} // namespace varn

#endif // VARN_ANALYSIS_PASSES_H
