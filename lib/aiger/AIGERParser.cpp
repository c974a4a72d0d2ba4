//===- AIGERParser.cpp - The reader of AIGER files ------------------------===//
//
// The parser's primitives, and its entry, which reads the file in order and
// then builds the module from what it read.
//
//===----------------------------------------------------------------------===//

#include "aiger/AIGERParser.h"

#include "Support/Backedge.h"

#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

//===----------------------------------------------------------------------===//
// Primitives
//===----------------------------------------------------------------------===//

/// number ::= [0-9]+   (at most 4294967295)
LogicalResult AIGERParser::parseNumber(unsigned &result, SMLoc *loc) {
  Token token = lexer.nextToken();
  if (loc)
    *loc = token.getLoc();
  if (!token.is(TokenKind::Number))
    return emitError(token.getLoc(), "expected number");
  unsigned long long value;
  if (llvm::getAsUnsignedInteger(token.spelling, 10, value) ||
      value > UINT32_MAX)
    return emitError(token.getLoc(), "invalid number format");
  result = value;
  return success();
}

/// optional-number ::= number?   (absent before a line end or the end)
LogicalResult AIGERParser::parseOptionalNumber(unsigned &result, SMLoc *loc) {
  Token token = lexer.peekToken();
  if (token.is(TokenKind::Newline) || token.is(TokenKind::EndOfFile))
    return success();
  if (token.is(TokenKind::Number))
    return parseNumber(result, loc);
  if (loc)
    *loc = token.getLoc();
  return emitError(token.getLoc(), "expected number");
}

/// newline ::= `\n`
LogicalResult AIGERParser::parseNewLine() {
  Token token = lexer.nextToken();
  if (token.is(TokenKind::Newline))
    return success();
  return emitError(token.getLoc(), "expected newline");
}

/// number-line ::= number newline
/// On failure reports `message` at the number, after the primitive's error.
LogicalResult AIGERParser::parseNumberLine(unsigned &result, SMLoc &loc,
                                           const Twine &message) {
  if (succeeded(parseNumber(result, &loc)) && succeeded(parseNewLine()))
    return success();
  return emitError(loc, message);
}

//===----------------------------------------------------------------------===//
// The whole file
//===----------------------------------------------------------------------===//

/// file ::= header inputs latches outputs bad-states constraints justice
///          fairness and-gates symbol-table comments
LogicalResult AIGERParser::parseFile() {
  if (failed(parseHeader()) || failed(parseInputs()) ||
      failed(parseLatches()) || failed(parseOutputs()) ||
      failed(parseLiteralSection(numBadStates, badStates, "bad state")) ||
      failed(parseLiteralSection(numConstraints, constraints,
                                 "invariant constraint")) ||
      failed(parseJustice()) || failed(parseFairness()) ||
      failed(parseAndGates()) || failed(parseSymbolTable()))
    return failure();
  return parseComments();
}

LogicalResult AIGERParser::parse() {
  if (failed(parseFile()))
    return failure();

  // The placeholders outlive the map that refers to them.
  std::optional<varn::BackedgeBuilder> placeholders;
  LiteralMap backedges(maxVarIndex,
                       inputs.size() + latches.size() + andGates.size());
  if (failed(defineLiterals(backedges)) ||
      failed(checkCombinationalCycles()) || failed(checkResetCycles()))
    return failure();
  ondo::OndoModuleOp hwModule = createModule();
  placeholders.emplace(builder, builder.getUnknownLoc());
  if (failed(buildNetlist(hwModule, *placeholders, backedges)) ||
      failed(buildProperties(backedges)))
    return failure();
  if (options.progress)
    options.progress(1);
  return success();
}
