//===- Compression.h - Compressed files in memory and on output -*- C++ -*-===//
//
// The compressed formats the import reads and the export writes, gzip and
// xz: each is told by its first bytes, decompressed in memory into a buffer
// of a bounded size, and written through a stream. What the formats share is
// in Compression.cpp; Gzip.cpp and Xz.cpp hold one format each.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_COMPRESSION_H
#define VARN_AIGER_COMPRESSION_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace varn {
namespace aiger {

/// A compressed format.
enum class Compression { Gzip, Xz };

/// The format whose magic bytes `data` starts with: 1F 8B for gzip,
/// FD 37 7A 58 5A 00 for xz; none for anything else.
std::optional<Compression> detectCompression(llvm::StringRef data);

/// The suffix of a file name in the format: ".gz", ".xz".
llvm::StringRef getCompressionSuffix(Compression compression);

/// Decompresses `data`, every gzip member or xz stream (with xz's stream
/// padding) in turn as `gzip -d` and `xz -d` do, into a new buffer named
/// `name`. Fails with a message when the data is corrupt, when it ends
/// early, or when it holds more than `maxSize` bytes; xz data whose indexes
/// record more than that fails before any of it is decompressed. No buffer
/// it allocates, even for data that fails, is larger than `maxSize`, nor
/// than the format's largest expansion of `data`.
llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>>
decompress(Compression compression, llvm::StringRef data, llvm::StringRef name,
           uint64_t maxSize);

/// Calls `write` with a stream whose bytes go to `os` compressed, as one
/// gzip member or one xz stream, which `gzip -d` or `xz -d` and
/// `decompress` read back.
void writeCompressed(Compression compression,
                     llvm::function_ref<void(llvm::raw_ostream &)> write,
                     llvm::raw_ostream &os);

namespace detail {

/// A stream that compresses what it is given onto another stream.
class CompressingStream : public llvm::raw_ostream {
public:
  explicit CompressingStream(llvm::raw_ostream &os) : os(os) {}

  /// Writes what is buffered and what ends the compressed data.
  void finish() {
    flush();
    compress({}, /*finish=*/true);
  }

protected:
  /// Compresses `data` and, when `finish`, ends the compressed data;
  /// writes what comes out to `os`.
  virtual void compress(llvm::StringRef data, bool finish) = 0;

  llvm::raw_ostream &os;

private:
  void write_impl(const char *data, size_t size) override {
    written += size;
    compress(llvm::StringRef(data, size), /*finish=*/false);
  }
  uint64_t current_pos() const override { return written; }

  uint64_t written = 0;
};

/// What one format gives the shared code.
struct CompressionFormat {
  llvm::StringLiteral name;
  llvm::StringLiteral suffix;
  llvm::StringRef magic;
  /// No compressor makes the format expand data more than this many times:
  /// a recorded size beyond it is not trusted to size a buffer.
  uint64_t maxExpansion;
  /// Whether `recordedSize` counts every decompressed byte, as xz's indexes
  /// do, so that a size beyond the bound refuses the data at once; gzip's
  /// last member records only its own size modulo 2^32, a guess.
  bool recordsWholeSize;
  /// The decompressed size that `data` records, if it records one.
  std::optional<uint64_t> (*recordedSize)(llvm::StringRef data);
  /// Decompresses all of `data` into `output`, which has room for `limit`
  /// bytes, or, with a null `output`, only counts the bytes. Returns their
  /// number, or a number beyond `limit` once there are more.
  llvm::Expected<uint64_t> (*decode)(llvm::StringRef data, char *output,
                                     uint64_t limit);
  /// A stream that compresses onto `os`.
  std::unique_ptr<CompressingStream> (*createStream)(llvm::raw_ostream &os);
};

extern const CompressionFormat gzipFormat;
extern const CompressionFormat xzFormat;

/// An error that says `message`.
llvm::Error makeError(const llvm::Twine &message);

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_COMPRESSION_H
