//===- Limits.h - What the importer accepts beyond the format ---*- C++ -*-===//
//
// Bounds that the importer puts on what a file may announce. The fuzzer
// shares them, to know which inputs the importer rejects at once.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_LIMITS_H
#define VARN_AIGER_LIMITS_H

#include <cstdint>

namespace varn {
namespace aiger {

/// Binary inputs occupy no bytes, so nothing in a binary file bounds their
/// number. The limit is four times the largest circuits in use (about a
/// million inputs), and keeps what a header of a few bytes can make the
/// import build near a gigabyte.
constexpr unsigned maxBinaryInputs = 1u << 22;

/// A gzip- or xz-compressed file decompresses to at most this many bytes. The ASCII
/// text of the largest circuits in use (10^7 gates) takes about 250 MB, the
/// binary form about 40 MB; the bound leaves room for four times the former,
/// and keeps what a stream of a megabyte can make the import hold near a
/// gigabyte (deflate expands up to about 1000 times, xz's LZMA2 up to about
/// 7000 times).
constexpr uint64_t maxDecompressedSize = uint64_t(1) << 30;

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_LIMITS_H
