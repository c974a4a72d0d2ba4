//===- Rilt.h - Register dialect --------------------------------*- C++ -*-===//

#ifndef VARN_DIALECT_RILT_H
#define VARN_DIALECT_RILT_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"

#include "varn/Dialect/RiltDialect.h.inc"

#define GET_TYPEDEF_CLASSES
#include "varn/Dialect/RiltTypes.h.inc"

#define GET_OP_CLASSES
#include "varn/Dialect/Rilt.h.inc"

namespace rilt {
/// Checks that no register among the ops of `body` has an initial value that
/// depends on its own initial value: through the ops of `body`, where a
/// register's first state is its initial value. Linear in the ops; a
/// hardware module's body is checked by the module's verifier.
llvm::LogicalResult verifyInitialValues(mlir::Block &body);
} // namespace rilt

#endif // VARN_DIALECT_RILT_H
