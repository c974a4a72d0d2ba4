//===- Rilt.cpp - Register dialect ----------------------------------------===//

#include "varn/Dialect/Rilt.h"

#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace rilt;

#include "varn/Dialect/RiltDialect.cpp.inc"

#define GET_TYPEDEF_CLASSES
#include "varn/Dialect/RiltTypes.cpp.inc"

void RiltDialect::initialize() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "varn/Dialect/RiltTypes.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Rilt.cpp.inc"
      >();
}

void CompRegOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  if (StringAttr name = getNameAttr(); name && !name.empty())
    setNameFn(getData(), name.getValue());
}

#define GET_OP_CLASSES
#include "varn/Dialect/Rilt.cpp.inc"
