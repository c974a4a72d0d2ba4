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
// What MLIR's reader builds builtin entries from without checking it, the
// counts it sizes lists by and the bytes of dense arrays and elements, the
// guard checks as the entry is read, and it reports an entry that a
// dialect's reader refuses without saying why.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_DIALECT_BYTECODEREADERGUARD_H
#define VARN_DIALECT_BYTECODEREADERGUARD_H

#include "mlir/IR/AsmState.h"
#include "mlir/IR/OwningOpRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/Support/LogicalResult.h"
#include "llvm/Support/MemoryBufferRef.h"

namespace varn {

/// Prepares `config` for reading `input` when it is bytecode: checks the
/// counts of its sections and its IR, which MLIR's reader trusts, and makes
/// MLIR's reader end with an error on an attribute or type entry that refers
/// to itself, after more entry reads than `input` needs, and on a builtin
/// entry it would build wrong. Fails, with an error at "FILE:0:0", when
/// `input` cannot be read; sound bytecode reads as before, with the same
/// entries and diagnostics. Text input is left alone.
llvm::LogicalResult guardBytecodeReader(mlir::ParserConfig &config,
                                        llvm::MemoryBufferRef input);

/// Reads `input` with `parse` and `config`, guarded by `guardBytecodeReader`
/// when it is bytecode. A read of bytecode that fails without reporting an
/// error, as MLIR's reader does on some corrupt files, gets one at
/// "FILE:0:0". Null on failure.
mlir::OwningOpRef<mlir::Operation *> readGuarded(
    mlir::ParserConfig &config, llvm::MemoryBufferRef input,
    llvm::function_ref<mlir::OwningOpRef<mlir::Operation *>()> parse);

} // namespace varn

#endif // VARN_DIALECT_BYTECODEREADERGUARD_H
