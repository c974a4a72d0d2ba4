//===- LineColumnTable.h - Line and column of buffer positions --*- C++ -*-===//
//
// Maps a position of a buffer to the line and column that
// `llvm::SourceMgr::getLineAndColumn` reports for it: the line is one more
// than the number of '\n' before the position, and the column counts from
// just after the last '\n' or '\r' before it. The source manager finds the
// column by scanning back to the previous line break on every call, which
// is quadratic over the long "lines" of a binary AIGER gate run; this table
// records every break once and answers in logarithmic time, and in constant
// time for positions asked in increasing order. Offsets are stored in the
// narrowest type that reaches the buffer's end: `LineColumnTable` is the
// 32-bit table, `WideLineColumnTable` the one for buffers of 4 GiB and more.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_LINECOLUMNTABLE_H
#define VARN_AIGER_LINECOLUMNTABLE_H

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace varn {
namespace aiger {

/// Where a table's last answer was found, which makes the next answer cheap
/// when it lies close by. The table itself is read-only once built, so
/// threads may share one, each with a cursor of its own.
struct LineCursor {
  size_t newline = 0, ret = 0;
};

template <typename Offset> class BasicLineColumnTable {
public:
  /// Buffers up to this size are supported: every position, the end
  /// included, has an offset.
  static constexpr uint64_t maxBufferSize = std::numeric_limits<Offset>::max();

  explicit BasicLineColumnTable(llvm::StringRef buffer) : buffer(buffer) {
    collect('\n', newlines);
    collect('\r', returns);
  }

  /// The 1-based line and column of `ptr`, which lies in the buffer or at
  /// its end.
  /// `cursor` keeps where the last answer was found, for the next one.
  std::pair<unsigned, unsigned> getLineAndColumn(const char *ptr,
                                                 LineCursor &cursor) const {
    Offset offset = ptr - buffer.data();
    size_t line = countBefore(newlines, offset, cursor.newline);
    int64_t lastBreak = line ? int64_t(newlines[line - 1]) : -1;
    if (size_t crs = countBefore(returns, offset, cursor.ret))
      lastBreak = std::max<int64_t>(lastBreak, returns[crs - 1]);
    return {unsigned(line + 1), unsigned(offset - lastBreak)};
  }

private:
  void collect(char c, std::vector<Offset> &offsets) {
    const char *begin = buffer.data(), *end = begin + buffer.size();
    for (const char *p = begin;
         (p = static_cast<const char *>(std::memchr(p, c, end - p))); ++p)
      offsets.push_back(p - begin);
  }

  /// The number of entries of `offsets` below `offset`. `hint` holds the last
  /// answer, which is usually right again or one short of it.
  static size_t countBefore(const std::vector<Offset> &offsets, Offset offset,
                            size_t &hint) {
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
  std::vector<Offset> newlines, returns;
};

using LineColumnTable = BasicLineColumnTable<uint32_t>;
using WideLineColumnTable = BasicLineColumnTable<uint64_t>;

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_LINECOLUMNTABLE_H
