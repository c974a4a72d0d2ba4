//===- WitnessChecker.cpp - Check witnesses on a compiled circuit ---------===//
//
// Reads a witness file character by character through a small buffer and
// simulates each trace as it goes; a justice property, whose loop closes
// only at the trace's end, takes a second pass over the trace.
//
//===----------------------------------------------------------------------===//

#include "varn/Sim/Simulator.h"
#include "varn/Sim/Witness.h"

#include <cctype>

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/LogicalResult.h"

using namespace llvm;
using namespace varn::sim;

namespace {
constexpr int endOfFile = -1;
/// `x` values numbered below this many take a fixed pattern across the 64
/// traces of a word; the next ones are set per run of 64.
constexpr unsigned patternedX = 6;
/// The most `x` values whose groundings `allGroundings` enumerates.
constexpr unsigned maxEnumeratedX = 16;
constexpr Lanes allLanes = ~Lanes(0);

/// The witness's characters with their line and column.
class WitnessLexer {
public:
  explicit WitnessLexer(WitnessSource &source) : source(source) {}

  int peek() {
    if (pos == end && !refill())
      return endOfFile;
    return static_cast<unsigned char>(buffer[pos]);
  }
  /// Moves past the character `peek` returned.
  void advance() {
    if (buffer[pos++] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }

  struct Mark {
    uint64_t offset;
    unsigned line, column;
  };
  Mark mark() const { return {base + pos, line, column}; }
  bool rewind(Mark to) {
    if (!source.seek(to.offset))
      return false;
    base = to.offset;
    pos = end = 0;
    line = to.line;
    column = to.column;
    return true;
  }

  unsigned line = 1, column = 1;

private:
  bool refill() {
    base += end;
    pos = 0;
    end = source.read(buffer, sizeof(buffer));
    return end != 0;
  }

  WitnessSource &source;
  char buffer[1 << 16];
  size_t pos = 0, end = 0;
  /// The offset of `buffer[0]` in the source.
  uint64_t base = 0;
};

/// A property a witness names, where it names it.
struct NamedProperty {
  bool justice;
  unsigned index;
  unsigned line, column;
};

/// What one pass over a trace found, per trace of the word.
struct PassResult {
  /// Traces in which every named bad state held at some cycle (before a
  /// constraint ended them).
  Lanes allBadsHit = allLanes;
  /// Traces a constraint ended, and the first such violation.
  Lanes ended = 0;
  unsigned violatedConstraint = 0;
  uint64_t violationCycle = 0;
  /// The first named bad state that trace `lowest refuted` missed.
  unsigned missedBad = 0;
  /// Traces whose named justice properties hold on a loop (second pass).
  Lanes justiceHolds = allLanes;
  std::string justiceReason;
  unsigned numX = 0;
  uint64_t cycles = 0;
  /// Whether the check ends here, the rest of the file unread.
  bool stop = false;
};

class WitnessChecker {
public:
  WitnessChecker(const Circuit &circuit, WitnessSource &source,
                 const WitnessOptions &options, TraceObserver *observer)
      : circuit(circuit), options(options), observer(observer), lexer(source),
        simulator(circuit), badStates(circuit.getWitnessBadStates()),
        unreachable(badStates.size() + circuit.justice.size(), 0) {}

