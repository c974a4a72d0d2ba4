//===- EncodingEmitter.h - A flat buffer of bytecode bytes ------*- C++ -*-===//
//
// The bytes of one bytecode section, or of one entry of a section, as they
// are built: raw bytes, null-terminated strings and the prefix-encoded
// variable-width integers of the format (the count of the first byte's
// trailing zeros is the count of the bytes that follow it; a first byte of
// zero is followed by the whole 64-bit value).
//
//===----------------------------------------------------------------------===//

#ifndef VARN_LIB_BYTECODE_ENCODINGEMITTER_H
#define VARN_LIB_BYTECODE_ENCODINGEMITTER_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/MathExtras.h"

#include <cstdint>

namespace varn::bytecode {

class EncodingEmitter {
public:
  size_t size() const { return bytes.size(); }
  bool empty() const { return bytes.empty(); }
  void clear() { bytes.clear(); }
  void reserve(size_t capacity) { bytes.reserve(capacity); }
  llvm::ArrayRef<uint8_t> data() const { return bytes; }

  void emitByte(uint8_t byte) { bytes.push_back(byte); }

  void emitBytes(llvm::ArrayRef<uint8_t> data) {
    bytes.append(data.begin(), data.end());
  }

  /// Emits `str` and its terminating null.
  void emitNulTerminatedString(llvm::StringRef str) {
    bytes.append(str.begin(), str.end());
    bytes.push_back(0);
  }

  void emitVarInt(uint64_t value) {
    // Seven bits a byte; the common one-byte case first.
    if (value < (1u << 7)) {
      bytes.push_back(static_cast<uint8_t>((value << 1) | 1));
      return;
    }
    unsigned numBytes = (llvm::Log2_64(value) / 7) + 1;
    if (numBytes > 8) {
      bytes.push_back(0);
      emitLittleEndian(value, 8);
      return;
    }
    emitLittleEndian((value << numBytes) | (uint64_t(1) << (numBytes - 1)),
                     numBytes);
  }

  /// Zigzag-encodes `value`, so that small negative values stay short.
  void emitSignedVarInt(int64_t value) {
    emitVarInt((static_cast<uint64_t>(value) << 1) ^
               static_cast<uint64_t>(value >> 63));
  }

  void emitVarIntWithFlag(uint64_t value, bool flag) {
    emitVarInt((value << 1) | (flag ? 1 : 0));
  }

private:
  void emitLittleEndian(uint64_t value, unsigned numBytes) {
    uint8_t word[8];
    for (unsigned i = 0; i != 8; ++i)
      word[i] = static_cast<uint8_t>(value >> (8 * i));
    bytes.append(word, word + numBytes);
  }

  llvm::SmallVector<uint8_t, 0> bytes;
};

} // namespace varn::bytecode

#endif // VARN_LIB_BYTECODE_ENCODINGEMITTER_H
