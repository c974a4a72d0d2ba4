//===- Dialects.h - All hardware dialects -----------------------*- C++ -*-===//

#ifndef VARN_DIALECTS_DIALECTS_H
#define VARN_DIALECTS_DIALECTS_H

#include "dialects/Mavo.h"
#include "dialects/Ondo.h"
#include "dialects/Pesk.h"
#include "dialects/Rilt.h"

#include "mlir/IR/DialectRegistry.h"

namespace varn {
/// Adds the four hardware dialects to `registry`.
inline void registerHardwareDialects(mlir::DialectRegistry &registry) {
  registry.insert<ondo::OndoDialect, mavo::MavoDialect, rilt::RiltDialect,
                  pesk::PeskDialect>();
}
} // namespace varn

#endif // VARN_DIALECTS_DIALECTS_H
