//===- PrintHook.h - Op names printed in place ------------------*- C++ -*-===//
//
// Before an op's custom form MLIR prints its name, without the prefix when
// the name has one dot and the enclosing region's default dialect before
// it. The generic hook builds a string per op to make that comparison, and
// the printer calls the hook twice per op (once to collect aliases); on a
// circuit of a million gates that costs as much as the gates' custom forms.
// The ops that a circuit holds by the million name `PrintHook` as their
// `getPrintAssemblyFn`, the hook through which MLIR registers an op's
// printer: it compares in place and prints the same text.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_LIB_DIALECT_PRINTHOOK_H
#define VARN_LIB_DIALECT_PRINTHOOK_H

#include "mlir/IR/OpImplementation.h"

namespace varn {
/// Returns the name an op of name `name` is printed with in a region whose
/// default dialect is `defaultDialect`: the part after the dot when `name`
/// has one dot and `defaultDialect` before it, else `name`.
inline llvm::StringRef getPrintedOpName(llvm::StringRef name,
                                        llvm::StringRef defaultDialect) {
  size_t dot = name.find('.');
  if (dot != defaultDialect.size() || !name.starts_with(defaultDialect))
    return name;
  llvm::StringRef rest = name.drop_front(dot + 1);
  return rest.contains('.') ? name : rest;
}

/// Prints `ConcreteOp`'s name, then its custom form.
template <typename ConcreteOp>
struct PrintHook {
  void operator()(mlir::Operation *op, mlir::OpAsmPrinter &printer,
                  llvm::StringRef defaultDialect) const {
    printer.getStream() << getPrintedOpName(op->getName().getStringRef(),
                                            defaultDialect);
    llvm::cast<ConcreteOp>(op).print(printer);
  }
};
} // namespace varn

#endif // VARN_LIB_DIALECT_PRINTHOOK_H
