//===- AIGERLexer.cpp - Tokens of AIGER files -----------------------------===//

#include "aiger/AIGERLexer.h"

#include <cstring>

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

// Hands out tokens as views into the buffer, moving one cursor, `curPtr`, forward as it goes.
// `nextToken` skips blanks and comments, then takes the longest run of digits or identifier
// characters. Line and column are worked out only on request, from a table that `prepareLocations`
// builds once.
AIGERLexer::AIGERLexer(const llvm::MemoryBuffer &source, MLIRContext *context) {
  StringRef id = source.getBufferIdentifier();
  filename = StringAttr::get(context, id.empty() ? "<unknown>" : id);
  buffer = source.getBuffer();
  curPtr = buffer.begin();
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }
static bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

/// whitespace ::= (` ` | `\t` | `\r` | `//` (any but `\n`)* `\n`?)*
void AIGERLexer::skipWhitespace() {
  const char *end = buffer.end();
  while (curPtr != end) {
    char c = *curPtr;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++curPtr;
      continue;
    }
    // A lone `/` stays for `nextToken`, which returns it as Unknown; the end test keeps
    // `curPtr[1]` inside the buffer.
    if (c != '/' || curPtr + 1 == end || curPtr[1] != '/')
      return;
    const void *newline = std::memchr(curPtr, '\n', end - curPtr);
    // No Newline token follows a comment: `2 // x`, a line end and `4` lex as two adjacent
    // numbers.
    curPtr = newline ? static_cast<const char *>(newline) + 1 : end;
  }
}

/// token ::= `\n` | [0-9]+ | [A-Za-z_][A-Za-z0-9_]* | any other byte
Token AIGERLexer::nextToken() {
  skipWhitespace();
  const char *start = curPtr, *end = buffer.end();
  // The cursor stays put here, so further calls give EndOfFile again.
  if (curPtr == end)
    return formToken(TokenKind::EndOfFile, start);
  char c = *curPtr++;
  if (c == '\n')
    return formToken(TokenKind::Newline, start);
  if (isDigit(c)) {
    // `12ab` becomes Number `12`, then Identifier `ab`; the value's range is left to
    // `parseNumber`.
    while (curPtr != end && isDigit(*curPtr))
      ++curPtr;
    return formToken(TokenKind::Number, start);
  }
  if (isLetter(c)) {
    while (curPtr != end && (isLetter(*curPtr) || isDigit(*curPtr)))
      ++curPtr;
    return formToken(TokenKind::Identifier, start);
  }
  return formToken(TokenKind::Unknown, start);
}

Token AIGERLexer::peekToken() {
  const char *savedPtr = curPtr;
  Token token = nextToken();
  curPtr = savedPtr;
  return token;
}

void AIGERLexer::prepareLocations() {
  if (lineTable || wideLineTable)
    return;
  if (buffer.size() > LineColumnTable::maxBufferSize)
    wideLineTable.emplace(buffer);
  else
    lineTable.emplace(buffer);
}

// Needs `prepareLocations` first: without `lineTable`, the wide table is read unchecked.
FileLineColLoc AIGERLexer::makeLocation(SMLoc loc, LineCursor &cursor) const {
  std::pair<unsigned, unsigned> lineAndColumn =
      lineTable ? lineTable->getLineAndColumn(loc.getPointer(), cursor)
                : wideLineTable->getLineAndColumn(loc.getPointer(), cursor);
  return FileLineColLoc::get(filename, lineAndColumn.first,
                             lineAndColumn.second);
}