  WitnessVerdict run();

private:
  LogicalResult errorAt(unsigned line, unsigned column, const Twine &message) {
    verdict.status = WitnessVerdict::Status::Malformed;
    verdict.line = line;
    verdict.column = column;
    verdict.message = message.str();
    return failure();
  }
  LogicalResult error(const Twine &message) {
    return errorAt(lexer.line, lexer.column, message);
  }
  LogicalResult skipComments();
  LogicalResult expectNewline(const Twine &after);
  LogicalResult parseProperties(SmallVectorImpl<NamedProperty> &named);
  LogicalResult parseInitialState(unsigned block, PassResult &result,
                                  SmallVectorImpl<Lanes> &given,
                                  SmallVectorImpl<bool> &fromFunction);
  LogicalResult parseInputs(uint64_t cycle, unsigned block, PassResult &result);
  LogicalResult checkResetFunctions(unsigned line, ArrayRef<Lanes> given);
  LogicalResult checkGroundedResets(unsigned line, ArrayRef<Lanes> given,
                                    ArrayRef<bool> fromFunction);
  LogicalResult runPass(ArrayRef<NamedProperty> named, unsigned block,
                        bool loopPass, PassResult &result);
  LogicalResult checkTrace(ArrayRef<NamedProperty> named, unsigned line,
                           bool &stop);
  std::string describe(ArrayRef<NamedProperty> named, const PassResult &result,
                       Lanes refuted) const;
  std::string propertyName(bool justice, unsigned index) const;

