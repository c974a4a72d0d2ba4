//===- Pesk.cpp - Assertion dialect ---------------------------------------===//

#include "varn/Dialect/Pesk.h"

using namespace mlir;
using namespace pesk;

#include "varn/Dialect/PeskDialect.cpp.inc"

void PeskDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Pesk.cpp.inc"
      >();
}

/// A property over no condition at all is violated by every fair run; it is
/// written with the single condition `true`, which means the same.
LogicalResult JusticeOp::verify() {
  if (getConditions().empty())
    return emitOpError("requires at least one condition");
  return success();
}

#define GET_OP_CLASSES
#include "varn/Dialect/Pesk.cpp.inc"
