//===- AIGERLexer.h - Tokens of AIGER files ---------------------*- C++ -*-===//
//
// Splits the text of an AIGER file into tokens, in place, and turns buffer
// positions into the locations of diagnostics and operations.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_AIGERLEXER_H
#define VARN_AIGER_AIGERLEXER_H

#include "aiger/LineColumnTable.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Location.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Compiler.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SMLoc.h"

#include <optional>

namespace varn {
namespace aiger {
namespace detail {

enum class TokenKind { Number, Identifier, Newline, EndOfFile, Unknown };

struct LLVM_LIBRARY_VISIBILITY Token {
  TokenKind kind;
  /// A view into the buffer; empty, at the buffer's end, for EndOfFile.
  llvm::StringRef spelling;

  bool is(TokenKind k) const { return kind == k; }
  llvm::SMLoc getLoc() const {
    return llvm::SMLoc::getFromPointer(spelling.data());
  }
};

/// Splits a buffer into tokens without copying it.
/// Blanks, tabs, carriage returns and "//" comments (with their line end)
/// separate tokens; a line end is a token of its own.
class LLVM_LIBRARY_VISIBILITY AIGERLexer {
public:
  AIGERLexer(const llvm::MemoryBuffer &source, mlir::MLIRContext *context);

  void skipWhitespace();
  Token nextToken();
  /// The next token, lexed again by the following `nextToken`.
  Token peekToken();

  llvm::SMLoc getPosition() const {
    return llvm::SMLoc::getFromPointer(curPtr);
  }
  bool atEnd() const { return curPtr == buffer.end(); }
  size_t getRemainingBytes() const { return buffer.end() - curPtr; }

  /// The location of `loc` in the buffer: its name, and the line and column
  /// that the source manager gives for it.
  mlir::FileLineColLoc makeLocation(llvm::SMLoc loc) {
    prepareLocations();
    return makeLocation(loc, lineCursor);
  }
  /// Builds the line table. Afterwards the lexer's locations can be made
  /// from any thread through the reading `makeLocation`, each thread with a
  /// cursor of its own.
  void prepareLocations();
  mlir::FileLineColLoc makeLocation(llvm::SMLoc loc, LineCursor &cursor) const;

private:
  friend class AIGERParser;

  Token formToken(TokenKind kind, const char *start) {
    return {kind, llvm::StringRef(start, curPtr - start)};
  }

  mlir::StringAttr filename;
  llvm::StringRef buffer;
  const char *curPtr;
  /// Built on the first location request; the wide one only for buffers
  /// beyond the 32-bit table's reach.
  std::optional<LineColumnTable> lineTable;
  std::optional<WideLineColumnTable> wideLineTable;
  LineCursor lineCursor;
};

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_AIGERLEXER_H
