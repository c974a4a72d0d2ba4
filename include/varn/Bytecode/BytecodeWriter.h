//===- BytecodeWriter.h - Writing hardware modules as bytecode --*- C++ -*-===//
//
// The drivers' bytecode writer. It writes the bytecode that MLIR's reader
// reads, at the version and with the producer that MLIR's own writer uses by
// default, so a reader sees nothing new; it numbers the module's strings,
// attributes, types and values with tables sized to the module, which keeps
// its time flat per gate on modules of millions of gates. What it does not
// write itself (blocks with successors, regions of several blocks, regions
// that are not isolated from above, unregistered ops, dialect resources and
// versions, attributes or types without a bytecode encoding) is written by
// MLIR's writer, the whole module.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_BYTECODE_BYTECODEWRITER_H
#define VARN_BYTECODE_BYTECODEWRITER_H

#include "llvm/Support/LogicalResult.h"

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace mlir {
class Operation;
} // namespace mlir

namespace varn {

/// Writes `op` to `os` as MLIR bytecode: with this writer when it handles
/// everything `op` holds, else with MLIR's writer and its default
/// configuration. The file read back prints the same as `op` does, locations
/// included, and keeps the order of every value's uses.
llvm::LogicalResult writeBytecode(mlir::Operation *op, llvm::raw_ostream &os);

/// Writes `op` with this writer alone. Fails, writing nothing, when `op`
/// holds what this writer leaves to MLIR's.
llvm::LogicalResult writeOwnBytecode(mlir::Operation *op,
                                     llvm::raw_ostream &os);

} // namespace varn

#endif // VARN_BYTECODE_BYTECODEWRITER_H
