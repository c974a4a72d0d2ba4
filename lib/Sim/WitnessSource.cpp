//===- WitnessSource.cpp - Where a witness's text comes from --------------===//
//
// A file read through the checker's own buffer, or text in memory.
//
//===----------------------------------------------------------------------===//

#include "varn/Sim/Witness.h"

#include "llvm/Support/Errno.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace varn::sim;

// Serves a witness's bytes through one read-and-seek interface, backed either by memory or by a
// file descriptor. The factories at the end choose the backing: a path is opened and read on
// demand, while "-" is probed first and drained into memory if it cannot seek. Each source keeps
// its own position, so a read continues where the last read or seek left it.
WitnessSource::~WitnessSource() = default;
TraceObserver::~TraceObserver() = default;

namespace {
/// Text in memory; a standard input that cannot seek is read whole into
/// `owned`.
class BufferSource : public WitnessSource {
public:
  explicit BufferSource(llvm::StringRef text) : text(text) {}
  explicit BufferSource(std::string whole)
      : owned(std::move(whole)), text(owned) {}
  size_t read(char *buffer, size_t size) override {
    // The offset never passes the end, so the subtraction cannot wrap. With 10 bytes and offset 8,
    // a request for 4 copies 2, and the next returns 0.
    size = std::min(size, text.size() - offset);
    std::memcpy(buffer, text.data() + offset, size);
    offset += size;
    return size;
  }
  bool seek(uint64_t to) override {
    if (to > text.size())
      return false;
    offset = to;
    return true;
  }

private:
  // Must stay declared before `text`, which is initialised as a view of it.
  std::string owned;
  llvm::StringRef text;
  size_t offset = 0;
};

class FileSource : public WitnessSource {
public:
  FileSource(int fd, bool owned) : fd(fd), owned(owned) {}
  ~FileSource() override {
    if (owned)
      ::close(fd);
  }
  size_t read(char *buffer, size_t size) override {
    // A return of 0 means end of file or failure; only getError() tells them apart.
    for (;;) {
      ssize_t got = ::read(fd, buffer, size);
      if (got >= 0)
        return size_t(got);
      if (errno != EINTR) {
        error = llvm::sys::StrError(errno);
        return 0;
      }
    }
  }
  bool seek(uint64_t offset) override {
    return ::lseek(fd, off_t(offset), SEEK_SET) == off_t(offset);
  }
  std::string getError() const override { return error; }

private:
  int fd;
  bool owned;
  std::string error;
};
} // namespace

std::unique_ptr<WitnessSource>
varn::sim::witnessFromBuffer(llvm::StringRef text) {
  // The bytes are not copied, so the caller must keep them alive as long as the source.
  return std::make_unique<BufferSource>(text);
}

std::unique_ptr<WitnessSource> varn::sim::openWitnessFile(llvm::StringRef path,
                                                          std::string &error) {
  if (path == "-") {
    // Moving by 0 from the current position changes nothing, but fails on a pipe.
    if (::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0)
      return std::make_unique<FileSource>(STDIN_FILENO, /*owned=*/false);
    std::string text;
    char chunk[1 << 16];
    for (;;) {
      ssize_t got = ::read(STDIN_FILENO, chunk, sizeof(chunk));
      if (got == 0)
        break;
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0) {
        error = llvm::sys::StrError(errno);
        return nullptr;
      }
      text.append(chunk, size_t(got));
    }
    return std::make_unique<BufferSource>(std::move(text));
  }
  std::string name = path.str();
  int fd;
  do
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = llvm::sys::StrError(errno);
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, /*owned=*/true);
}
