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
#include <optional>
#include <type_traits>

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/STLFunctionalExtras.h"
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

/// Where an `x` value of a trace stands: a latch of the initial state, or an
/// input of a cycle.
struct XPlace {
  bool latch;
  unsigned index;
  uint64_t cycle;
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
  /// Traces where an X reached a decision (in three values only), and what
  /// the first such decision was.
  Lanes undecided = 0;
  std::string undecidedReason;
  unsigned numX = 0;
  uint64_t cycles = 0;
  /// Whether the check ends here, the rest of the file unread.
  bool stop = false;
};

/// Whether a pass runs in three values.
template <typename Sim>
constexpr bool isTernary = std::is_same_v<Sim, TernarySimulator>;

/// Both simulators' values as three-valued ones, and back; in two values
/// nothing is X (and a pass in two values sets no X).
Ternary asTernary(Lanes lanes) { return Ternary::of(lanes); }
Ternary asTernary(Ternary value) { return value; }
template <typename Value> Value fromTernary(Ternary value);
template <> Lanes fromTernary<Lanes>(Ternary value) { return value.ones; }
template <> Ternary fromTernary<Ternary>(Ternary value) { return value; }

template <typename Value>
Ternary valueOf(const BasicSimulator<Value> &simulator, Literal literal) {
  return asTernary(simulator.get(literal));
}
template <typename Value>
Ternary registerOf(const BasicSimulator<Value> &simulator, unsigned index) {
  return asTernary(simulator.getRegister(index));
}

/// Marks the traces `lanes` undecided; `reason` names the first decision an
/// X reached.
void noteUndecided(PassResult &result, Lanes lanes,
                   llvm::function_ref<std::string()> reason) {
  if (!result.undecided)
    result.undecidedReason = reason();
  result.undecided |= lanes;
}

