//===- Compression.cpp - Decompress and compress in memory ----------------===//
//
// Where the data records its decompressed size, and the size is within the
// bound and the format's largest expansion of the data, one pass fills a
// buffer of that size. Where it records none, or a wrong one (several gzip
// members, corrupt or hostile data), two passes follow: the first checks the
// data whole and counts its bytes without keeping them, the second writes
// them into a buffer of exactly that size. xz's indexes record the size of
// every stream: data whose indexes record more than the bound is refused
// before it is decompressed, and the decoder checks the indexes against the
// data they describe.
//
//===----------------------------------------------------------------------===//

#include "aiger/Compression.h"

#include "llvm/ADT/Twine.h"

using namespace llvm;
using namespace varn::aiger;
using namespace varn::aiger::detail;

static const CompressionFormat &getFormat(Compression compression) {
  return compression == Compression::Gzip ? gzipFormat : xzFormat;
}

std::optional<Compression> varn::aiger::detectCompression(StringRef data) {
  for (Compression compression : {Compression::Gzip, Compression::Xz})
    if (data.starts_with(getFormat(compression).magic))
      return compression;
  return std::nullopt;
}

StringRef varn::aiger::getCompressionSuffix(Compression compression) {
  return getFormat(compression).suffix;
}

Error varn::aiger::detail::makeError(const Twine &message) {
  return createStringError(inconvertibleErrorCode(), message);
}

/// A buffer of the `size` bytes that `format` decodes `data` to, or null
/// when they are not that many or there is no memory for them.
static std::unique_ptr<MemoryBuffer> decodeInto(const CompressionFormat &format,
                                                StringRef data, StringRef name,
                                                uint64_t size) {
  std::unique_ptr<WritableMemoryBuffer> buffer =
      WritableMemoryBuffer::getNewUninitMemBuffer(size, name);
  if (!buffer)
    return nullptr;
  Expected<uint64_t> written =
      format.decode(data, buffer->getBufferStart(), size);
  if (!written || *written != size) {
    consumeError(written.takeError());
    return nullptr;
  }
  return buffer;
}

Expected<std::unique_ptr<MemoryBuffer>>
varn::aiger::decompress(Compression compression, StringRef data, StringRef name,
                        uint64_t maxSize) {
  const CompressionFormat &format = getFormat(compression);
  auto tooLarge = [&](const Twine &size) {
    return makeError(format.name + " stream decompresses to " + size +
                     "more than the supported " + Twine(maxSize) + " bytes");
  };
  if (std::optional<uint64_t> recorded = format.recordedSize(data)) {
    if (*recorded > maxSize && format.recordsWholeSize)
      return tooLarge(Twine(*recorded) + " bytes, ");
    if (*recorded <= maxSize &&
        *recorded <= format.maxExpansion * uint64_t(data.size()))
      if (std::unique_ptr<MemoryBuffer> buffer =
              decodeInto(format, data, name, *recorded))
        return buffer;
  }

  Expected<uint64_t> size = format.decode(data, nullptr, maxSize);
  if (!size)
    return size.takeError();
  if (*size > maxSize)
    return tooLarge("");
  if (std::unique_ptr<MemoryBuffer> buffer =
          decodeInto(format, data, name, *size))
    return buffer;
  return makeError("out of memory");
}

void varn::aiger::writeCompressed(Compression compression,
                                  function_ref<void(raw_ostream &)> write,
                                  raw_ostream &os) {
  std::unique_ptr<CompressingStream> stream =
      getFormat(compression).createStream(os);
  write(*stream);
  stream->finish();
}
