//===- Rilt.cpp - Register dialect ----------------------------------------===//

#include "varn/Dialect/Rilt.h"

#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace rilt;

#include "varn/Dialect/RiltDialect.cpp.inc"

#define GET_TYPEDEF_CLASSES
#include "varn/Dialect/RiltTypes.cpp.inc"

// Registers the register dialect's generated types and operations, and adds two hooks to its
// register operation: one offers the name attribute as the printed name of the data result, the
// other checks the initial value against the register's type.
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
  // With a missing or empty name, no suggestion is made and the printer picks the name.
  if (StringAttr name = getNameAttr(); name && !name.empty())
    setNameFn(getData(), name.getValue());
}

/// An initial value is one bit, so only a one-bit register can hold one.
LogicalResult CompRegOp::verify() {
  if (!getInitialAttr())
    return success();
  Type type = getData().getType();
  if (!type.isInteger(1))
    return emitOpError("initial value of type 'i1' does not match register "
                       "type ")
           << type;
  return success();
}

#define GET_OP_CLASSES
#include "varn/Dialect/Rilt.cpp.inc"
