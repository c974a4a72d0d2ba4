//===- SymbolTableParser.cpp - The symbol table of AIGER files ------------===//
//
// The names of ports, latches and properties, and the comment section or
// other text that ends the file.
//
//===----------------------------------------------------------------------===//

#include "aiger/AIGERParser.h"

#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

/// symbol-kind ::= `i` | `l` | `o` | `b` | `c` | `j` | `f`
static std::optional<AIGERParser::SymbolKind> getSymbolKind(char letter) {
  size_t index = symbolKindLetters.find(letter);
  if (index == StringRef::npos)
    return std::nullopt;
  return AIGERParser::SymbolKind(index);
}

/// symbol-table ::= (symbol newline)* ; ends at the end, at a line that
///                  does not start with an identifier, at `c`, or at an
///                  identifier that does not start with a kind letter
/// symbol ::= [ilobcjf][0-9]+ whitespace ([!-~] [ -~]*)?
/// The token that ends the table is left for `parseComments`.
LogicalResult AIGERParser::parseSymbolTable() {
  while (!lexer.atEnd()) {
    Token token = lexer.peekToken();
    if (!token.is(TokenKind::Identifier) || token.spelling == "c")
      return success();
    std::optional<SymbolKind> kind = getSymbolKind(token.spelling.front());
    if (!kind)
      return success();
    lexer.nextToken();

    StringRef digits = token.spelling.drop_front();
    unsigned long long position;
    if (digits.empty() || llvm::getAsUnsignedInteger(digits, 10, position) ||
        position > UINT32_MAX) {
      InFlightDiagnostic diag =
          emitError(lexer.getPosition(), "failed to parse symbol position");
      // Such as a comment section written as "cn..." with no line end.
      if (*kind == SymbolKind::Constraint)
        attachNote(diag, token.getLoc())
            << "a comment section starts with a line holding only \"c\"";
      return diag;
    }

    // A name runs to the line end and may hold blanks (a peer writes all
    // aliases of a register on one line); blanks at its end are dropped.
    lexer.skipWhitespace();
    const char *nameStart = lexer.curPtr, *end = lexer.buffer.end();
    while (lexer.curPtr != end && *lexer.curPtr >= ' ' && *lexer.curPtr <= '~')
      ++lexer.curPtr;
    StringRef name(nameStart, lexer.curPtr - nameStart);
    symbolTable[{*kind, unsigned(position)}] =
        StringAttr::get(context, name.rtrim(' '));
    if (failed(parseNewLine()))
      return failure();
  }
  return success();
}

/// comments ::= newline* (`c` blank* (newline any* | end))?
/// The comment section's text, after its line "c", is kept when the options
/// ask for it and read no further. Anything else after the symbol table is
/// ignored, with a warning at its first byte.
LogicalResult AIGERParser::parseComments() {
  Token token = lexer.nextToken();
  while (token.is(TokenKind::Newline))
    token = lexer.nextToken();
  if (token.is(TokenKind::EndOfFile))
    return success();
  if (token.is(TokenKind::Identifier) && token.spelling == "c") {
    StringRef rest(token.spelling.end(),
                   lexer.buffer.end() - token.spelling.end());
    StringRef line = rest.take_until([](char c) { return c == '\n'; });
    if (line.find_first_not_of(" \t\r") == StringRef::npos) {
      if (options.keepComment)
        comment = rest.drop_front(std::min<size_t>(line.size() + 1,
                                                   rest.size()));
      return success();
    }
  }
  emitWarning(token.getLoc(), "ignoring text after the symbol table");
  return success();
}
