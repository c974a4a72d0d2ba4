//===- Gzip.h - Gzip streams in memory and on output ------------*- C++ -*-===//
//
// Turns a gzip-compressed file, held in memory, into a buffer of its
// decompressed bytes, with a bound on their number; and writes gzip.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_GZIP_H
#define VARN_AIGER_GZIP_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/MemoryBuffer.h"

#include <cstdint>
#include <memory>

namespace varn {
namespace aiger {

/// Whether `data` starts with the two bytes of a gzip stream, 0x1F 0x8B.
inline bool isGzip(llvm::StringRef data) {
  return data.starts_with("\x1f\x8b");
}

/// Decompresses the gzip stream `data`, and the members that follow it as
/// `gzip -d` does, into a new buffer named `name`. Fails with a message when
/// the stream is corrupt, when it ends early, or when it holds more than
/// `maxSize` bytes. No buffer it allocates, even for a stream that fails,
/// is larger than `maxSize` or than deflate's largest expansion of `data`.
llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>>
decompressGzip(llvm::StringRef data, llvm::StringRef name, uint64_t maxSize);

/// Calls `write` with a stream whose bytes go to `os` compressed, as one
/// gzip member that `gzip -d` and `decompressGzip` read back.
void writeGzip(llvm::function_ref<void(llvm::raw_ostream &)> write,
               llvm::raw_ostream &os);

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_GZIP_H
