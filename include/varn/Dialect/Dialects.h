//===- Dialects.h - All hardware dialects -----------------------*- C++ -*-===//

#ifndef VARN_DIALECT_DIALECTS_H
#define VARN_DIALECT_DIALECTS_H

#include "varn/Dialect/Mavo.h"
#include "varn/Dialect/Ondo.h"
#include "varn/Dialect/Pesk.h"
#include "varn/Dialect/Rilt.h"

#include "mlir/IR/DialectRegistry.h"

namespace varn {
/// Adds the four hardware dialects to `registry`.
inline void registerHardwareDialects(mlir::DialectRegistry &registry) {
  registry.insert<ondo::OndoDialect, mavo::MavoDialect, rilt::RiltDialect,
                  pesk::PeskDialect>();
}
} // namespace varn

#endif // VARN_DIALECT_DIALECTS_H
