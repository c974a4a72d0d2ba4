//===- Rilt.h - Register dialect --------------------------------*- C++ -*-===//

#ifndef VARN_DIALECTS_RILT_H
#define VARN_DIALECTS_RILT_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"

#include "dialects/RiltDialect.h.inc"

#define GET_TYPEDEF_CLASSES
#include "dialects/RiltTypes.h.inc"

#define GET_OP_CLASSES
#include "dialects/Rilt.h.inc"

#endif // VARN_DIALECTS_RILT_H
