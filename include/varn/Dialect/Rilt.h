//===- Rilt.h - Register dialect --------------------------------*- C++ -*-===//

#ifndef VARN_DIALECT_RILT_H
#define VARN_DIALECT_RILT_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "varn/Dialect/PrintHook.h"
#include "varn/Dialect/TraitLookup.h"

#include "varn/Dialect/RiltDialect.h.inc"

#define GET_TYPEDEF_CLASSES
#include "varn/Dialect/RiltTypes.h.inc"

#define GET_OP_CLASSES
#include "varn/Dialect/Rilt.h.inc"

#endif // VARN_DIALECT_RILT_H
