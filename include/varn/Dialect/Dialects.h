//===- Dialects.h - All hardware dialects -----------------------*- C++ -*-===//

#ifndef VARN_DIALECT_DIALECTS_H
#define VARN_DIALECT_DIALECTS_H

#include "varn/Dialect/Mavo.h"
#include "varn/Dialect/Ondo.h"
#include "varn/Dialect/Pesk.h"
#include "varn/Dialect/Rilt.h"

#include "mlir/IR/DialectRegistry.h"

namespace mlir {
class MLIRContext;
} // namespace mlir

namespace varn {
/// Adds the four hardware dialects to `registry`.
inline void registerHardwareDialects(mlir::DialectRegistry &registry) {
  registry.insert<ondo::OndoDialect, mavo::MavoDialect, rilt::RiltDialect,
                  pesk::PeskDialect>();
}

/// Loads the four hardware dialects into `context`, skipping any that is
/// loaded already or is being loaded by this thread. Several threads may call
/// it at once on one context, as long as nothing else loads dialects into
/// that context meanwhile: the loads are serialised, and a call returns once
/// all four are loaded.
void loadHardwareDialects(mlir::MLIRContext *context);
} // namespace varn

#endif // VARN_DIALECT_DIALECTS_H
