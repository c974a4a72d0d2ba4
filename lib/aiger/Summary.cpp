//===- Summary.cpp - What an AIGER file holds, without building it --------===//
//
// Reads a file with the import's own stages, makes the checks that building
// it would make, and writes its counts, its depth in AND gates, its latches
// by initial value, its named symbols and its comment section.
//
//===----------------------------------------------------------------------===//

#include "aiger/AIGERParser.h"
#include "aiger/ImportErrors.h"

#include "llvm/Support/raw_ostream.h"

#include <vector>

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

/// Reports, as the construction does and in its order, the first literal
/// that nothing defines among the gates' operands, the latches' next
/// states, the outputs and the properties.
LogicalResult AIGERParser::checkDefinedLiterals(LiteralMap &definitions) {
  auto isDefined = [&](unsigned literal) {
    return literal <= 1 ||
           (literal / 2 <= maxVarIndex && definitions.isDefined(literal));
  };
  for (size_t index = 0, e = andGates.size(); index < e; ++index)
    if (auto &[lhs, rhs0, rhs1, loc] = andGates[index];
        !isDefined(rhs0) || !isDefined(rhs1))
      return emitError(loc, undefinedGateOperandError);
  for (auto &[current, next, loc] : latches)
    if (!isDefined(next))
      return emitError(loc, undefinedNextStateError);
  auto checkEach = [&](ArrayRef<std::pair<unsigned, llvm::SMLoc>> entries,
                       StringRef message) -> LogicalResult {
    for (auto &[literal, loc] : entries)
      if (!isDefined(literal))
        return emitError(loc, message);
    return success();
  };
  if (failed(checkEach(outputs, undefinedOutputError)) ||
      failed(checkEach(badStates, undefinedBadStateError)) ||
      failed(checkEach(constraints, undefinedConstraintError)))
    return failure();
  for (auto &property : justice)
    if (failed(checkEach(property, undefinedJusticeError)))
      return failure();
  return checkEach(fairness, undefinedFairnessError);
}

/// The longest chain of AND gates from an input, a latch or a constant to
/// an output, a latch's next state or a property. Runs after
/// `checkCombinationalCycles`; linear in the gates, without recursion.
unsigned AIGERParser::countLevels() {
  unsigned numGates = andGates.size();
  auto gateIndex = indexGates(andGates, uint64_t(numInputs) + numLatches + 1);
  auto getGate = [&](unsigned literal) { return gateIndex.lookup(literal / 2); };
  // The depth of each gate, 1 for a gate over inputs, latches and
  // constants alone; 0 until it is known.
  std::vector<unsigned> depth(numGates, 0);
  // The depth of `literal`, or 0 when that of its gate is not known yet.
  auto getDepth = [&](unsigned literal) {
    unsigned gate = getGate(literal);
    return gate == numGates ? 0 : depth[gate];
  };
  auto isKnown = [&](unsigned literal) {
    unsigned gate = getGate(literal);
    return gate == numGates || depth[gate];
  };
  // Gates in file order, each operand before the gate that reads it as
  // producers write them, take one step each; the others wait on `pending`.
  SmallVector<unsigned> pending;
  for (unsigned root = 0; root < numGates; ++root) {
    if (depth[root])
      continue;
    pending.push_back(root);
    while (!pending.empty()) {
      unsigned gate = pending.back();
      auto &[lhs, rhs0, rhs1, loc] = andGates[gate];
      if (!isKnown(rhs0)) {
        pending.push_back(getGate(rhs0));
        continue;
      }
      if (!isKnown(rhs1)) {
        pending.push_back(getGate(rhs1));
        continue;
      }
      depth[gate] = 1 + std::max(getDepth(rhs0), getDepth(rhs1));
      pending.pop_back();
    }
  }

  unsigned levels = 0;
  auto reach = [&](unsigned literal) {
    levels = std::max(levels, getDepth(literal));
  };
  for (auto &[current, next, loc] : latches)
    reach(next);
  for (auto *entries : {&outputs, &badStates, &constraints, &fairness})
    for (auto &[literal, loc] : *entries)
      reach(literal);
  for (auto &property : justice)
    for (auto &[literal, loc] : property)
      reach(literal);
  return levels;
}

LogicalResult AIGERParser::summarize(raw_ostream &os) {
  if (failed(parseFile()))
    return failure();
  {
    LiteralMap definitions(maxVarIndex,
                           inputs.size() + latches.size() + andGates.size());
    if (failed(defineLiterals(definitions)) ||
        failed(checkCombinationalCycles()) ||
        failed(checkDefinedLiterals(definitions)))
      return failure();
  }

  os << "maxvar " << maxVarIndex << "\ninputs " << numInputs << "\nlatches "
     << numLatches << "\noutputs " << numOutputs << "\nands " << numAnds
     << "\nbad " << numBadStates << "\nconstraints " << numConstraints
     << "\njustice " << numJustice << "\nfairness " << numFairness
     << "\nlevels " << countLevels() << "\nlatches-zero "
     << numLatchResets[unsigned(LatchReset::Zero)] << "\nlatches-one "
     << numLatchResets[unsigned(LatchReset::One)]
     << "\nlatches-uninitialized "
     << numLatchResets[unsigned(LatchReset::Uninitialized)]
     << "\nlatches-reset-function "
     << numLatchResets[unsigned(LatchReset::Function)] << '\n';

  // Named symbols, by kind.
  unsigned numNamed[symbolKindLetters.size()] = {};
  for (auto &entry : symbolTable)
    ++numNamed[unsigned(entry.first.first)];
  static constexpr StringLiteral kindNames[] = {
      "inputs", "latches", "outputs", "bad",
      "constraints", "justice", "fairness"};
  static_assert(std::size(kindNames) == symbolKindLetters.size(),
                "a name for each symbol kind");
  for (auto [name, count] : llvm::zip_equal(kindNames, numNamed))
    os << "symbols-" << name << ' ' << count << '\n';

  os << "comment\n";
  if (comment)
    os << *comment;
  return success();
}
