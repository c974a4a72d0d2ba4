//===- Pesk.cpp - Assertion dialect ---------------------------------------===//

#include "dialects/Pesk.h"

using namespace mlir;
using namespace pesk;

#include "dialects/PeskDialect.cpp.inc"

void PeskDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "dialects/Pesk.cpp.inc"
      >();
}

#define GET_OP_CLASSES
#include "dialects/Pesk.cpp.inc"
