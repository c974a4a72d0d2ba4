//===- Mavo.h - Gate dialect ------------------------------------*- C++ -*-===//

#ifndef VARN_DIALECT_MAVO_H
#define VARN_DIALECT_MAVO_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include "varn/Dialect/MavoDialect.h.inc"

#define GET_OP_CLASSES
#include "varn/Dialect/Mavo.h.inc"

#endif // VARN_DIALECT_MAVO_H