  /// The value of the `x` value numbered `number` in this run of groundings.
  Lanes groundX(unsigned number, unsigned block) const {
    if (!options.allGroundings)
      return 0;
    static constexpr Lanes patterns[patternedX] = {
        0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
        0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
    if (number < patternedX)
      return patterns[number];
    if (number < maxEnumeratedX)
      return (block >> (number - patternedX)) & 1 ? allLanes : 0;
    return 0;
  }

  const Circuit &circuit;
  const WitnessOptions &options;
  TraceObserver *observer;
  WitnessLexer lexer;
  Simulator simulator;
  const std::vector<Signal> &badStates;
  /// Per property (bad states, then justice), whether a witness whose
  /// first line is `0` named it.
  std::vector<uint8_t> unreachable;
  /// The start of the trace being checked, for its second pass.
  WitnessLexer::Mark traceStart{};
  /// The state after the last cycle of the first pass.
  std::vector<Lanes> finalState;
  WitnessVerdict verdict;
  bool observed = false;
};
} // namespace

/// Lines that start with 'c' are comments, wherever a line may start.
LogicalResult WitnessChecker::skipComments() {
  while (lexer.peek() == 'c') {
    while (lexer.peek() != '\n') {
      if (lexer.peek() == endOfFile)
        return error("the comment line has no line end");
      lexer.advance();
    }
    lexer.advance();
  }
  return success();
}

LogicalResult WitnessChecker::expectNewline(const Twine &after) {
  if (lexer.peek() != '\n')
    return error("expected the end of the line after " + after);
  lexer.advance();
  return success();
}

std::string WitnessChecker::propertyName(bool justice, unsigned index) const {
  const std::string &name =
      justice ? circuit.justice[index].name : badStates[index].name;
  std::string id = (justice ? "j" : "b") + std::to_string(index);
  if (name.empty() || name == id)
    return id;
  return id + " ('" + name + "')";
}

/// properties ::= (('b' | 'j') digits)+ '\n'
LogicalResult
WitnessChecker::parseProperties(SmallVectorImpl<NamedProperty> &named) {
  do {
    int kind = lexer.peek();
    if (kind != 'b' && kind != 'j')
      return error(named.empty()
                       ? "expected the properties the witness violates "
                         "('b0', 'j0', ...)"
                       : "expected 'b', 'j' or the end of the property line");
    unsigned line = lexer.line, column = lexer.column;
    lexer.advance();
    if (!isdigit(lexer.peek()))
      return error(Twine("expected the number of the property after '") +
                   Twine(char(kind)) + "'");
    uint64_t index = 0;
    while (isdigit(lexer.peek())) {
      index = std::min<uint64_t>(index * 10 + (lexer.peek() - '0'), 1ull << 40);
      lexer.advance();
    }
    bool justice = kind == 'j';
    size_t count = justice ? circuit.justice.size() : badStates.size();
    if (index >= count)
      return errorAt(line, column,
                     Twine(char(kind)) + Twine(index) +
                         " is not a property of the model, which has " +
                         Twine(count) +
                         (justice ? " justice properties"
                          : circuit.badStates.empty() && circuit.justice.empty()
                              ? " outputs (checked as bad properties)"
                              : " bad properties"));
    named.push_back({justice, unsigned(index), line, column});
  } while (lexer.peek() != '\n');
  lexer.advance();
  return success();
}

/// initial ::= ('0' | '1' | 'x'){L} '\n'
LogicalResult
WitnessChecker::parseInitialState(unsigned block, PassResult &result,
                                  SmallVectorImpl<Lanes> &given,
                                  SmallVectorImpl<bool> &fromFunction) {
  size_t count = circuit.registers.size();
  given.assign(count, 0);
  fromFunction.assign(count, false);
  for (size_t index = 0; index < count; ++index) {
    int value = lexer.peek();
    if (value == '\n' || value == endOfFile)
      return error("the initial state has " + Twine(index) +
                   " values; the model has " + Twine(count) + " latches");
    if (value != '0' && value != '1' && value != 'x')
      return error("expected '0', '1' or 'x' for the initial value of latch " +
                   Twine(index));
    const RegisterBit &bit = circuit.registers[index];
    Lanes lanes = value == '1' ? allLanes : 0;
    bool constant =
        bit.initial == InitialKind::Zero || bit.initial == InitialKind::One;
    if (constant) {
      Lanes fixed = bit.initial == InitialKind::One ? allLanes : 0;
      if (value != 'x' && lanes != fixed)
        return error("latch " + Twine(index) + " ('" + bit.name +
                     "') starts at " + Twine(fixed ? 1 : 0) + ", not " +
                     Twine(char(value)));
      lanes = fixed;
    } else if (value == 'x') {
      lanes = groundX(result.numX++, block);
      // Under all groundings, an `x` on a latch with a reset function is
      // that function's value, its only consistent grounding.
      if (options.allGroundings && bit.initial == InitialKind::ResetFunction) {
        --result.numX;
        lanes = 0;
        fromFunction[index] = true;
      }
    }
    given[index] = lanes;
    simulator.setRegister(index, lanes);
    lexer.advance();
  }
  if (lexer.peek() != '\n')
    return error(lexer.peek() == '0' || lexer.peek() == '1' ||
                         lexer.peek() == 'x'
                     ? "the initial state has more values than the model's " +
                           Twine(count) + " latches"
                     : Twine("expected the end of the initial state"));
  lexer.advance();
  return success();
}

/// inputs ::= ('0' | '1' | 'x'){I} '\n'
LogicalResult WitnessChecker::parseInputs(uint64_t cycle, unsigned block,
                                          PassResult &result) {
  size_t count = circuit.inputs.size();
  for (size_t index = 0; index < count; ++index) {
    int value = lexer.peek();
    if (value == '\n' || value == endOfFile)
      return error("the inputs of cycle " + Twine(cycle) + " have " +
                   Twine(index) + " values; the model has " + Twine(count) +
                   " inputs");
    Lanes lanes;
    if (value == '0')
      lanes = 0;
    else if (value == '1')
      lanes = allLanes;
    else if (value == 'x')
      lanes = groundX(result.numX++, block);
    else
      return error("expected '0', '1' or 'x' for input " + Twine(index) +
                   " in cycle " + Twine(cycle));
    simulator.setInput(index, lanes);
    lexer.advance();
  }
  int next = lexer.peek();
  if (next != '\n')
    return error(next == '0' || next == '1' || next == 'x'
                     ? "the inputs of cycle " + Twine(cycle) +
                           " have more values than the model's " +
                           Twine(count) + " inputs"
                     : "expected the end of the inputs of cycle " +
                           Twine(cycle));
  lexer.advance();
  return success();
}

/// In the first cycle, every latch with a reset function must hold the
/// function's value. `given` holds the initial state's values.
LogicalResult WitnessChecker::checkResetFunctions(unsigned line,
                                                  ArrayRef<Lanes> given) {
  for (auto [index, bit] : llvm::enumerate(circuit.registers)) {
    if (bit.initial != InitialKind::ResetFunction)
      continue;
    Lanes function = simulator.get(bit.reset);
    Lanes differ = function ^ given[index];
    if (!differ)
      continue;
    unsigned lane = llvm::countr_zero(differ);
    unsigned value = (given[index] >> lane) & 1;
    return errorAt(line, index + 1,
                   "latch " + Twine(index) + " ('" + bit.name + "') is " +
                       Twine(value) +
                       " in the initial state, but its reset function is " +
                       Twine(1 - value) + " in the first cycle");
  }
  return success();
}

/// Under all groundings, the latches with a reset function take its value
/// where the initial state says `x`, and must hold it elsewhere.
LogicalResult WitnessChecker::checkGroundedResets(unsigned line,
                                                  ArrayRef<Lanes> given,
                                                  ArrayRef<bool> fromFunction) {
  simulator.applyResetFunctions();
  for (auto [index, bit] : llvm::enumerate(circuit.registers))
    if (bit.initial == InitialKind::ResetFunction && !fromFunction[index] &&
        simulator.getRegister(index) != given[index])
      return errorAt(line, index + 1,
                     "latch " + Twine(index) + " ('" + bit.name +
                         "') is not in the initial state its reset function "
                         "gives in the first cycle");
  return success();
}

/// One pass over the trace from `traceStart`: the first finds what the bad
/// states and constraints do and the state after the last cycle, the second
/// (`loopPass`) where the trace's loop starts and what holds on it.
LogicalResult WitnessChecker::runPass(ArrayRef<NamedProperty> named,
                                      unsigned block, bool loopPass,
                                      PassResult &result) {
  SmallVector<Lanes> given;
  SmallVector<bool> fromFunction;
  if (failed(skipComments()))
    return failure();
  unsigned initialLine = lexer.line;
  if (failed(parseInitialState(block, result, given, fromFunction)))
    return failure();

  SmallVector<Lanes> hits(named.size(), 0);
  // Second pass: the traces whose loop has started, and per justice
  // condition and fairness constraint, the traces where it held on it.
  Lanes inLoop = 0;
  SmallVector<SmallVector<Lanes, 2>> conditionsSeen;
  SmallVector<Lanes> fairnessSeen(circuit.fairness.size(), 0);
  for (const NamedProperty &property : named)
    conditionsSeen.emplace_back(
        property.justice ? circuit.justice[property.index].conditions.size()
                         : 0,
        0);

  Lanes alive = allLanes;
  uint64_t cycle = 0;
  for (;; ++cycle) {
    if (failed(skipComments()))
      return failure();
    int next = lexer.peek();
    if (next == '.') {
      lexer.advance();
      if (failed(expectNewline("'.'")))
        return failure();
      break;
    }
    if (next == endOfFile)
      return error("the witness ends without its line '.'");
    if (cycle >= options.maxCycles)
      return error("the trace is longer than the most cycles allowed (" +
                   Twine(options.maxCycles) + ", --max-cycles)");
    if (failed(parseInputs(cycle, block, result)))
      return failure();

    if (cycle == 0 && options.allGroundings &&
        failed(checkGroundedResets(initialLine, given, fromFunction)))
      return failure();
    simulator.evaluate();
    if (cycle == 0 && !options.allGroundings &&
        failed(checkResetFunctions(initialLine, given)))
      return failure();
    if (observer && !observed && !loopPass)
      observer->cycle(simulator, cycle);

    for (auto [index, constraint] : llvm::enumerate(circuit.constraints)) {
      Lanes violated = alive & ~simulator.get(constraint.literal);
      if (!violated)
        continue;
      if (!result.ended) {
        result.violatedConstraint = index;
        result.violationCycle = cycle;
      }
      result.ended |= violated;
      alive &= ~violated;
    }
    if (loopPass) {
      Lanes same = alive;
      for (auto [index, state] : llvm::enumerate(finalState))
        same &= ~(simulator.getRegister(index) ^ state);
      inLoop |= same;
      for (auto [property, seen] : llvm::zip(named, conditionsSeen))
        if (property.justice)
          for (auto [condition, lanes] :
               llvm::zip(circuit.justice[property.index].conditions, seen))
            lanes |= inLoop & simulator.get(condition);
      for (auto [fairness, seen] : llvm::zip(circuit.fairness, fairnessSeen))
        seen |= inLoop & simulator.get(fairness.literal);
    } else {
      for (auto [property, hit] : llvm::zip(named, hits))
        if (!property.justice)
          hit |= alive & simulator.get(badStates[property.index].literal);
    }
    simulator.latch();
    // As the reference's checker does, a violated constraint ends the whole
    // check, the rest of the file unread.
    if (!alive) {
      result.stop = true;
      ++cycle;
      break;
    }
  }
  result.cycles = cycle;
  if (observer && !loopPass)
    observed = true;

  if (!loopPass) {
    for (auto [property, hit] : llvm::zip(named, hits)) {
      if (property.justice)
        continue;
      Lanes missed = result.allBadsHit & ~hit;
      if (missed && result.allBadsHit == allLanes)
        result.missedBad = property.index;
      result.allBadsHit &= hit;
    }
    finalState.clear();
    for (size_t index = 0; index < circuit.registers.size(); ++index)
      finalState.push_back(simulator.getRegister(index));
    return success();
  }

  result.justiceHolds = inLoop;
  if (!inLoop)
    result.justiceReason = "the state after the last cycle repeats no "
                           "earlier one, so the trace has no loop";
  for (auto [property, seen] : llvm::zip(named, conditionsSeen)) {
    if (!property.justice)
      continue;
    for (auto [number, lanes] : llvm::enumerate(seen)) {
      if ((result.justiceHolds & ~lanes) && result.justiceReason.empty())
        result.justiceReason = propertyName(true, property.index) +
                               ": its condition " + std::to_string(number) +
                               " is never true on the trace's loop";
      result.justiceHolds &= lanes;
    }
  }
  for (auto [fairness, lanes] : llvm::zip(circuit.fairness, fairnessSeen)) {
    if ((result.justiceHolds & ~lanes) && result.justiceReason.empty())
      result.justiceReason = "the fairness constraint " + fairness.name +
                             " is never true on the trace's loop";
    result.justiceHolds &= lanes;
  }
  return success();
}

std::string WitnessChecker::describe(ArrayRef<NamedProperty> named,
                                     const PassResult &result,
                                     Lanes refuted) const {
  std::string prefix =
      options.allGroundings ? "for a grounding of its 'x' values, " : "";
  std::string missedName;
  for (const NamedProperty &property : named)
    if (!property.justice) {
      missedName = propertyName(false, result.missedBad);
      break;
    }
  if (refuted & result.ended) {
    std::string id = "c" + std::to_string(result.violatedConstraint);
    const std::string &name =
        circuit.constraints[result.violatedConstraint].name;
    return prefix + "constraint " + id +
           (name == id ? "" : " ('" + name + "')") + " is violated at cycle " +
           std::to_string(result.violationCycle) + " before " +
           (refuted & ~result.allBadsHit ? missedName + " is reached"
                                         : "the trace's loop closes");
  }
  if (refuted & ~result.allBadsHit)
    return prefix + missedName + " is not reached in the trace's " +
           std::to_string(result.cycles) +
           (result.cycles == 1 ? " cycle" : " cycles");
  return prefix + result.justiceReason;
}

/// Checks the trace that follows a property line of result `1`, in as many
/// passes as its groundings and justice properties need.
LogicalResult WitnessChecker::checkTrace(ArrayRef<NamedProperty> named,
                                         unsigned line, bool &stop) {
  traceStart = lexer.mark();
  bool anyJustice = llvm::any_of(
      named, [](const NamedProperty &property) { return property.justice; });
  WitnessLexer::Mark traceEnd{};
  unsigned blocks = 1;
  for (unsigned block = 0; block < blocks; ++block) {
    if (block && !lexer.rewind(traceStart))
      return errorAt(0, 0,
                     "cannot read the witness again for its next "
                     "groundings: the input cannot seek");
    PassResult result;
    if (failed(runPass(named, block, /*loopPass=*/false, result)))
      return failure();
    verdict.cycles += result.cycles;
    if (block == 0 && options.allGroundings) {
      if (result.numX > maxEnumeratedX) {
        verdict.status = WitnessVerdict::Status::Undecided;
        verdict.message = "the witness at line " + std::to_string(line) +
                          " has " + std::to_string(result.numX) +
                          " 'x' values, more than the " +
                          std::to_string(maxEnumeratedX) +
                          " whose groundings --x-all enumerates";
        return failure();
      }
      if (result.numX > patternedX)
        blocks = 1u << (result.numX - patternedX);
    }
    // Traces that ended at a constraint count with what they hit before;
    // the others need their justice properties to hold too.
    Lanes confirmed = result.allBadsHit;
    if (anyJustice) {
      if (result.stop) {
        confirmed &= ~result.ended;
      } else {
        traceEnd = lexer.mark();
        PassResult loop = result;
        if (!lexer.rewind(traceStart))
          return errorAt(0, 0,
                         "cannot read the witness again for its "
                         "justice loop: the input cannot seek");
        if (failed(runPass(named, block, /*loopPass=*/true, loop)))
          return failure();
        confirmed &= result.ended | loop.justiceHolds;
        result.justiceHolds = loop.justiceHolds;
        result.justiceReason = loop.justiceReason;
        if (!lexer.rewind(traceEnd))
          return errorAt(0, 0,
                         "cannot read the witness again: the input "
                         "cannot seek");
      }
    }
    if (~confirmed) {
      verdict.status = WitnessVerdict::Status::Refuted;
      verdict.message = "the witness at line " + std::to_string(line) +
                        " is refuted: " + describe(named, result, ~confirmed);
      return failure();
    }
    stop |= result.stop;
  }
  return success();
}

/// witnesses ::= witness+
/// witness   ::= ('1' '\n' properties initial inputs* | ('0' | '2') '\n'
///               properties) '.' '\n'
WitnessVerdict WitnessChecker::run() {
  for (;;) {
    if (failed(skipComments()))
      return verdict;
    int result = lexer.peek();
    if (result == endOfFile) {
      if (verdict.witnesses == 0)
        (void)error("the witness file is empty; expected '0', '1' or '2'");
      return verdict;
    }
    unsigned line = lexer.line;
    if (result != '0' && result != '1' && result != '2') {
      (void)error("expected '0', '1' or '2' at the start of a witness");
      return verdict;
    }
    lexer.advance();
    ++verdict.witnesses;
    SmallVector<NamedProperty> named;
    if (failed(
            expectNewline(Twine("the result '") + Twine(char(result)) + "'")) ||
        failed(skipComments()) || failed(parseProperties(named)))
      return verdict;
    auto slot = [&](const NamedProperty &property) -> uint8_t & {
      return unreachable[(property.justice ? badStates.size() : 0) +
                         property.index];
    };
    if (result != '1') {
      if (failed(skipComments()))
        return verdict;
      if (lexer.peek() != '.') {
        (void)error(Twine("expected the line '.' after a witness of result '") +
                    Twine(char(result)) + "', which has no trace");
        return verdict;
      }
      lexer.advance();
      if (failed(expectNewline("'.'")))
        return verdict;
      if (result == '0')
        for (const NamedProperty &property : named)
          slot(property) = 1;
      continue;
    }
    for (const NamedProperty &property : named)
      if (slot(property)) {
        (void)errorAt(property.line, property.column,
                      propertyName(property.justice, property.index) +
                          " was said to be unreachable by an earlier witness "
                          "of result '0'");
        return verdict;
      }
    bool stop = false;
    if (failed(checkTrace(named, line, stop)))
      return verdict;
    if (stop)
      return verdict;
  }
}

WitnessVerdict varn::sim::checkWitnesses(const Circuit &circuit,
                                         WitnessSource &source,
                                         const WitnessOptions &options,
                                         TraceObserver *observer) {
  return WitnessChecker(circuit, source, options, observer).run();
}
