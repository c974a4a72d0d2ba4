//===- OutputFile.cpp - Outputs that replace their file only on success ---===//

#include "OutputFile.h"

#include "llvm/Support/Errc.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Signals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

/// The line that Ctrl-C prints: that of the output open, if any.
static std::atomic<const std::string *> interruptMessage{nullptr};

/// Ctrl-C: says what became of the output, removes the temporaries (as
/// LLVM's own handler does) and ends the process by the signal. It only
/// makes system calls: the signal may come at any point.
static void onInterrupt(int) {
  if (const std::string *message = interruptMessage.load()) {
    StringRef text = *message;
    while (!text.empty()) {
      ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
      if (written <= 0)
        break;
      text = text.drop_front(written);
    }
  }
  sys::RunInterruptHandlers();
  ::signal(SIGINT, SIG_DFL);
  ::raise(SIGINT);
}

/// Installs `onInterrupt` for SIGINT, once, over LLVM's handler of the
/// interrupt signals, which is registered first so that it does not take
/// SIGINT back later.
static void installInterruptHandler() {
  static bool installed = [] {
    sys::SetInterruptFunction(nullptr);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGINT, &action, nullptr) == 0;
  }();
  (void)installed;
}

void OutputFile::setInterruptMessage(StringRef what) {
  // The handler may be reading the current line: the new one is written
  // beside it and then put in its place.
  std::string &next = interruptMessages[&interruptMessages[0] ==
                                        ::interruptMessage.load()];
  next = (toolName + ": interrupted: " + what + "\n").str();
  ::interruptMessage.store(&next);
}

/// The file that `name` names after following symbolic links, also when
/// the last link points at a name that does not exist yet.
static std::error_code resolveLinks(StringRef name,
                                    SmallVectorImpl<char> &result) {
  SmallString<128> path(name);
  for (unsigned hops = 0; hops < 40; ++hops) {
    char buffer[PATH_MAX];
    ssize_t size = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (size < 0) {
      // Not a link (EINVAL), or a name that does not exist (ENOENT).
      if (errno != EINVAL && errno != ENOENT)
        return std::error_code(errno, std::generic_category());
      result.assign(path.begin(), path.end());
      return {};
    }
    StringRef link(buffer, size);
    if (sys::path::is_absolute(link)) {
      path = link;
    } else {
      SmallString<128> next = sys::path::parent_path(path);
      sys::path::append(next, link);
      path = next;
    }
  }
  return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

std::unique_ptr<OutputFile> OutputFile::open(StringRef toolName,
                                             StringRef name,
                                             Temporary temporaryKind) {
  std::unique_ptr<OutputFile> file(new OutputFile(toolName, name));
  installInterruptHandler();
  std::optional<int> descriptor =
      name == "-" ? std::optional<int>(1) : getDescriptor(name);
  if (descriptor) {
    file->setInterruptMessage(
        name == "-" ? std::string("the standard output is incomplete")
                    : ("the output to '" + name + "' is incomplete").str());
    if (descriptor == 1) {
      file->stream = &outs();
    } else {
      file->ownedStream = std::make_unique<raw_fd_ostream>(
          *descriptor, /*shouldClose=*/false);
      file->stream = file->ownedStream.get();
    }
    file->closesFile = false;
    return file;
  }

  sys::fs::file_status status;
  std::error_code error = sys::fs::status(name, status);
  if (error == errc::no_such_file_or_directory) {
    // A name to create; a symbolic link to nothing yet creates its target.
    error = resolveLinks(name, file->target);
  } else if (!error && sys::fs::is_directory(status)) {
    error = std::make_error_code(std::errc::is_a_directory);
  } else if (!error && !sys::fs::is_regular_file(status)) {
    // A device, FIFO or socket: written where it is.
    int fd;
    if (!(error = sys::fs::openFileForWrite(name, fd,
                                            sys::fs::CD_OpenExisting))) {
      file->setInterruptMessage(
          ("the output to '" + name + "' is incomplete").str());
      file->ownedStream = std::make_unique<raw_fd_ostream>(fd, true);
      file->stream = file->ownedStream.get();
      return file;
    }
  } else if (!error) {
    // An existing file: its link resolved, kept only when it may be written.
    file->mode = status.permissions();
    file->owner = status.getUser();
    file->group = status.getGroup();
    file->replacedID = status.getUniqueID();
    if (!(error = sys::fs::real_path(name, file->target)))
      error = sys::fs::access(file->target, sys::fs::AccessMode::Write);
  }
  if (!error)
    error = file->createTemporary(temporaryKind);
  if (error) {
    (void)file->fail(error);
    return nullptr;
  }
  file->setInterruptMessage(
      file->mode ? ("'" + name + "' kept as it was, nothing written").str()
                 : ("nothing written to '" + name + "'").str());
  // A file's block size (4 KiB) would make a printed module of tens of
  // megabytes thousands of system calls.
  file->ownedStream->SetBufferSize(kFileBufferSize);
  file->stream = file->ownedStream.get();
  if (file->mode) {
    // Only root may give a file away; others keep their own ownership.
    int fd = file->temporaryFD;
    (void)sys::fs::changeFileOwnership(fd, file->owner, file->group);
    if ((error = sys::fs::setPermissions(
             fd, static_cast<sys::fs::perms>(*file->mode)))) {
      (void)file->fail(error);
      return nullptr;
    }
  }
  return file;
}

/// The name under which a process reaches its descriptor `fd`.
static SmallString<32> getDescriptorPath(int fd) {
  return SmallString<32>(("/proc/self/fd/" + Twine(fd)).str());
}

/// Whether `error` says that a folder's file system has no unnamed files
/// (EISDIR: a kernel without them; EOPNOTSUPP: a file system without them).
static bool lacksUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR;
}

