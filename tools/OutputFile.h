//===- OutputFile.h - Outputs that replace their file only on success -----===//
//
// The drivers' `-o`: a failed run leaves the named file as it was, a write
// error is one line on stderr, and devices and pipes are written in place.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_OUTPUTFILE_H
#define VARN_TOOLS_OUTPUTFILE_H

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/FileSystem/UniqueID.h"
#include "llvm/Support/LogicalResult.h"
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
///   temporary file in the same directory (following symbolic links to
///   their target, also one that does not exist yet), which `keep` renames
///   over the target, with an existing file's mode and owner. Until then
///   the target is untouched. The temporary is an unnamed file
///   (`O_TMPFILE`), which `keep` links to a fresh name just before the
///   rename, so that even a killed run leaves nothing behind; where the
///   file system has no unnamed files, it is a named one
///   (".NAME-XXXXXXXX.tmp"), removed by a run that fails, is interrupted or
///   runs out of memory, but not by one that is killed.
/// - Ctrl-C (SIGINT) prints one line saying what became of the output
///   ("<tool>: interrupted: 'NAME' kept as it was, nothing written") and
///   ends the process by the signal.
/// - Anything else that exists (a character device such as /dev/null, a
///   FIFO, a socket) is opened and written in place, never replaced.
///
/// Errors are reported as one line, "<tool>: error: cannot write 'NAME':
/// REASON", on stderr.
class OutputFile {
public:
  /// The kinds of temporary file: `Unnamed` falls back to `Named` where the
  /// file system has no unnamed files; `Named` alone is for tests.
  enum class Temporary { Unnamed, Named };
  /// Opens the output `name`. On failure, reports the error and returns
  /// null. `toolName` must outlive the object.
  static std::unique_ptr<OutputFile>
  open(llvm::StringRef toolName, llvm::StringRef name,
       Temporary temporaryKind = Temporary::Unnamed);
  /// Discards everything written unless `keep` has succeeded.
  ~OutputFile();

  llvm::raw_ostream &os() { return *stream; }

  /// Whether the output is a terminal, where only text belongs.
  bool isTerminal() const { return stream->is_displayed(); }

  /// Whether a run that does not `keep` the output leaves nothing of what
  /// it wrote: true for a file written to a temporary, false for an output
  /// written in place.
  bool discardsUnkept() const { return !target.empty(); }

  /// The name given to `open`.
  llvm::StringRef getName() const { return name; }

  /// The file that `keep` replaces, when one exists.
  std::optional<llvm::sys::fs::UniqueID> getReplacedFileID() const {
    return replacedID;
  }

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
  /// Creates the temporary, unnamed or named, and its stream.
  std::error_code createTemporary(Temporary kind);
  /// Links the unnamed temporary to a fresh name beside the target.
  std::error_code linkTemporary();
  /// Sets the line that Ctrl-C prints.
  void setInterruptMessage(llvm::StringRef what);

  llvm::StringRef toolName;
  std::string name;
  /// The stream written to: `ownedStream`, or the standard output.
  llvm::raw_fd_ostream *stream = nullptr;
  std::unique_ptr<llvm::raw_fd_ostream> ownedStream;
  /// The file that `keep` replaces, and the name of the temporary holding
  /// its new contents (for an unnamed one, once `keep` has linked it); both
  /// empty when the output is written in place.
  llvm::SmallString<128> target, temporary;
  /// The temporary's descriptor, and whether it is an unnamed file.
  int temporaryFD = -1;
  bool unnamed = false;
  /// The mode, owner and identity of the file replaced, when it existed.
  std::optional<unsigned> mode;
  unsigned owner = 0, group = 0;
  std::optional<llvm::sys::fs::UniqueID> replacedID;
  /// The line that Ctrl-C prints while this output is open, and the one
  /// before it.
  std::string interruptMessages[2];
  /// Whether `flush` closes the file: not for a descriptor the process
  /// already had.
  bool closesFile = true;
  bool closed = false, done = false;
};

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_OUTPUTFILE_H
