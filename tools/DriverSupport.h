//===- DriverSupport.h - What the drivers share -----------------*- C++ -*-===//
//
// Set-up that both drivers run before handing over to MLIR's main function:
// a `--help` that lists the drivers' options rather than those of every LLVM
// back end, and a short error instead of a crash report when memory runs out.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_DRIVERSUPPORT_H
#define VARN_TOOLS_DRIVERSUPPORT_H

namespace varn {
namespace driver {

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

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_DRIVERSUPPORT_H
