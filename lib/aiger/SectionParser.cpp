//===- SectionParser.cpp - The sections of AIGER files --------------------===//
//
// Inputs, latches, outputs, and the property sections: bad states,
// invariant constraints, justice properties and fairness constraints.
//
//===----------------------------------------------------------------------===//

#include "aiger/AIGERParser.h"
#include "aiger/Limits.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

/// inputs ::= (literal newline)^I   (ASCII; binary inputs are implied)
LogicalResult AIGERParser::parseInputs() {
  if (isBinary) {
    if (numInputs > maxBinaryInputs)
      return emitError(numInputsLoc, "binary header announces ")
             << numInputs << " inputs, more than the supported "
             << maxBinaryInputs;
    inputs.reserve(numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
      inputs.emplace_back(2 * (i + 1), SMLoc());
    return success();
  }

  reserveFor(inputs, numInputs, 2); // "2\n"
  for (unsigned i = 0; i < numInputs; ++i) {
    unsigned literal;
    SMLoc loc;
    if (failed(parseNumberLine(literal, loc, "failed to parse input literal")))
      return failure();
    if (literal < 2 || (literal & 1) || literal / 2 > maxVarIndex)
      return emitError(loc, "invalid input literal");
    inputs.emplace_back(literal, loc);
  }
  return success();
}

LogicalResult AIGERParser::parseLatches() {
  unsigned minLatchBytes = isBinary ? 2 : 4; // "4\n", "2 4\n"
  reserveFor(latches, numLatches, minLatchBytes);
  if (options.keepInitialValues)
    reserveFor(latchResets, numLatches, minLatchBytes);
  return isBinary ? parseBinaryLatches() : parseAsciiLatches();
}

/// Counts the latch with the current-state literal `current` by the kind of
/// its reset literal `reset`, and records the reset literal when the options
/// keep initial values. Whatever literal it is, the construction resolves
/// it: its range and its definition are checked there, as a next state's
/// are, and its cycles before.
void AIGERParser::addLatchReset(unsigned current, unsigned reset,
                                SMLoc resetLoc) {
  ++numLatchResets[unsigned(classifyLatchReset(current, reset))];
  if (options.keepInitialValues)
    latchResets.emplace_back(reset, resetLoc);
}

/// latch ::= literal literal optional-number newline
LogicalResult AIGERParser::parseAsciiLatches() {
  for (unsigned i = 0; i < numLatches; ++i) {
    unsigned current, next, init = 0;
    SMLoc loc, initLoc;
    if (failed(parseNumber(current, &loc)) ||
        failed(parseNumber(next, nullptr)))
      return emitError(loc, "failed to parse latch definition");
    if (failed(parseOptionalNumber(init, &initLoc)))
      return emitError(lexer.getPosition(),
                       "failed to parse latch initial value");
    if (failed(parseNewLine()))
      return emitError(loc, "failed to parse latch definition");
    if (current == 0 || (current & 1) || current / 2 > maxVarIndex)
      return emitError(loc, "invalid latch current state literal");
    addLatchReset(current, init, initLoc);
    latches.emplace_back(current, next, loc);
  }
  return success();
}

/// binary-latch ::= literal optional-number newline
/// with current state 2 * (I + i + 1) for latch i.
LogicalResult AIGERParser::parseBinaryLatches() {
  for (unsigned i = 0; i < numLatches; ++i) {
    unsigned next, init = 0;
    SMLoc loc, initLoc;
    if (failed(parseNumber(next, &loc)))
      return emitError(loc, "failed to parse latch next state literal");
    if (failed(parseOptionalNumber(init, &initLoc)))
      return emitError(lexer.getPosition(),
                       "failed to parse latch initial value");
    // Needs over 2^31 latch lines of two bytes or more: no file below 4 GB
    // gets here.
    uint64_t variable = uint64_t(numInputs) + i + 1;
    if (variable > maxVariableIndex)
      return emitError(loc, "latch variable index ")
             << variable << " does not fit in a 32-bit literal";
    latches.emplace_back(2 * variable, next, loc);
    // The primitive's "expected newline" is the only message here.
    if (failed(parseNewLine()))
      return failure();
    addLatchReset(2 * variable, init, initLoc);
  }
  return success();
}

/// outputs ::= (literal newline)^O
LogicalResult AIGERParser::parseOutputs() {
  return parseLiteralSection(numOutputs, outputs, "output");
}

/// literal-section ::= (literal newline)^count
LogicalResult AIGERParser::parseLiteralSection(unsigned count,
                                               LiteralEntries &entries,
                                               StringRef sectionName) {
  reserveFor(entries, count, 2);
  for (unsigned i = 0; i < count; ++i) {
    unsigned literal;
    SMLoc loc;
    if (failed(parseNumberLine(literal, loc,
                               "failed to parse " + sectionName + " literal")))
      return failure();
    entries.emplace_back(literal, loc);
  }
  return success();
}

/// What the warnings about the liveness sections tell the user. An import
/// that keeps the header has their counts, and leaves it to the writer to
/// say what it leaves out.
static constexpr llvm::StringLiteral livenessNote =
    "use --aiger-liveness (ImportAIGEROptions::buildLiveness) to build them";

/// justice ::= (size newline)^J ((literal newline)^size)^J
LogicalResult AIGERParser::parseJustice() {
  if (numJustice && !options.buildLiveness && !options.keepHeader)
    emitWarning(lexer.getPosition(),
                "AIGER justice properties are not yet supported")
            .attachNote()
        << livenessNote;

  SmallVector<unsigned> sizes;
  reserveFor(sizes, numJustice, 2);
  reserveFor(justiceSizeLocs, numJustice, 2);
  for (unsigned j = 0; j < numJustice; ++j) {
    unsigned size;
    SMLoc loc;
    if (failed(parseNumberLine(size, loc,
                               "failed to parse justice property size")))
      return failure();
    sizes.push_back(size);
    justiceSizeLocs.push_back(loc);
  }

  justice.resize(numJustice);
  for (auto [property, size] : llvm::zip(justice, sizes))
    if (failed(parseLiteralSection(size, property, "justice")))
      return failure();
  return success();
}

/// fairness ::= (literal newline)^F
LogicalResult AIGERParser::parseFairness() {
  if (numFairness && !options.buildLiveness && !options.keepHeader)
    emitWarning(lexer.getPosition(),
                "AIGER fairness constraints are not yet supported")
            .attachNote()
        << livenessNote;
  return parseLiteralSection(numFairness, fairness, "fairness constraint");
}
