//===- Limits.h - What the importer accepts beyond the format ---*- C++ -*-===//
//
// Bounds that the importer puts on what a file may announce. The fuzzer
// shares them, to know which inputs the importer rejects at once.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_LIMITS_H
#define VARN_AIGER_LIMITS_H

namespace varn {
namespace aiger {

/// Binary inputs occupy no bytes, so nothing in a binary file bounds their
/// number. The limit is four times the largest circuits in use (about a
/// million inputs), and keeps what a header of a few bytes can make the
/// import build near a gigabyte.
constexpr unsigned maxBinaryInputs = 1u << 22;

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_LIMITS_H