class WitnessChecker {
public:
  WitnessChecker(const Circuit &circuit, WitnessSource &source,
                 const WitnessOptions &options, TraceObserver *observer)
      : circuit(circuit), options(options), observer(observer), lexer(source),
        simulator(circuit), badStates(circuit.getWitnessBadStates()),
        unreachable(badStates.size() + circuit.justice.size(), 0) {
    if (options.allGroundings)
      ternary.emplace(circuit);
  }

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
  LogicalResult refute(unsigned line, const Twine &reason) {
    verdict.status = WitnessVerdict::Status::Refuted;
    verdict.message =
        ("the witness at line " + Twine(line) + " is refuted: " + reason).str();
    return failure();
  }
  LogicalResult skipComments();
  LogicalResult expectNewline(const Twine &after);
  LogicalResult parseProperties(SmallVectorImpl<NamedProperty> &named);
  template <typename Sim>
  Ternary takeX(PassResult &result, unsigned block, XPlace place);
  template <typename Sim>
  LogicalResult parseInitialState(Sim &sim, unsigned block, PassResult &result,
                                  SmallVectorImpl<Ternary> &given,
                                  SmallVectorImpl<bool> &fromFunction);
  template <typename Sim>
  LogicalResult parseInputs(Sim &sim, uint64_t cycle, unsigned block,
                            PassResult &result);
  template <typename Sim>
  LogicalResult checkResetFunctions(const Sim &sim, unsigned line,
                                    ArrayRef<Ternary> given);
  template <typename Sim>
  LogicalResult
  checkGroundedResets(Sim &sim, unsigned line, ArrayRef<Ternary> given,
                      ArrayRef<bool> fromFunction, PassResult &result);
  template <typename Sim>
  LogicalResult runPass(Sim &sim, ArrayRef<NamedProperty> named, unsigned block,
                        bool loopPass, PassResult &result);
  template <typename Sim>
  LogicalResult runTrace(Sim &sim, ArrayRef<NamedProperty> named,
                         unsigned block, PassResult &result, Lanes &confirmed);
  LogicalResult checkTrace(ArrayRef<NamedProperty> named, unsigned line,
                           bool &stop);
  LogicalResult checkGroundings(ArrayRef<NamedProperty> named, unsigned line,
                                bool &stop);
  std::string describe(ArrayRef<NamedProperty> named, const PassResult &result,
                       Lanes refuted) const;
  std::string describeGrounding(uint64_t grounding, unsigned numX) const;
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
  /// The three-valued simulation, under `allGroundings`.
  std::optional<TernarySimulator> ternary;
  const std::vector<Signal> &badStates;
  /// Per property (bad states, then justice), whether a witness whose
  /// first line is `0` named it.
  std::vector<uint8_t> unreachable;
  /// The start of the trace being checked, for its second pass.
  WitnessLexer::Mark traceStart{};
  /// The state after the last cycle of the first pass.
  std::vector<Ternary> finalState;
  /// Where the trace's first `x` values stand, numbered as `groundX` takes
  /// them, for naming a grounding that refutes it.
  SmallVector<XPlace, maxEnumeratedX> xPlaces;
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

/// The value of the next `x` value of the trace, at `place`: in two values
/// its grounding in this run, in three values X.
template <typename Sim>
Ternary WitnessChecker::takeX(PassResult &result, unsigned block,
                              XPlace place) {
  unsigned number = result.numX++;
  if constexpr (isTernary<Sim>) {
    if (number == xPlaces.size() && number < maxEnumeratedX)
      xPlaces.push_back(place);
    return Ternary();
  } else {
    return Ternary::of(groundX(number, block));
  }
}

/// initial ::= ('0' | '1' | 'x'){L} '\n'
template <typename Sim>
LogicalResult
WitnessChecker::parseInitialState(Sim &sim, unsigned block, PassResult &result,
                                  SmallVectorImpl<Ternary> &given,
                                  SmallVectorImpl<bool> &fromFunction) {
  size_t count = circuit.registers.size();
  given.assign(count, Ternary::of(0));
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
    Ternary lanes = Ternary::of(value == '1' ? allLanes : 0);
    bool constant =
        bit.initial == InitialKind::Zero || bit.initial == InitialKind::One;
    if (constant) {
      Lanes fixed = bit.initial == InitialKind::One ? allLanes : 0;
      if (value != 'x' && lanes.ones != fixed)
        return error("latch " + Twine(index) + " ('" + bit.name +
                     "') starts at " + Twine(fixed ? 1 : 0) + ", not " +
                     Twine(char(value)));
      lanes = Ternary::of(fixed);
    } else if (value == 'x') {
      // Under all groundings, an `x` on a latch with a reset function is
      // that function's value, its only consistent grounding.
      if (options.allGroundings && bit.initial == InitialKind::ResetFunction)
        fromFunction[index] = true;
      else
        lanes = takeX<Sim>(result, block, {true, unsigned(index), 0});
    }
    given[index] = lanes;
    sim.setRegister(index, fromTernary<typename Sim::ValueType>(lanes));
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
template <typename Sim>
LogicalResult WitnessChecker::parseInputs(Sim &sim, uint64_t cycle,
                                          unsigned block, PassResult &result) {
  size_t count = circuit.inputs.size();
  for (size_t index = 0; index < count; ++index) {
    int value = lexer.peek();
    if (value == '\n' || value == endOfFile)
      return error("the inputs of cycle " + Twine(cycle) + " have " +
                   Twine(index) + " values; the model has " + Twine(count) +
                   " inputs");
    Ternary lanes;
    if (value == '0')
      lanes = Ternary::of(0);
    else if (value == '1')
      lanes = Ternary::of(allLanes);
    else if (value == 'x')
      lanes = takeX<Sim>(result, block, {false, unsigned(index), cycle});
    else
      return error("expected '0', '1' or 'x' for input " + Twine(index) +
                   " in cycle " + Twine(cycle));
    sim.setInput(index, fromTernary<typename Sim::ValueType>(lanes));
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
template <typename Sim>
LogicalResult WitnessChecker::checkResetFunctions(const Sim &sim, unsigned line,
                                                  ArrayRef<Ternary> given) {
  for (auto [index, bit] : llvm::enumerate(circuit.registers)) {
    if (bit.initial != InitialKind::ResetFunction)
      continue;
    Lanes differ = valueOf(sim, bit.reset).equals(given[index]).zeros;
    if (!differ)
      continue;
    unsigned lane = llvm::countr_zero(differ);
    unsigned value = (given[index].ones >> lane) & 1;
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
template <typename Sim>
LogicalResult WitnessChecker::checkGroundedResets(Sim &sim, unsigned line,
                                                  ArrayRef<Ternary> given,
                                                  ArrayRef<bool> fromFunction,
                                                  PassResult &result) {
  sim.applyResetFunctions();
  for (auto [index, bit] : llvm::enumerate(circuit.registers)) {
    if (bit.initial != InitialKind::ResetFunction || fromFunction[index])
      continue;
    Ternary same = registerOf(sim, index).equals(given[index]);
    if (same.zeros)
      return errorAt(line, index + 1,
                     "latch " + Twine(index) + " ('" + bit.name +
                         "') is not in the initial state its reset function "
                         "gives in the first cycle");
    if (Lanes unknown = ~same.known())
      noteUndecided(result, unknown, [index = index, &name = bit.name] {
        return "the reset function of latch " + std::to_string(index) + " ('" +
               name + "')";
      });
  }
  return success();
}

/// One pass over the trace from `traceStart`: the first finds what the bad
/// states and constraints do and the state after the last cycle, the second
/// (`loopPass`) where the trace's loop starts and what holds on it.
template <typename Sim>
LogicalResult WitnessChecker::runPass(Sim &sim, ArrayRef<NamedProperty> named,
                                      unsigned block, bool loopPass,
                                      PassResult &result) {
  SmallVector<Ternary> given;
  SmallVector<bool> fromFunction;
  result.numX = 0;
  if (failed(skipComments()))
    return failure();
  unsigned initialLine = lexer.line;
  if (failed(parseInitialState(sim, block, result, given, fromFunction)))
    return failure();

  // First pass: per named bad state, the traces where it held and those
  // where it was X.
  SmallVector<Lanes> hits(named.size(), 0), unknownHits(named.size(), 0);
  // Second pass: the traces whose loop has started, and per justice
  // condition and fairness constraint, the traces where it held on it.
  Ternary inLoop = Ternary::of(0);
  SmallVector<SmallVector<Ternary, 2>> conditionsSeen;
  SmallVector<Ternary> fairnessSeen(circuit.fairness.size(), Ternary::of(0));
  for (const NamedProperty &property : named)
    conditionsSeen.emplace_back(
        property.justice ? circuit.justice[property.index].conditions.size()
                         : 0,
        Ternary::of(0));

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
    if (failed(parseInputs(sim, cycle, block, result)))
      return failure();

    if (cycle == 0 && options.allGroundings &&
        failed(
            checkGroundedResets(sim, initialLine, given, fromFunction, result)))
      return failure();
    sim.evaluate();
    if (cycle == 0 && !options.allGroundings &&
        failed(checkResetFunctions(sim, initialLine, given)))
      return failure();
    if (observer && !observed && !loopPass)
      observer->cycle(sim, cycle);

    for (auto [index, constraint] : llvm::enumerate(circuit.constraints)) {
      Ternary holds = valueOf(sim, constraint.literal);
      if (Lanes unknown = alive & ~holds.known())
        noteUndecided(result, unknown, [&, index = index] {
          return "constraint c" + std::to_string(index) + " at cycle " +
                 std::to_string(cycle);
        });
      Lanes violated = alive & holds.zeros;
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
      Ternary same = Ternary::of(alive);
      for (auto [index, state] : llvm::enumerate(finalState))
        same = same & registerOf(sim, index).equals(state);
      inLoop = inLoop | same;
      for (auto [property, seen] : llvm::zip(named, conditionsSeen))
        if (property.justice)
          for (auto [condition, lanes] :
               llvm::zip(circuit.justice[property.index].conditions, seen))
            lanes = lanes | (inLoop & valueOf(sim, condition));
      for (auto [fairness, seen] : llvm::zip(circuit.fairness, fairnessSeen))
        seen = seen | (inLoop & valueOf(sim, fairness.literal));
    } else {
      for (auto [property, hit, unknown] : llvm::zip(named, hits, unknownHits))
        if (!property.justice) {
          Ternary bad = valueOf(sim, badStates[property.index].literal);
          hit |= alive & bad.ones;
          unknown |= alive & ~bad.known();
        }
    }
    sim.latch();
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
    for (auto [property, hit, unknown] : llvm::zip(named, hits, unknownHits)) {
      if (property.justice)
        continue;
      Lanes missed = result.allBadsHit & ~hit;
      if (missed && result.allBadsHit == allLanes)
        result.missedBad = property.index;
      if (missed & unknown)
        noteUndecided(result, missed & unknown, [&, index = property.index] {
          return propertyName(false, index) +
                 ", which no cycle certainly reaches";
        });
      result.allBadsHit &= hit;
    }
    finalState.clear();
    for (size_t index = 0; index < circuit.registers.size(); ++index)
      finalState.push_back(registerOf(sim, index));
    return success();
  }

  Ternary holds = inLoop;
  if (holds.zeros)
    result.justiceReason = "the state after the last cycle repeats no "
                           "earlier one, so the trace has no loop";
  auto require = [&](Ternary seen, llvm::function_ref<std::string()> reason) {
    Ternary next = holds & seen;
    if ((next.zeros & ~holds.zeros) && result.justiceReason.empty())
      result.justiceReason = reason();
    holds = next;
  };
  for (auto [property, seen] : llvm::zip(named, conditionsSeen)) {
    if (!property.justice)
      continue;
    for (auto [number, lanes] : llvm::enumerate(seen))
      require(lanes, [&, index = property.index, number = number] {
        return propertyName(true, index) + ": its condition " +
               std::to_string(number) + " is never true on the trace's loop";
      });
  }
  for (auto [fairness, lanes] : llvm::zip(circuit.fairness, fairnessSeen))
    require(lanes, [&name = fairness.name] {
      return "the fairness constraint " + name +
             " is never true on the trace's loop";
    });
  result.justiceHolds = holds.ones;
  if (Lanes unknown = ~holds.known())
    noteUndecided(result, unknown,
                  [] { return std::string("the trace's loop"); });
  return success();
}

std::string WitnessChecker::describe(ArrayRef<NamedProperty> named,
                                     const PassResult &result,
                                     Lanes refuted) const {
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
    return "constraint " + id + (name == id ? "" : " ('" + name + "')") +
           " is violated at cycle " + std::to_string(result.violationCycle) +
           " before " +
           (refuted & ~result.allBadsHit ? missedName + " is reached"
                                         : "the trace's loop closes");
  }
  if (refuted & ~result.allBadsHit)
    return missedName + " is not reached in the trace's " +
           std::to_string(result.cycles) +
           (result.cycles == 1 ? " cycle" : " cycles");
  return result.justiceReason;
}

/// Names grounding `grounding` (bit `n` the value of `x` value `n`) by the
/// places of the `x` values it sets to 1.
std::string WitnessChecker::describeGrounding(uint64_t grounding,
                                              unsigned numX) const {
  std::string ones;
  for (unsigned number = 0; number < numX; ++number) {
    if (!((grounding >> number) & 1))
      continue;
    const XPlace &place = xPlaces[number];
    if (!ones.empty())
      ones += ", ";
    if (place.latch)
      ones += "latch " + std::to_string(place.index) + " ('" +
              circuit.registers[place.index].name + "')";
    else
      ones += "input " + std::to_string(place.index) + " ('" +
              circuit.inputs[place.index] + "') of cycle " +
              std::to_string(place.cycle);
  }
  if (ones.empty())
    return "for the grounding of every 'x' as 0";
  return "for the grounding of the 'x' at " + ones +
         " as 1 and every other "
         "as 0";
}

/// One run over the trace from `traceStart` on `sim`: its first pass, and
/// the loop pass when it names a justice property; `confirmed` is the traces
/// that confirm it.
template <typename Sim>
LogicalResult WitnessChecker::runTrace(Sim &sim, ArrayRef<NamedProperty> named,
                                       unsigned block, PassResult &result,
                                       Lanes &confirmed) {
  if (failed(runPass(sim, named, block, /*loopPass=*/false, result)))
    return failure();
  // Traces that ended at a constraint count with what they hit before;
  // the others need their justice properties to hold too.
  confirmed = result.allBadsHit;
  if (llvm::none_of(named, [](const NamedProperty &property) {
        return property.justice;
      }))
    return success();
  if (result.stop) {
    confirmed &= ~result.ended;
    return success();
  }
  WitnessLexer::Mark traceEnd = lexer.mark();
  PassResult loop = result;
  if (!lexer.rewind(traceStart))
    return errorAt(0, 0,
                   "cannot read the witness again for its justice loop: the "
                   "input cannot seek");
  if (failed(runPass(sim, named, block, /*loopPass=*/true, loop)))
    return failure();
  confirmed &= result.ended | loop.justiceHolds;
  result.justiceHolds = loop.justiceHolds;
  result.justiceReason = loop.justiceReason;
  result.undecided = loop.undecided;
  result.undecidedReason = loop.undecidedReason;
  if (!lexer.rewind(traceEnd))
    return errorAt(0, 0,
                   "cannot read the witness again: the input cannot "
                   "seek");
  return success();
}

/// Checks the trace that follows a property line of result `1`.
LogicalResult WitnessChecker::checkTrace(ArrayRef<NamedProperty> named,
                                         unsigned line, bool &stop) {
  traceStart = lexer.mark();
  if (options.allGroundings)
    return checkGroundings(named, line, stop);
  PassResult result;
  Lanes confirmed;
  if (failed(runTrace(simulator, named, /*block=*/0, result, confirmed)))
    return failure();
  verdict.cycles += result.cycles;
  if (~confirmed)
    return refute(line, describe(named, result, ~confirmed));
  stop |= result.stop;
  return success();
}

/// Checks the trace for every grounding of its `x` values: in one
/// three-valued run, and where an X reaches a decision there, by
/// enumerating the groundings, 64 at a time.
LogicalResult WitnessChecker::checkGroundings(ArrayRef<NamedProperty> named,
                                              unsigned line, bool &stop) {
  xPlaces.clear();
  PassResult result;
  Lanes confirmed;
  if (failed(runTrace(*ternary, named, /*block=*/0, result, confirmed)))
    return failure();
  verdict.cycles += result.cycles;
  if (!result.undecided) {
    ++verdict.threeValued;
    if (~confirmed)
      return refute(line, "for every grounding of its 'x' values, " +
                              describe(named, result, ~confirmed));
    stop |= result.stop;
    return success();
  }
  unsigned numX = result.numX;
  if (numX > maxEnumeratedX) {
    verdict.status = WitnessVerdict::Status::Undecided;
    verdict.message =
        "the witness at line " + std::to_string(line) + " has " +
        std::to_string(numX) + " 'x' values, more than the " +
        std::to_string(maxEnumeratedX) +
        " 'x' values whose groundings are enumerated, and in three "
        "values an X reaches " +
        result.undecidedReason;
    return failure();
  }
  ++verdict.enumerated;
  verdict.groundings += uint64_t(1) << numX;
  unsigned blocks = numX > patternedX ? 1u << (numX - patternedX) : 1;
  for (unsigned block = 0; block < blocks; ++block) {
    if (!lexer.rewind(traceStart))
      return errorAt(0, 0,
                     "cannot read the witness again for its groundings: the "
                     "input cannot seek");
    PassResult grounded;
    if (failed(runTrace(simulator, named, block, grounded, confirmed)))
      return failure();
    if (~confirmed) {
      uint64_t lane = llvm::countr_zero(~confirmed);
      return refute(
          line, describeGrounding(lane | uint64_t(block) << patternedX, numX) +
                    ", " + describe(named, grounded, ~confirmed));
    }
    stop |= grounded.stop;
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