std::error_code OutputFile::createTemporary(Temporary kind) {
  // The temporary of a file that exists is its owner's alone until it takes
  // the file's mode: no one who may not read the file can open it in
  // between and read what is written later.
  unsigned temporaryMode =
      mode ? sys::fs::owner_read | sys::fs::owner_write
           : sys::fs::all_read | sys::fs::all_write;
  SmallString<128> folder = sys::path::parent_path(target);
  if (folder.empty())
    folder = ".";
  if (kind == Temporary::Unnamed) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                    temporaryMode);
    if (fd < 0 && !lacksUnnamedFiles(errno))
      return std::error_code(errno, std::generic_category());
    // It is linked through /proc at the end; without /proc, a named one.
    if (fd >= 0 && ::access(getDescriptorPath(fd).c_str(), F_OK) != 0) {
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0) {
      unnamed = true;
      temporaryFD = fd;
      ownedStream = std::make_unique<raw_fd_ostream>(fd, true);
      return {};
    }
  }
  SmallString<128> model = folder;
  sys::path::append(model,
                    "." + sys::path::filename(target) + "-%%%%%%%%.tmp");
  int fd;
  if (std::error_code error = sys::fs::createUniqueFile(
          model, fd, temporary, sys::fs::OF_None, temporaryMode)) {
    temporary.clear();
    return error;
  }
  sys::RemoveFileOnSignal(temporary);
  temporaryFD = fd;
  ownedStream = std::make_unique<raw_fd_ostream>(fd, true);
  return {};
}

std::error_code OutputFile::linkTemporary() {
  SmallString<128> model = sys::path::parent_path(target);
  sys::path::append(model,
                    "." + sys::path::filename(target) + "-%%%%%%%%.tmp");
  SmallString<32> source = getDescriptorPath(temporaryFD);
  // A fresh name: linkat refuses one that exists.
  for (unsigned attempt = 0;; ++attempt) {
    SmallString<128> fresh;
    sys::fs::createUniquePath(model, fresh, /*MakeAbsolute=*/false);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, fresh.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
      temporary = fresh;
      sys::RemoveFileOnSignal(temporary);
      return {};
    }
    if (errno != EEXIST || attempt == 100)
      return std::error_code(errno, std::generic_category());
  }
}

OutputFile::~OutputFile() {
  if (!done && stream)
    discard();
  const std::string *current = ::interruptMessage.load();
  if (current == &interruptMessages[0] || current == &interruptMessages[1])
    ::interruptMessage.store(nullptr);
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
  // An unnamed temporary goes as it is closed.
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
  // An unnamed temporary is given its name while it is still open: closing
  // it would remove it.
  if (unnamed && !closed) {
    stream->flush();
    if (stream->has_error())
      return fail(stream->error());
    if (std::error_code error = linkTemporary())
      return fail(error);
  }
  flush();
  if (stream->has_error())
    return fail(stream->error());
  if (!temporary.empty()) {
    if (std::error_code error = sys::fs::rename(temporary, target))
      return fail(error);
    sys::DontRemoveFileOnSignal(temporary);
    setInterruptMessage("'" + name + "' written");
  }
  done = true;
  return success();
}
