//===- MavoPasses.h - Passes over gates -------------------------*- C++ -*-===//

#ifndef VARN_DIALECT_MAVOPASSES_H
#define VARN_DIALECT_MAVOPASSES_H

#include "varn/Dialect/Ondo.h"

#include "mlir/Pass/Pass.h"

namespace mavo {

#define GEN_PASS_DECL
#include "varn/Dialect/MavoPasses.h.inc"

/// Registers the passes over gates (`--aig-strash`) with MLIR's registry.
#define GEN_PASS_REGISTRATION
#include "varn/Dialect/MavoPasses.h.inc"

} // namespace mavo

#endif // VARN_DIALECT_MAVOPASSES_H
