//===- Gzip.cpp - Decompress gzip streams in memory -----------------------===//
//
// A stream of one member records its size in its trailer, and one pass of
// zlib's inflate fills a buffer of that size. Where the trailer is wrong (a
// stream of several members, a corrupt or hostile one) two passes follow: the
// first checks the stream whole and counts its bytes without keeping them,
// the second writes them into a buffer of exactly that size. No buffer is
// larger than the bound, nor than deflate's largest expansion of the stream.
//
//===----------------------------------------------------------------------===//

#include "aiger/Gzip.h"

#include "llvm/ADT/ScopeExit.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <zlib.h>

using namespace llvm;

/// zlib counts bytes in 32 bits: longer input and output go in pieces.
constexpr uint64_t maxPiece = uint64_t(1) << 30;

/// Inflates every member of `data` in turn. Writes the bytes to `output`,
/// which has room for `limit` of them, or, with a null `output`, only counts
/// them. Returns their number, or fails once it would exceed `limit`.
static Expected<uint64_t> inflateMembers(StringRef data, char *output,
                                         uint64_t limit) {
  auto fail = [](const Twine &message) {
    return createStringError(inconvertibleErrorCode(), message);
  };
  z_stream stream = {};
  // 16 + the largest window: a gzip header and trailer around the data.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return fail("out of memory");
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
      return fail("gzip stream decompresses to more than the supported " +
                  Twine(limit) + " bytes");
    bool inputLeft = stream.avail_in != 0 || next != data.end();
    if (status == Z_STREAM_END) {
      if (!inputLeft)
        return size;
      // Another member follows.
      if (inflateReset(&stream) != Z_OK)
        return fail("out of memory");
      continue;
    }
    if (status == Z_OK)
      continue;
    if (status == Z_BUF_ERROR && !inputLeft)
      return fail("gzip stream ends early");
    if (status == Z_MEM_ERROR)
      return fail("out of memory");
    return fail(Twine("corrupt gzip stream: ") +
                (stream.msg ? stream.msg : "inflate failed"));
  }
}

Expected<std::unique_ptr<MemoryBuffer>>
varn::aiger::decompressGzip(StringRef data, StringRef name, uint64_t maxSize) {
  // The last member's size modulo 2^32, in its last four bytes, little end
  // first; deflate expands no stream more than 1032 times.
  if (data.size() >= 4) {
    const uint8_t *trailer = data.bytes_end() - 4;
    uint64_t recorded = trailer[0] | trailer[1] << 8 | trailer[2] << 16 |
                        uint64_t(trailer[3]) << 24;
    if (recorded <= maxSize && recorded <= 1032 * uint64_t(data.size())) {
      std::unique_ptr<WritableMemoryBuffer> buffer =
          WritableMemoryBuffer::getNewUninitMemBuffer(recorded, name);
      if (buffer) {
        Expected<uint64_t> size =
            inflateMembers(data, buffer->getBufferStart(), recorded);
        if (size && *size == recorded)
          return std::unique_ptr<MemoryBuffer>(std::move(buffer));
        consumeError(size.takeError());
      }
    }
  }

  Expected<uint64_t> size = inflateMembers(data, nullptr, maxSize);
  if (!size)
    return size.takeError();
  std::unique_ptr<WritableMemoryBuffer> buffer =
      WritableMemoryBuffer::getNewUninitMemBuffer(*size, name);
  if (!buffer)
    return createStringError(inconvertibleErrorCode(), "out of memory");
  Expected<uint64_t> written =
      inflateMembers(data, buffer->getBufferStart(), *size);
  if (!written)
    return written.takeError();
  return std::unique_ptr<MemoryBuffer>(std::move(buffer));
}

namespace {

/// A stream that deflates what it is given into one gzip member on `os`.
class GzipOutputStream : public raw_ostream {
public:
  explicit GzipOutputStream(raw_ostream &os) : os(os) {
    // 16 + the largest window: a gzip header and trailer around the data.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                     16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      report_bad_alloc_error("cannot start a gzip stream");
  }
  ~GzipOutputStream() override { deflateEnd(&stream); }

  /// Writes what is buffered and the member's trailer.
  void finish() {
    flush();
    deflatePiece(nullptr, 0, Z_FINISH);
  }

private:
  void write_impl(const char *data, size_t size) override {
    written += size;
    while (size) {
      size_t piece = std::min<size_t>(size, maxPiece);
      deflatePiece(data, piece, Z_NO_FLUSH);
      data += piece;
      size -= piece;
    }
  }
  uint64_t current_pos() const override { return written; }

  /// Deflates `size` bytes, which zlib's 32-bit counts can hold, and writes
  /// what comes out.
  void deflatePiece(const char *data, size_t size, int flush) {
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = size;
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

  raw_ostream &os;
  z_stream stream = {};
  uint64_t written = 0;
};

} // namespace

void varn::aiger::writeGzip(function_ref<void(raw_ostream &)> write,
                            raw_ostream &os) {
  GzipOutputStream gzip(os);
  write(gzip);
  gzip.finish();
}
