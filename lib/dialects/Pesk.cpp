//===- Pesk.cpp - Assertion dialect ---------------------------------------===//

#include "varn/Dialect/Pesk.h"

using namespace mlir;
using namespace pesk;

#include "varn/Dialect/PeskDialect.cpp.inc"

// Registers the assertion dialect's operations from the generated list; the operation classes come
// from generated code too.
void PeskDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Pesk.cpp.inc"
      >();
}

#define GET_OP_CLASSES
#include "varn/Dialect/Pesk.cpp.inc"
