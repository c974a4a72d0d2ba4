//===- BytecodeReaderGuard.h - Bytecode that ends its reading ---*- C++ -*-===//
//
// MLIR's bytecode reader resolves the attributes and types that a file
// holds on demand, each entry as often as a reference to it is met before it
// is built, and it retries an entry nested too deeply after the entries it
// waits for. An entry of a corrupt file that refers to itself, directly or
// through others, makes that retrying go on forever. The guard reads every
// entry of a dialect with a bytecode interface itself, as MLIR's reader
// would, and fails the read of one that is met again while it is being read
// or once the reads of entries exceed what a file of the input's size needs.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_DIALECT_BYTECODEREADERGUARD_H
#define VARN_DIALECT_BYTECODEREADERGUARD_H

#include "mlir/IR/AsmState.h"
#include "llvm/Support/LogicalResult.h"
#include "llvm/Support/MemoryBufferRef.h"

namespace varn {

/// Prepares `config` for reading `input` when it is bytecode: checks the
/// counts of its sections and its top-level block, which MLIR's reader
/// trusts, and makes MLIR's reader end with an error on an attribute or
/// type entry that refers to itself, or after more entry reads than `input`
/// needs. Fails, with an error at "FILE:0:0", when `input` cannot be read;
/// bytecode whose entries refer to none of themselves reads as before, with
/// the same entries and diagnostics. Text input is left alone.
llvm::LogicalResult guardBytecodeReader(mlir::ParserConfig &config,
                                        llvm::MemoryBufferRef input);

} // namespace varn

#endif // VARN_DIALECT_BYTECODEREADERGUARD_H
