//===- DriverSupport.h - What the drivers share -----------------*- C++ -*-===//
//
// Set-up that the drivers run before handing over to MLIR's main function: a
// closed pipe that ends the process quietly, a `--help` that lists the
// drivers' options rather than those of every LLVM back end, a `--version`
// that names the tool and the project, and a short error instead of a crash
// report when memory runs out or a library meets a fatal error.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_DRIVERSUPPORT_H
#define VARN_TOOLS_DRIVERSUPPORT_H

#include "llvm/Support/LogicalResult.h"

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace mlir {
class BytecodeWriterConfig;
class Operation;
} // namespace mlir

namespace varn {
namespace driver {

/// Makes `--version` print the tool, the project and its version, then the
/// version of LLVM and MLIR it runs on:
///
///   varn-translate (VarnImportAIGER) 0.1.0
///     LLVM and MLIR 22.1.8
///
/// `toolName` must outlive the process.
void installVersionPrinter(const char *toolName);

/// Prepares a driver before it registers its options: a closed pipe ends
/// the process quietly, by the pipe signal, as it ends the Unix tools;
/// `--help` lists the driver's own options (`hideLibraryOptions`);
/// `--version` names the tool (`installVersionPrinter`); and running out of
/// memory or a fatal error of the libraries is one error line
/// (`installOutOfMemoryHandler`, `installFatalErrorHandler`). `toolName`
/// must outlive the process.
void setUpDriver(const char *toolName);

/// Hides from `--help` the options that the LLVM libraries register as they
/// are loaded (code generation for every target and the like), which a
/// driver of hardware IR never uses; `--help-hidden` still lists them. The
/// options registered after this call, MLIR's and the translations', stay
/// visible, as do `--help`, `--version` and `--color`.
void hideLibraryOptions();

/// Makes running out of memory end the process with the one-line error
/// "<toolName>: error: out of memory while processing '<input file>'" and
/// exit code 1, after removing the output file being written, instead of a
/// crash report. `toolName` must outlive the process.
void installOutOfMemoryHandler(const char *toolName);

/// Makes a fatal error of the LLVM or MLIR libraries end the process with
/// the one line "<input file>:0:0: error: <reason>" ("<toolName>: error:
/// <reason>" before the driver knows its input) and exit code 1, after
/// removing the output file being written, instead of an abort and a crash
/// report. `toolName` must outlive the process.
void installFatalErrorHandler(const char *toolName);

/// Writes `op` as MLIR bytecode for `--emit-bytecode`: with the project's
/// writer (`varn::writeBytecode`), or with MLIR's when `config` is given (a
/// version or resources that only MLIR's writer writes) or the hidden
/// `--mlir-bytecode-writer` asks for it, which tests compare the two with.
llvm::LogicalResult
writeBytecode(mlir::Operation *op, llvm::raw_ostream &os,
              const mlir::BytecodeWriterConfig *config = nullptr);

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_DRIVERSUPPORT_H
