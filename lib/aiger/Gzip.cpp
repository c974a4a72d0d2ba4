//===- Gzip.cpp - The gzip format, through zlib ---------------------------===//
//
// A gzip file is one member or several, each a deflate stream between a
// header and a trailer; the last member's trailer records its size modulo
// 2^32, which sizes the buffer of a file of one member.
//
//===----------------------------------------------------------------------===//

#include "aiger/Compression.h"

#include "llvm/ADT/ScopeExit.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/ErrorHandling.h"

#include <algorithm>
#include <zlib.h>

using namespace llvm;
using namespace varn::aiger::detail;

/// zlib counts bytes in 32 bits: longer input and output go in pieces.
constexpr uint64_t maxPiece = uint64_t(1) << 30;

/// The last member's size modulo 2^32, in its last four bytes, little end
/// first.
static std::optional<uint64_t> recordedSize(StringRef data) {
  if (data.size() < 4)
    return std::nullopt;
  const uint8_t *trailer = data.bytes_end() - 4;
  return trailer[0] | trailer[1] << 8 | trailer[2] << 16 |
         uint64_t(trailer[3]) << 24;
}

/// Inflates every member of `data` in turn.
static Expected<uint64_t> decode(StringRef data, char *output, uint64_t limit) {
  z_stream stream = {};
  // 16 + the largest window: a gzip header and trailer around the data.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return makeError("out of memory");
  scope_exit end([&] { inflateEnd(&stream); });

  SmallVector<char, 0> scratch(output ? 0 : 1 << 16);
  const char *next = data.begin();
  uint64_t size = 0;
  while (true) {
    if (stream.avail_in == 0) {
      uint64_t piece = std::min<uint64_t>(data.end() - next, maxPiece);
      stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(next));
      stream.avail_in = piece;
      next += piece;
    }
    // One byte beyond the limit is room enough to see it exceeded.
    uint64_t room = std::min(limit - size + (output ? 0 : 1), maxPiece);
    char *dest = output ? output + size : scratch.data();
    if (!output)
      room = std::min<uint64_t>(room, scratch.size());
    stream.next_out = reinterpret_cast<Bytef *>(dest);
    stream.avail_out = room;
    int status = inflate(&stream, Z_NO_FLUSH);
    size += room - stream.avail_out;
    if (size > limit)
      return size;
    bool inputLeft = stream.avail_in != 0 || next != data.end();
    if (status == Z_STREAM_END) {
      if (!inputLeft)
        return size;
      // Another member follows.
      if (inflateReset(&stream) != Z_OK)
        return makeError("out of memory");
      continue;
    }
    if (status == Z_OK)
      continue;
    if (status == Z_BUF_ERROR && !inputLeft)
      return makeError("gzip stream ends early");
    if (status == Z_MEM_ERROR)
      return makeError("out of memory");
    return makeError(Twine("corrupt gzip stream: ") +
                     (stream.msg ? stream.msg : "inflate failed"));
  }
}

namespace {

/// A stream that deflates what it is given into one gzip member.
class GzipStream : public CompressingStream {
public:
  explicit GzipStream(raw_ostream &os) : CompressingStream(os) {
    // 16 + the largest window: a gzip header and trailer around the data.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS,
                     8, Z_DEFAULT_STRATEGY) != Z_OK)
      report_bad_alloc_error("cannot start a gzip stream");
  }
  ~GzipStream() override { deflateEnd(&stream); }

private:
  void compress(StringRef data, bool finish) override {
    do {
      size_t piece = std::min<size_t>(data.size(), maxPiece);
      deflatePiece(data.take_front(piece),
                   finish && piece == data.size() ? Z_FINISH : Z_NO_FLUSH);
      data = data.drop_front(piece);
    } while (!data.empty());
  }

  /// Deflates `data`, which zlib's 32-bit counts can hold, and writes what
  /// comes out.
  void deflatePiece(StringRef data, int flush) {
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = data.size();
    char out[1 << 14];
    int status;
    do {
      stream.next_out = reinterpret_cast<Bytef *>(out);
      stream.avail_out = sizeof(out);
      status = deflate(&stream, flush);
      os.write(out, sizeof(out) - stream.avail_out);
    } while (stream.avail_out == 0 ||
             (flush == Z_FINISH && status != Z_STREAM_END));
  }

  z_stream stream = {};
};

} // namespace

const CompressionFormat varn::aiger::detail::gzipFormat = {
    "gzip",
    ".gz",
    "\x1f\x8b",
    // deflate's largest expansion.
    /*maxExpansion=*/1032,
    /*recordsWholeSize=*/false,
    recordedSize,
    decode,
    [](raw_ostream &os) -> std::unique_ptr<CompressingStream> {
      return std::make_unique<GzipStream>(os);
    },
};
