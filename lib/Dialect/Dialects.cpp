//===- Dialects.cpp - All hardware dialects -------------------------------===//

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/MLIRContext.h"

#include <mutex>

void varn::loadHardwareDialects(mlir::MLIRContext *context) {
  // MLIR's dialect table is not safe to grow from two threads at once. The
  // lock is recursive because a dialect's initialisation may come back here.
  static std::recursive_mutex loading;
  std::lock_guard<std::recursive_mutex> lock(loading);
  context->loadDialect<ondo::OndoDialect, mavo::MavoDialect, rilt::RiltDialect,
                       pesk::PeskDialect>();
}
