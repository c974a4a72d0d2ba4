//===- HeaderParser.cpp - The header of AIGER files -----------------------===//

#include "aiger/AIGERParser.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

/// header ::= (any token but an identifier)* (`aag` | `aig`)
///            M I L O A (B (C (J F?)?)?)? newline
LogicalResult AIGERParser::parseHeader() {
  Token format = lexer.nextToken();
  while (!format.is(TokenKind::Identifier) && !format.is(TokenKind::EndOfFile))
    format = lexer.nextToken();

  if (format.is(TokenKind::Identifier) && format.spelling == asciiFormatName)
    isBinary = false;
  else if (format.is(TokenKind::Identifier) &&
           format.spelling == binaryFormatName)
    isBinary = true;
  else
    return emitError(format.getLoc(),
                     "expected 'aag' or 'aig' format identifier");

  struct Count {
    unsigned &field;
    const char *message;
    /// Receives the count's location, for later errors about it.
    SMLoc *where = nullptr;
  };
  SMLoc maxVarIndexLoc;
  Count required[numRequiredCounts] = {
      {maxVarIndex, "failed to parse M (max variable index)", &maxVarIndexLoc},
      {numInputs, "failed to parse I (number of inputs)", &numInputsLoc},
      {numLatches, "failed to parse L (number of latches)"},
      {numOutputs, "failed to parse O (number of outputs)"},
      {numAnds, "failed to parse A (number of AND gates)"}};
  Count optional[numPropertyCounts] = {
      {numBadStates, "failed to parse B (number of bad states)"},
      {numConstraints, "failed to parse C (number of constraints)"},
      {numJustice, "failed to parse J (number of justice properties)"},
      {numFairness, "failed to parse F (number of fairness constraints)"}};

  SMLoc loc;
  for (Count &count : required) {
    if (failed(parseNumber(count.field, &loc)))
      return emitError(loc, count.message);
    if (count.where)
      *count.where = loc;
  }
  for (Count &count : optional) {
    numWrittenPropertyCounts += lexer.peekToken().is(TokenKind::Number);
    if (failed(parseOptionalNumber(count.field, &loc)))
      return emitError(loc, count.message);
  }
  if (failed(parseNewLine()))
    return failure();

  // A binary file numbers its inputs and latches 1 to I + L, so M must reach
  // that far; every later range check relies on it.
  uint64_t numImplied = uint64_t(numInputs) + numLatches;
  if (isBinary && numImplied > maxVarIndex)
    return emitError(maxVarIndexLoc, "binary header's M ")
           << maxVarIndex << " is less than I + L = " << numInputs << " + "
           << numLatches;
  uint64_t numObjects = numImplied + numAnds + numOutputs + numBadStates +
                        numConstraints + numJustice + numFairness;
  if (options.maxObjects && numObjects > options.maxObjects)
    return emitError(format.getLoc(), "header announces ")
           << numObjects << " inputs, latches, AND gates, outputs and "
           << "properties, more than the budget of " << options.maxObjects;
  return success();
}
