//===- OutputFileTest.cpp - Outputs through either kind of temporary ------===//

#include "OutputFile.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"

#include "gtest/gtest.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace llvm;
using varn::driver::OutputFile;

namespace {

/// The names in `folder`, sorted.
std::vector<std::string> listing(StringRef folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (sys::fs::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    names.push_back(sys::path::filename(it->path()).str());
  std::sort(names.begin(), names.end());
  return names;
}

std::string contents(StringRef path) {
  auto buffer = MemoryBuffer::getFile(path);
  return buffer ? (*buffer)->getBuffer().str() : "(unreadable)";
}

/// Whether `folder`'s file system makes unnamed files.
bool hasUnnamedFiles(StringRef folder) {
  SmallString<128> name(folder);
  int fd = ::open(name.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

// Both kinds of temporary (the named one is what a file system without
// unnamed files gets): the existing file stays as it was until `keep`, then
// holds the new contents with its old mode; an output not kept leaves the
// file as it was; nothing else remains in the folder. While the output is
// written, only the named temporary shows.
TEST(OutputFile, TemporaryKinds) {
  for (OutputFile::Temporary kind :
       {OutputFile::Temporary::Unnamed, OutputFile::Temporary::Named}) {
    bool named = kind == OutputFile::Temporary::Named;
    SCOPED_TRACE(named ? "named" : "unnamed");
    SmallString<128> folder;
    ASSERT_FALSE(sys::fs::createUniqueDirectory("output-file", folder));
    SmallString<128> path = folder;
    sys::path::append(path, "out");
    {
      std::error_code error;
      raw_fd_ostream old(path, error);
      ASSERT_FALSE(error);
      old << "old";
    }
    ASSERT_FALSE(sys::fs::setPermissions(
        path, sys::fs::owner_read | sys::fs::owner_write |
                  sys::fs::group_read));

    {
      std::unique_ptr<OutputFile> file = OutputFile::open("test", path, kind);
      ASSERT_TRUE(file);
      EXPECT_TRUE(file->discardsUnkept());
      file->os() << "new";
      file->os().flush();
      std::vector<std::string> during = listing(folder);
      if (named || !hasUnnamedFiles(folder)) {
        ASSERT_EQ(during.size(), 2u);
        EXPECT_TRUE(StringRef(during[0]).starts_with(".out-") &&
                    StringRef(during[0]).ends_with(".tmp"))
            << during[0];
      } else {
        EXPECT_EQ(during, std::vector<std::string>{"out"});
      }
      EXPECT_EQ(contents(path), "old");
      EXPECT_TRUE(succeeded(file->keep()));
    }
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(listing(folder), std::vector<std::string>{"out"});
    sys::fs::file_status status;
    ASSERT_FALSE(sys::fs::status(path, status));
    EXPECT_EQ(status.permissions(), sys::fs::owner_read |
                                        sys::fs::owner_write |
                                        sys::fs::group_read);

    {
      std::unique_ptr<OutputFile> file = OutputFile::open("test", path, kind);
      ASSERT_TRUE(file);
      file->os() << "discarded";
    }
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(listing(folder), std::vector<std::string>{"out"});

    ASSERT_FALSE(sys::fs::remove(path));
    ASSERT_FALSE(sys::fs::remove(folder));
  }
}

} // namespace
