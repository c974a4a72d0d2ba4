//===- Pesk.h - Assertion dialect -------------------------------*- C++ -*-===//

#ifndef VARN_DIALECT_PESK_H
#define VARN_DIALECT_PESK_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"

#include "varn/Dialect/PeskDialect.h.inc"

#define GET_OP_CLASSES
#include "varn/Dialect/Pesk.h.inc"

#endif // VARN_DIALECT_PESK_H
