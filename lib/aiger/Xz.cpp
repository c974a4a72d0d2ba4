//===- Xz.cpp - The xz format, through liblzma ----------------------------===//
//
// An xz file is one stream or several, each followed by stream padding (a
// multiple of four zero bytes); each stream ends with an index that records
// the decompressed size of each of its blocks. liblzma reads the indexes
// from the end of the file before anything is decompressed, and its decoder
// checks them against the blocks.
//
//===----------------------------------------------------------------------===//

#include "aiger/Compression.h"

#include "llvm/ADT/ScopeExit.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/ErrorHandling.h"

#include <algorithm>
#include <lzma.h>

using namespace llvm;
using namespace varn::aiger::detail;

/// The most memory the decoder may take, its dictionary above all. A
/// dictionary beyond the bound of the decompressed text serves nothing;
/// `xz -9` writes streams whose decoder takes 65 MiB.
constexpr uint64_t maxDecoderMemory = uint64_t(1) << 30;

/// The preset of `xz` when it is given none: its usual trade of size for
/// time.
constexpr uint32_t preset = 6;

/// The decompressed size that the indexes of every stream record together.
static std::optional<uint64_t> recordedSize(StringRef data) {
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_index *index = nullptr;
  if (lzma_file_info_decoder(&stream, &index, maxDecoderMemory, data.size()) !=
      LZMA_OK)
    return std::nullopt;
  scope_exit end([&] {
    lzma_end(&stream);
    lzma_index_end(index, nullptr);
  });
  stream.next_in = data.bytes_begin();
  stream.avail_in = data.size();
  while (true) {
    lzma_ret status = lzma_code(&stream, LZMA_RUN);
    if (status == LZMA_STREAM_END)
      return lzma_index_uncompressed_size(index);
    // Given the whole file, the decoder seeks within it; past the end of
    // the file, the file is cut short.
    if (status == LZMA_SEEK_NEEDED && stream.seek_pos <= data.size()) {
      stream.next_in = data.bytes_begin() + stream.seek_pos;
      stream.avail_in = data.size() - stream.seek_pos;
      continue;
    }
    // The decoder below says what is wrong.
    return std::nullopt;
  }
}

/// What `status`, a failure of liblzma's decoder, means.
static Error decodeError(lzma_ret status, const lzma_stream &stream) {
  switch (status) {
  case LZMA_MEM_ERROR:
    return makeError("out of memory");
  case LZMA_MEMLIMIT_ERROR:
    return makeError("xz stream needs " + Twine(lzma_memusage(&stream)) +
                     " bytes of memory to decompress, more than the "
                     "supported " +
                     Twine(maxDecoderMemory));
  case LZMA_FORMAT_ERROR:
    return makeError("corrupt xz stream: not in the xz format");
  case LZMA_OPTIONS_ERROR:
    return makeError("corrupt xz stream: unsupported options");
  default:
    return makeError("corrupt xz stream: compressed data is corrupt");
  }
}

/// Decodes every stream of `data` in turn.
static Expected<uint64_t> decode(StringRef data, char *output, uint64_t limit) {
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret status =
      lzma_stream_decoder(&stream, maxDecoderMemory, LZMA_CONCATENATED);
  if (status != LZMA_OK)
    return decodeError(status, stream);
  scope_exit end([&] { lzma_end(&stream); });

  SmallVector<uint8_t, 0> scratch(output ? 0 : 1 << 16);
  stream.next_in = data.bytes_begin();
  stream.avail_in = data.size();
  uint64_t size = 0;
  while (true) {
    // One byte beyond the limit is room enough to see it exceeded.
    uint64_t room = output
                        ? limit - size
                        : std::min<uint64_t>(limit - size + 1, scratch.size());
    stream.next_out =
        output ? reinterpret_cast<uint8_t *>(output) + size : scratch.data();
    stream.avail_out = room;
    status = lzma_code(&stream, LZMA_FINISH);
    size += room - stream.avail_out;
    if (size > limit)
      return size;
    if (status == LZMA_OK)
      continue;
    if (status == LZMA_STREAM_END)
      return size;
    if (status != LZMA_BUF_ERROR)
      return decodeError(status, stream);
    // No progress: the output is full, or the input has ended.
    if (stream.avail_out == 0)
      return limit + 1;
    return makeError("xz stream ends early");
  }
}

namespace {

/// A stream that encodes what it is given into one xz stream.
class XzStream : public CompressingStream {
public:
  explicit XzStream(raw_ostream &os) : CompressingStream(os) {
    if (lzma_easy_encoder(&stream, preset, LZMA_CHECK_CRC64) != LZMA_OK)
      report_bad_alloc_error("cannot start an xz stream");
  }
  ~XzStream() override { lzma_end(&stream); }

private:
  void compress(StringRef data, bool finish) override {
    stream.next_in = data.bytes_begin();
    stream.avail_in = data.size();
    uint8_t out[1 << 14];
    lzma_ret status;
    do {
      stream.next_out = out;
      stream.avail_out = sizeof(out);
      status = lzma_code(&stream, finish ? LZMA_FINISH : LZMA_RUN);
      if (status != LZMA_OK && status != LZMA_STREAM_END)
        report_bad_alloc_error("cannot write an xz stream");
      os.write(reinterpret_cast<char *>(out), sizeof(out) - stream.avail_out);
    } while (stream.avail_in != 0 || stream.avail_out == 0 ||
             (finish && status != LZMA_STREAM_END));
  }

  lzma_stream stream = LZMA_STREAM_INIT;
};

} // namespace

const CompressionFormat varn::aiger::detail::xzFormat = {
    "xz",
    ".xz",
    StringRef("\xfd"
              "7zXZ\0",
              6),
    // LZMA2 expands a run of zeros about 7000 times.
    /*maxExpansion=*/1 << 14,
    /*recordsWholeSize=*/true,
    recordedSize,
    decode,
    [](raw_ostream &os) -> std::unique_ptr<CompressingStream> {
      return std::make_unique<XzStream>(os);
    },
};
