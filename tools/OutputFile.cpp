//===- OutputFile.cpp - Outputs that replace their file only on success ---===//

#include "OutputFile.h"

#include "mlir/Support/FileUtilities.h"
#include "llvm/Support/Errc.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Signals.h"

using namespace llvm;
using namespace varn::driver;

/// The buffer of a file written through a temporary.
static constexpr size_t kFileBufferSize = 1 << 20;

/// The open descriptor that `name` stands for, as the shell's redirections
/// read these names: /dev/stdout, /dev/stderr, /dev/fd/N and
/// /proc/self/fd/N. Opened anew, they would reach a file whose own
/// descriptor appends (or is shared with other writers) as a new, separate
/// one, and a temporary renamed over it would replace the file.
static std::optional<int> getDescriptor(StringRef name) {
  if (name == "/dev/stdout")
    return 1;
  if (name == "/dev/stderr")
    return 2;
  unsigned fd;
  if ((name.consume_front("/dev/fd/") ||
       name.consume_front("/proc/self/fd/")) &&
      !name.getAsInteger(10, fd))
    return fd;
  return std::nullopt;
}

std::unique_ptr<OutputFile> OutputFile::open(StringRef toolName,
                                             StringRef name) {
  std::unique_ptr<OutputFile> file(new OutputFile(toolName, name));
  std::optional<int> descriptor =
      name == "-" ? std::optional<int>(1) : getDescriptor(name);
  if (descriptor == 1) {
    file->stream = &outs();
    file->closesFile = false;
    return file;
  }
  if (descriptor) {
    file->ownedStream =
        std::make_unique<raw_fd_ostream>(*descriptor, /*shouldClose=*/false);
    file->stream = file->ownedStream.get();
    file->closesFile = false;
    return file;
  }

  sys::fs::file_status status;
  std::error_code error = sys::fs::status(name, status);
  if (error == errc::no_such_file_or_directory) {
    // A symbolic link to nothing would be replaced, not followed.
    bool isLink = false;
    if (!sys::fs::is_symlink_file(name, isLink) && isLink)
      error = std::make_error_code(std::errc::no_such_file_or_directory);
    else
      error = {};
  } else if (!error && sys::fs::is_directory(status)) {
    error = std::make_error_code(std::errc::is_a_directory);
  } else if (!error && !sys::fs::is_regular_file(status)) {
    // A device, FIFO or socket: written where it is.
    int fd;
    if (!(error = sys::fs::openFileForWrite(name, fd,
                                            sys::fs::CD_OpenExisting))) {
      file->ownedStream = std::make_unique<raw_fd_ostream>(fd, true);
      file->stream = file->ownedStream.get();
      return file;
    }
  } else if (!error) {
    // An existing file: its link resolved, kept only when it may be written.
    file->mode = status.permissions();
    file->owner = status.getUser();
    file->group = status.getGroup();
    if (!(error = sys::fs::real_path(name, file->target)))
      error = sys::fs::access(file->target, sys::fs::AccessMode::Write);
  }
  if (error) {
    (void)file->fail(error);
    return nullptr;
  }
  if (file->target.empty())
    file->target = name;

  SmallString<128> model = sys::path::parent_path(file->target);
  sys::path::append(model, "." + sys::path::filename(file->target) +
                               "-%%%%%%%%.tmp");
  // The temporary of a file that exists is its owner's alone until it takes
  // the file's mode below: no one who may not read the file can open it in
  // between and read what is written later.
  unsigned temporaryMode =
      file->mode ? sys::fs::owner_read | sys::fs::owner_write
                 : sys::fs::all_read | sys::fs::all_write;
  int fd;
  if ((error = sys::fs::createUniqueFile(model, fd, file->temporary,
                                         sys::fs::OF_None, temporaryMode))) {
    file->temporary.clear();
    (void)file->fail(error);
    return nullptr;
  }
  sys::RemoveFileOnSignal(file->temporary);
  file->ownedStream = std::make_unique<raw_fd_ostream>(fd, true);
  // A file's block size (4 KiB) would make a printed module of tens of
  // megabytes thousands of system calls.
  file->ownedStream->SetBufferSize(kFileBufferSize);
  file->stream = file->ownedStream.get();
  if (file->mode) {
    // Only root may give a file away; others keep their own ownership.
    (void)sys::fs::changeFileOwnership(fd, file->owner, file->group);
    if ((error = sys::fs::setPermissions(
             fd, static_cast<sys::fs::perms>(*file->mode)))) {
      (void)file->fail(error);
      return nullptr;
    }
  }
  return file;
}

OutputFile::~OutputFile() {
  if (!done && stream)
    discard();
}

void OutputFile::flush() {
  if (!closesFile)
    stream->flush();
  else if (!closed)
    ownedStream->close();
  closed = true;
}

void OutputFile::discard() {
  done = true;
  flush();
  // A stream destroyed with an error would end the process.
  stream->clear_error();
  if (!temporary.empty()) {
    (void)sys::fs::remove(temporary);
    sys::DontRemoveFileOnSignal(temporary);
  }
}

LogicalResult OutputFile::fail(std::error_code error) {
  errs() << toolName << ": error: cannot write ";
  if (name == "-")
    errs() << "the standard output";
  else
    errs() << "'" << name << "'";
  errs() << ": " << error.message() << "\n";
  if (stream)
    discard();
  return failure();
}

LogicalResult OutputFile::keep() {
  flush();
  if (stream->has_error())
    return fail(stream->error());
  if (!temporary.empty()) {
    if (std::error_code error = sys::fs::rename(temporary, target))
      return fail(error);
    sys::DontRemoveFileOnSignal(temporary);
  }
  done = true;
  return success();
}

LogicalResult varn::driver::refuseBytecodeOnTerminal(StringRef toolName,
                                                     const OutputFile &output) {
  if (!output.isTerminal())
    return success();
  errs() << toolName << ": error: MLIR bytecode is not written to a "
         << "terminal; name a file with -o\n";
  return failure();
}

LogicalResult varn::driver::openOutputAndInput(
    StringRef toolName, StringRef outputName, StringRef inputName,
    std::optional<Align> alignment, std::unique_ptr<OutputFile> &output,
    std::unique_ptr<MemoryBuffer> &input) {
  output = OutputFile::open(toolName, outputName);
  if (!output)
    return failure();
  std::string errorMessage;
  input = alignment ? mlir::openInputFile(inputName, *alignment, &errorMessage)
                    : mlir::openInputFile(inputName, &errorMessage);
  if (!input) {
    errs() << toolName << ": error: " << errorMessage << "\n";
    return failure();
  }
  return success();
}
