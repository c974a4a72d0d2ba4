//===- OutputFile.h - Outputs that replace their file only on success -----===//
//
// The drivers' `-o`: a failed run leaves the named file as it was, a write
// error is one line on stderr, and devices and pipes are written in place;
// and the order in which a driver opens its output and its input.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_OUTPUTFILE_H
#define VARN_TOOLS_OUTPUTFILE_H

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Alignment.h"
#include "llvm/Support/LogicalResult.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>
#include <optional>
#include <string>

namespace varn {
namespace driver {

/// One output of a driver, named by `-o`.
///
/// - "-" is the standard output; /dev/stdout, /dev/stderr, /dev/fd/N and
///   /proc/self/fd/N are the descriptors they name, written as they are.
/// - A regular file, or a name that does not exist yet, is written to a new
///   temporary file in the same directory (following a symbolic link to its
///   target), which `keep` renames over the target, with an existing file's
///   mode and owner. Until then the target is untouched; a run that fails,
///   is interrupted or runs out of memory leaves no temporary behind.
/// - Anything else that exists (a character device such as /dev/null, a
///   FIFO, a socket) is opened and written in place, never replaced.
///
/// Errors are reported as one line, "<tool>: error: cannot write 'NAME':
/// REASON", on stderr.
class OutputFile {
public:
  /// Opens the output `name`. On failure, reports the error and returns
  /// null. `toolName` must outlive the object.
  static std::unique_ptr<OutputFile> open(llvm::StringRef toolName,
                                          llvm::StringRef name);
  /// Discards everything written unless `keep` has succeeded.
  ~OutputFile();

  llvm::raw_ostream &os() { return *stream; }

  /// Whether the output is a terminal, where only text belongs.
  bool isTerminal() const { return stream->is_displayed(); }

  /// Whether a run that does not `keep` the output leaves nothing of what
  /// it wrote: true for a file written to a temporary, false for an output
  /// written in place.
  bool discardsUnkept() const { return !temporary.empty(); }

  /// Writes out what is buffered and, for a temporary file, renames it over
  /// the target. Reports a write error and fails, leaving the target as it
  /// was.
  llvm::LogicalResult keep();

private:
  OutputFile(llvm::StringRef toolName, llvm::StringRef name)
      : toolName(toolName), name(name) {}
  /// Reports `error` about the output and discards it.
  llvm::LogicalResult fail(std::error_code error);
  /// Writes out what is buffered; closes the file written, once, unless
  /// it is a descriptor the process already had.
  void flush();
  void discard();

  llvm::StringRef toolName;
  std::string name;
  /// The stream written to: `ownedStream`, or the standard output.
  llvm::raw_fd_ostream *stream = nullptr;
  std::unique_ptr<llvm::raw_fd_ostream> ownedStream;
  /// The file that `keep` replaces, and the temporary holding its new
  /// contents; both empty when the output is written in place.
  llvm::SmallString<128> target, temporary;
  /// The mode and owner of the file replaced, when it existed.
  std::optional<unsigned> mode;
  unsigned owner = 0, group = 0;
  /// Whether `flush` closes the file: not for a descriptor the process
  /// already had.
  bool closesFile = true;
  bool closed = false, done = false;
};

/// The drivers' rule for binary output on a terminal: MLIR bytecode is never
/// written to one. Reports "<tool>: error: MLIR bytecode is not written to a
/// terminal; name a file with -o" and fails when `output` is a terminal.
/// (AIGER, which has an ASCII variant, is written to a terminal as ASCII
/// unless a flag asks for binary.)
llvm::LogicalResult refuseBytecodeOnTerminal(llvm::StringRef toolName,
                                             const OutputFile &output);

/// Opens the output `outputName`, then reads the input `inputName` (with
/// `alignment`, when the reader asks for one), so that an output that cannot
/// be written fails before a large input is read. Reports what fails and
/// returns failure; `output` and `input` are set on success.
llvm::LogicalResult
openOutputAndInput(llvm::StringRef toolName, llvm::StringRef outputName,
                   llvm::StringRef inputName, std::optional<llvm::Align> alignment,
                   std::unique_ptr<OutputFile> &output,
                   std::unique_ptr<llvm::MemoryBuffer> &input);

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_OUTPUTFILE_H
