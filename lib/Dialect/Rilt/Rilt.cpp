//===- Rilt.cpp - Register dialect ----------------------------------------===//

#include "varn/Dialect/Rilt.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace rilt;

#include "varn/Dialect/RiltDialect.cpp.inc"

#define GET_TYPEDEF_CLASSES
#include "varn/Dialect/RiltTypes.cpp.inc"

namespace {
/// The dialect's types in bytecode: a type code, and no parameters.
enum class TypeCode : uint64_t { Clock = 0 };

// Lets clock types be stored in bytecode as a single number. `readType` must accept whatever
// `writeType` emits, so a new type needs a code of its own and a case in both.
struct RiltBytecodeInterface : BytecodeDialectInterface {
  explicit RiltBytecodeInterface(Dialect *dialect)
      : BytecodeDialectInterface(dialect) {}

  /// type ::= type-code
  Type readType(DialectBytecodeReader &reader) const override {
    uint64_t code;
    if (failed(reader.readVarInt(code)))
      return Type();
    // The code comes from the input, so any value but 0 is reported; the null type then makes the
    // read fail.
    if (code != uint64_t(TypeCode::Clock)) {
      reader.emitError() << "unknown rilt type code " << code;
      return Type();
    }
    return ClockType::get(getContext());
  }

  LogicalResult writeType(Type type,
                          DialectBytecodeWriter &writer) const override {
    // Failure is not an error here: the bytecode writer falls back to the type's textual form.
    if (!isa<ClockType>(type))
      return failure();
    writer.writeVarInt(uint64_t(TypeCode::Clock));
    return success();
  }
};
} // namespace

void RiltDialect::initialize() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "varn/Dialect/RiltTypes.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Rilt.cpp.inc"
      >();
  // Without this registration the bytecode writer would not find the encoding above and would
  // store clock types as text.
  addInterfaces<RiltBytecodeInterface>();
}

// A register with no name, or an empty one, keeps the printer's default numbering.
void CompRegOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  if (StringAttr name = getNameAttr(); name && !name.empty())
    setNameFn(getData(), name.getValue());
}

/// An initial value is one bit, so only a one-bit register can hold one; a
/// register cannot both have one and be uninitialised.
LogicalResult CompRegOp::verify() {
  // Without an initial value there is nothing to check, so `uninitialized` alone is accepted at
  // any width.
  if (!getInitialAttr())
    return success();
  if (getUninitialized())
    return emitOpError("has an initial value and is 'uninitialized'");
  Type type = getData().getType();
  // For example, an `i8` register with an initial value is rejected, even if that value is zero.
  if (!type.isInteger(1))
    return emitOpError("initial value of type 'i1' does not match register "
                       "type ")
           << type;
  return success();
}

#define GET_OP_CLASSES
#include "varn/Dialect/Rilt.cpp.inc"
