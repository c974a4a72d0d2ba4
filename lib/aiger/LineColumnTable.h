//===- LineColumnTable.h - Line and column of buffer positions --*- C++ -*-===//
//
// Maps a position of a buffer to the line and column that
// `llvm::SourceMgr::getLineAndColumn` reports for it: the line is one more
// than the number of '\n' before the position, and the column counts from
// just after the last '\n' or '\r' before it. The source manager finds the
// column by scanning back to the previous line break on every call, which
// is quadratic over the long "lines" of a binary AIGER gate run; this table
// records every break once and answers in logarithmic time, and in constant
// time for positions asked in increasing order.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_LINECOLUMNTABLE_H
#define VARN_AIGER_LINECOLUMNTABLE_H

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace varn {
namespace aiger {

class LineColumnTable {
public:
  /// Buffers up to this size are supported; offsets are stored in 32 bits.
  static constexpr uint64_t maxBufferSize = UINT32_MAX;

  explicit LineColumnTable(llvm::StringRef buffer) : buffer(buffer) {
    collect('\n', newlines);
    collect('\r', returns);
  }

  /// The 1-based line and column of `ptr`, which lies in the buffer or at
  /// its end.
  std::pair<unsigned, unsigned> getLineAndColumn(const char *ptr) {
    uint32_t offset = ptr - buffer.data();
    size_t line = countBefore(newlines, offset, newlineHint);
    int64_t lastBreak = line ? int64_t(newlines[line - 1]) : -1;
    if (size_t crs = countBefore(returns, offset, returnHint))
      lastBreak = std::max<int64_t>(lastBreak, returns[crs - 1]);
    return {unsigned(line + 1), unsigned(offset - lastBreak)};
  }

private:
  void collect(char c, std::vector<uint32_t> &offsets) {
    const char *begin = buffer.data(), *end = begin + buffer.size();
    for (const char *p = begin;
         (p = static_cast<const char *>(std::memchr(p, c, end - p))); ++p)
      offsets.push_back(p - begin);
  }

  /// The number of entries of `offsets` below `offset`. `hint` holds the last
  /// answer, which is usually right again or one short of it.
  static size_t countBefore(const std::vector<uint32_t> &offsets,
                            uint32_t offset, size_t &hint) {
    auto fits = [&](size_t n) {
      return n <= offsets.size() && (n == 0 || offsets[n - 1] < offset) &&
             (n == offsets.size() || offsets[n] >= offset);
    };
    if (fits(hint))
      return hint;
    if (fits(hint + 1))
      return ++hint;
    hint = llvm::lower_bound(offsets, offset) - offsets.begin();
    return hint;
  }

  llvm::StringRef buffer;
  std::vector<uint32_t> newlines, returns;
  size_t newlineHint = 0, returnHint = 0;
};

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_LINECOLUMNTABLE_H
