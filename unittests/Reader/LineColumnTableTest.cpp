//===- LineColumnTableTest.cpp - Line and column of buffer positions ------===//
//
// The table must answer exactly what the source manager answers, at every
// position of a buffer including its end, whatever order the positions are
// asked in, with 32-bit and with 64-bit offsets, and up to the last offset
// its type can hold.
//
//===----------------------------------------------------------------------===//

#include "aiger/LineColumnTable.h"

#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SMLoc.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

#include <cstring>
#include <string>
#include <vector>

using varn::aiger::BasicLineColumnTable;
using varn::aiger::LineColumnTable;
using varn::aiger::WideLineColumnTable;

namespace {

struct Buffer {
  const char *name;
  std::string text;
};

class LineColumnTableTest : public testing::TestWithParam<Buffer> {};

/// Positions 0 .. size, in the order the given `order` lists them.
template <typename Table>
void expectSameAnswers(const std::string &text,
                       const std::vector<size_t> &order) {
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(text, "buffer",
                                       /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  llvm::StringRef buffer = sourceMgr.getMemoryBuffer(1)->getBuffer();
  const Table table(buffer);
  varn::aiger::LineCursor cursor;
  for (size_t offset : order) {
    const char *ptr = buffer.data() + offset;
    EXPECT_EQ(table.getLineAndColumn(ptr, cursor),
              sourceMgr.getLineAndColumn(llvm::SMLoc::getFromPointer(ptr), 1))
        << "at offset " << offset;
  }
}

/// Every position forward, backward and jumping far from the previous one:
/// there the table's guess from the previous answer is wrong almost every
/// time.
template <typename Table> void expectSameAnswersInEveryOrder(
    const std::string &text) {
  size_t size = text.size();
  std::vector<size_t> forward, backward, jumping;
  for (size_t i = 0; i <= size; ++i) {
    forward.push_back(i);
    backward.push_back(size - i);
  }
  size_t stride = 7;
  while ((size + 1) % stride == 0)
    ++stride;
  for (size_t i = 0, pos = 0; i <= size; ++i, pos = (pos + stride) % (size + 1))
    jumping.push_back(pos);

  expectSameAnswers<Table>(text, forward);
  expectSameAnswers<Table>(text, backward);
  expectSameAnswers<Table>(text, jumping);
}

TEST_P(LineColumnTableTest, MatchesSourceManagerAtEveryPosition) {
  expectSameAnswersInEveryOrder<LineColumnTable>(GetParam().text);
  expectSameAnswersInEveryOrder<WideLineColumnTable>(GetParam().text);
}

// Offsets as narrow as a byte: a buffer of the largest size the type
// supports, with its end at the largest offset, and breaks right before it.
TEST(LineColumnTableLimitTest, AnswersUpToTheLastOffset) {
  using ByteTable = BasicLineColumnTable<uint8_t>;
  for (const char *tail : {"", "\n", "\r", "\r\n", "\n\r", "x\n"}) {
    std::string text(ByteTable::maxBufferSize, 'x');
    text.replace(text.size() - std::strlen(tail), std::strlen(tail), tail);
    text[10] = '\n';
    text[100] = '\r';
    SCOPED_TRACE(testing::PrintToString(tail));
    expectSameAnswersInEveryOrder<ByteTable>(text);
  }
}

std::string binaryRun() {
  // A header line and a gate run whose deltas include 0x0A and 0x0D, alone
  // and next to each other, then a symbol line.
  std::string text = "aig 9 2 0 1 7\n18\n";
  const unsigned char run[] = {0x0a, 0x0d, 0x0d, 0x0a, 0x81, 0x0d, 0x0a,
                               0x0a, 0x02, 0x0d, 0x0d, 0x80, 0x0a, 0x00};
  text.append(reinterpret_cast<const char *>(run), sizeof(run));
  text += "o0 out\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, LineColumnTableTest,
    testing::Values(Buffer{"Empty", ""}, Buffer{"OneNewline", "\n"},
                    Buffer{"LF", "aag 1 1 0 0 0\n2\ni0 a\n"},
                    Buffer{"NoFinalNewline", "aag 0 0 0 0 0\n\no0 y"},
                    Buffer{"CRLF", "aag 1 1 0 0 0\r\n2\r\n\r\ni0 a\r\n"},
                    Buffer{"LoneCR", "aag 1\r1 0 0 0\r\r2\n\r"},
                    Buffer{"MixedBreaks", "\r\n\n\r\r\nx\n\r"},
                    Buffer{"BinaryRun", binaryRun()}),
    [](const testing::TestParamInfo<Buffer> &info) {
      return std::string(info.param.name);
    });

} // namespace
