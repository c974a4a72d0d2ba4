//===- GateParser.cpp - The AND gates of AIGER files ----------------------===//
//
// The ASCII gate lines and the binary variant's delta-encoded gates.
//
//===----------------------------------------------------------------------===//

#include "aiger/AIGERParser.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

LogicalResult AIGERParser::parseAndGates() {
  if (numAnds == 0)
    return success();
  return isBinary ? parseBinaryAndGates() : parseAsciiAndGates();
}

/// and-gate ::= literal literal literal newline
LogicalResult AIGERParser::parseAsciiAndGates() {
  reserveFor(andGates, numAnds, 6); // "2 4 6\n"
  for (unsigned j = 0; j < numAnds; ++j) {
    reportGateProgress(j, 0);
    unsigned lhs, rhs0, rhs1;
    SMLoc loc;
    if (failed(parseNumber(lhs, &loc)) || failed(parseNumber(rhs0, nullptr)) ||
        failed(parseNumber(rhs1, nullptr)) || failed(parseNewLine()))
      return emitError(loc, "failed to parse AND gate definition");
    if (lhs == 0 || (lhs & 1))
      return emitError(loc, "invalid AND gate LHS literal");
    if (!areInRange(lhs, rhs0, rhs1))
      return emitError(loc, "AND gate literal exceeds maximum variable index");
    andGates.push_back({lhs, rhs0, rhs1, loc});
  }
  return success();
}

/// binary-and-gate ::= uleb128(lhs - rhs0) uleb128(rhs0 - rhs1)
/// with lhs = 2 * (I + L + j + 1) for gate j; read straight from the buffer.
LogicalResult AIGERParser::parseBinaryAndGates() {
  const char *end = lexer.buffer.end();
  // LLVM's decoder shifts by more than 63 on long runs of zero groups, which
  // is undefined; this one stops shifting once all 32 bits are placed.
  auto readDelta = [&](uint32_t &delta) -> bool {
    uint64_t value = 0;
    unsigned shift = 0;
    for (const char *ptr = lexer.curPtr; ptr != end;
         shift = std::min(shift + 7, 35u)) {
      uint8_t byte = *ptr++;
      uint64_t slice = byte & 0x7f;
      if (slice && (shift > 31 || (value |= slice << shift) > UINT32_MAX))
        return false;
      if (byte < 0x80) {
        lexer.curPtr = ptr;
        delta = value;
        return true;
      }
    }
    return false;
  };

  reserveFor(andGates, numAnds, 2); // two one-byte deltas
  uint64_t firstVariable = uint64_t(numInputs) + numLatches + 1;
  for (unsigned j = 0; j < numAnds; ++j) {
    reportGateProgress(j, 0);
    SMLoc start = lexer.getPosition();
    // Needs over 2^31 gates or latches of two bytes or more (binary inputs
    // are capped far below): no file below 4 GB gets here.
    if (firstVariable + j > maxVariableIndex)
      return emitError(start, "AND gate variable index ")
             << firstVariable + j << " does not fit in a 32-bit literal";
    uint32_t lhs = 2 * (firstVariable + j), delta0, delta1;
    if (!readDelta(delta0) || !readDelta(delta1))
      return emitError(start, "failed to parse binary AND gate deltas");
    if (delta0 > lhs || delta1 > lhs - delta0)
      return emitError(lexer.getPosition(),
                       "invalid binary AND gate: delta causes underflow");
    uint32_t rhs0 = lhs - delta0, rhs1 = rhs0 - delta1;
    if (!areInRange(lhs, rhs0, rhs1))
      return emitError(
          lexer.getPosition(),
          "binary AND gate literal exceeds maximum variable index");
    andGates.push_back({lhs, rhs0, rhs1, start});
  }
  return success();
}
