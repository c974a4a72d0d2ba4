//===- Ondo.h - Module dialect ----------------------------------*- C++ -*-===//

#ifndef VARN_DIALECT_ONDO_H
#define VARN_DIALECT_ONDO_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/RegionKindInterface.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Interfaces/ControlFlowInterfaces.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

namespace ondo {

enum class PortDirection { Input, Output };

/// One port of a module, as given to `OndoModuleOp::create`. `argNum` is the
/// port's position in the port list; an input port becomes the block argument
/// that follows the input ports listed before it.
struct PortInfo {
  mlir::StringAttr name;
  mlir::Type type;
  PortDirection dir = PortDirection::Input;
  unsigned argNum = 0;
  /// Location of the port's block argument; the module's when null.
  mlir::LocationAttr loc = {};

  bool isInput() const { return dir == PortDirection::Input; }
  bool isOutput() const { return dir == PortDirection::Output; }
};

} // namespace ondo

#include "varn/Dialect/OndoDialect.h.inc"

#define GET_OP_CLASSES
#include "varn/Dialect/Ondo.h.inc"

#endif // VARN_DIALECT_ONDO_H
