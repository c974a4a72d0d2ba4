//===- ImportAIGER.cpp - Import AIGER files into hardware IR --------------===//
//
// Reads the ASCII ("aag") and binary ("aig") variants of the AIGER format in
// place, section by section, into plain tables, and then builds one hardware
// module from the tables: ports, registers, and-inverter gates, assertions
// and assumptions, and on request justice properties and fairness
// constraints.
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"
#include "aiger/Gzip.h"
#include "aiger/Limits.h"
#include "aiger/LineColumnTable.h"
#include "aiger/TranslateOptions.h"

#include "dialects/Backedge.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/Timing.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ThreadPool.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

using namespace mlir;
using namespace varn::aiger;
using llvm::SMLoc;

namespace {

//===----------------------------------------------------------------------===//
// Lexer
//===----------------------------------------------------------------------===//

enum class TokenKind { Number, Identifier, Newline, EndOfFile, Unknown };

struct Token {
  TokenKind kind;
  /// A view into the buffer; empty, at the buffer's end, for EndOfFile.
  StringRef spelling;

  bool is(TokenKind k) const { return kind == k; }
  SMLoc getLoc() const { return SMLoc::getFromPointer(spelling.data()); }
};

/// Splits a buffer into tokens without copying it.
/// Blanks, tabs, carriage returns and "//" comments (with their line end)
/// separate tokens; a line end is a token of its own.
class AIGERLexer {
public:
  AIGERLexer(const llvm::MemoryBuffer &source, MLIRContext *context);

  void skipWhitespace();
  Token nextToken();
  /// The next token, lexed again by the following `nextToken`.
  Token peekToken();

  SMLoc getPosition() const { return SMLoc::getFromPointer(curPtr); }
  bool atEnd() const { return curPtr == buffer.end(); }
  size_t getRemainingBytes() const { return buffer.end() - curPtr; }

  /// The location of `loc` in the buffer: its name, and the line and column
  /// that the source manager gives for it.
  FileLineColLoc makeLocation(SMLoc loc) {
    prepareLocations();
    return makeLocation(loc, lineCursor);
  }
  /// Builds the line table. Afterwards the lexer's locations can be made
  /// from any thread through the reading `makeLocation`, each thread with a
  /// cursor of its own.
  void prepareLocations();
  FileLineColLoc makeLocation(SMLoc loc, LineCursor &cursor) const;

private:
  friend class AIGERParser;

  Token formToken(TokenKind kind, const char *start) {
    return {kind, StringRef(start, curPtr - start)};
  }

  StringAttr filename;
  StringRef buffer;
  const char *curPtr;
  /// Built on the first location request; the wide one only for buffers
  /// beyond the 32-bit table's reach.
  std::optional<LineColumnTable> lineTable;
  std::optional<WideLineColumnTable> wideLineTable;
  LineCursor lineCursor;
};

AIGERLexer::AIGERLexer(const llvm::MemoryBuffer &source,
                       MLIRContext *context) {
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
    if (c != '/' || curPtr + 1 == end || curPtr[1] != '/')
      return;
    const void *newline = std::memchr(curPtr, '\n', end - curPtr);
    curPtr = newline ? static_cast<const char *>(newline) + 1 : end;
  }
}

/// token ::= `\n` | [0-9]+ | [A-Za-z_][A-Za-z0-9_]* | any other byte
Token AIGERLexer::nextToken() {
  skipWhitespace();
  const char *start = curPtr, *end = buffer.end();
  if (curPtr == end)
    return formToken(TokenKind::EndOfFile, start);
  char c = *curPtr++;
  if (c == '\n')
    return formToken(TokenKind::Newline, start);
  if (isDigit(c)) {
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

FileLineColLoc AIGERLexer::makeLocation(SMLoc loc, LineCursor &cursor) const {
  std::pair<unsigned, unsigned> lineAndColumn =
      lineTable ? lineTable->getLineAndColumn(loc.getPointer(), cursor)
                : wideLineTable->getLineAndColumn(loc.getPointer(), cursor);
  return FileLineColLoc::get(filename, lineAndColumn.first,
                             lineAndColumn.second);
}

//===----------------------------------------------------------------------===//
// Gate locations, made ahead
//===----------------------------------------------------------------------===//

/// The locations of the AND gates, in table order.
///
/// Making a location is a lookup in MLIR's uniquer and, with the creation of
/// the operations, most of what an import costs. Neither splits among
/// threads to any gain, but the two can run side by side: when the context
/// has multithreading enabled, a task on its thread pool makes the
/// locations a chunk at a time, in table order, while the importing thread
/// creates the gates a chunk behind. A chunk that nobody has taken yet is
/// made by whichever thread comes to it first, and the importing thread
/// waits only for a chunk that the running task is making: it never waits
/// for the task to start, since the pool may be busy, or the import may
/// itself run on the pool's only thread. The task reads only the lexer's
/// line table and the gate table, and writes only the chunks it takes; the
/// operations, the placeholders and every diagnostic stay on the importing
/// thread. Without threading, each location is made when it is asked for.
class GateLocations {
public:
  using Gate = std::tuple<unsigned, unsigned, unsigned, SMLoc>;

  GateLocations(AIGERLexer &lexer, ArrayRef<Gate> gates, MLIRContext *context);
  /// Stops the task, and waits for it while it runs: also when the import
  /// failed halfway, nothing it touches may go away under it.
  ~GateLocations();

  /// The location of gate `index`; indices are asked in increasing order.
  Location get(size_t index) {
    if (!sync)
      return lexer.makeLocation(std::get<3>(gates[index]));
    if (index >= readyEnd)
      waitForChunk(index / chunkSize);
    return locations[index];
  }

private:
  /// Enough gates to pay for a lock and a wake-up.
  static constexpr size_t chunkSize = 4096;

  /// What the importing thread and the task share. The task holds it too,
  /// so that a task that starts only after the import has ended finds it.
  struct Sync {
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextChunk = 0;
    std::vector<bool> done;
    /// The task may not start taking chunks.
    bool stopping = false;
    /// The task has started and has not ended.
    bool taskRunning = false;
  };

  /// Takes chunks until none is left or the import stops it.
  void runTask(Sync &sync);
  void makeChunk(size_t chunk, LineCursor &cursor);
  void waitForChunk(size_t chunk);

  AIGERLexer &lexer;
  ArrayRef<Gate> gates;
  std::vector<FileLineColLoc> locations;
  /// Gates below it are known to have their locations.
  size_t readyEnd = 0;
  /// The importing thread's own place in the line table.
  LineCursor cursor;
  std::shared_ptr<Sync> sync;
};

GateLocations::GateLocations(AIGERLexer &lexer, ArrayRef<Gate> gates,
                             MLIRContext *context)
    : lexer(lexer), gates(gates) {
  size_t numChunks = llvm::divideCeil(gates.size(), chunkSize);
  if (!context->isMultithreadingEnabled() || numChunks < 2)
    return;
  lexer.prepareLocations();
  locations.resize(gates.size());
  sync = std::make_shared<Sync>();
  sync->done.resize(numChunks);
  // Nobody waits for the future: a task that starts after the import has
  // stopped it ends at once, touching nothing but `sync`.
  (void)context->getThreadPool().async([this, sync = sync] {
    {
      std::lock_guard<std::mutex> lock(sync->mutex);
      if (sync->stopping)
        return;
      sync->taskRunning = true;
    }
    runTask(*sync);
  });
}

GateLocations::~GateLocations() {
  if (!sync)
    return;
  std::unique_lock<std::mutex> lock(sync->mutex);
  sync->stopping = true;
  sync->changed.wait(lock, [&] { return !sync->taskRunning; });
}

void GateLocations::runTask(Sync &sync) {
  std::unique_lock<std::mutex> lock(sync.mutex);
  LineCursor taskCursor;
  while (!sync.stopping && sync.nextChunk < sync.done.size()) {
    size_t chunk = sync.nextChunk++;
    lock.unlock();
    makeChunk(chunk, taskCursor);
    lock.lock();
    sync.done[chunk] = true;
    sync.changed.notify_all();
  }
  sync.taskRunning = false;
  sync.changed.notify_all();
}

void GateLocations::makeChunk(size_t chunk, LineCursor &cursor) {
  size_t end = std::min(gates.size(), (chunk + 1) * chunkSize);
  for (size_t index = chunk * chunkSize; index < end; ++index)
    locations[index] = lexer.makeLocation(std::get<3>(gates[index]), cursor);
}

void GateLocations::waitForChunk(size_t chunk) {
  std::unique_lock<std::mutex> lock(sync->mutex);
  while (!sync->done[chunk]) {
    // Taken by the task, which is making it.
    if (sync->nextChunk > chunk) {
      sync->changed.wait(lock);
      continue;
    }
    size_t claimed = sync->nextChunk++;
    lock.unlock();
    makeChunk(claimed, cursor);
    lock.lock();
    sync->done[claimed] = true;
  }
  readyEnd = std::min(gates.size(), (chunk + 1) * chunkSize);
}

//===----------------------------------------------------------------------===//
// Parser
//===----------------------------------------------------------------------===//

/// The largest variable index whose literals fit in 32 bits.
constexpr uint64_t maxVariableIndex = UINT32_MAX / 2;

/// Keys of the hashed part of `LiteralMap`: literals. Every 32-bit value can
/// be a defined literal (an ASCII input may read 4294967295), so the keys are
/// 64 bits wide and the map's reserved keys lie beyond them. The map takes a
/// hash's low bits as the bucket, so the hash must spread every bit of the
/// key into them: literals with a common stride (an ASCII file may number
/// its variables 1 << 16 apart) would otherwise share a few buckets and make
/// every lookup a long probe. A multiplication by a 64-bit odd constant,
/// keeping the high half, does that in one instruction.
struct LiteralKeyInfo {
  static uint64_t getEmptyKey() { return ~uint64_t(0); }
  static uint64_t getTombstoneKey() { return ~uint64_t(0) - 1; }
  static unsigned getHashValue(uint64_t key) {
    return unsigned((key * 0x9e3779b97f4a7c15ull) >> 32);
  }
  static bool isEqual(uint64_t lhs, uint64_t rhs) { return lhs == rhs; }
};

/// The placeholder of every defined literal, by literal. Literals below
/// 2M + 2 live in a table indexed by literal when the file defines about as
/// many variables as M announces (as every file a tool writes does), which
/// takes no hashing and keeps neighbouring variables together; the rest, and
/// all of a file whose few definitions M spreads thinly, in a hash map.
class LiteralMap {
public:
  /// Room for `count` definitions of variables up to `maxVarIndex`; the table
  /// takes at most 32 bytes a definition.
  LiteralMap(unsigned maxVarIndex, size_t count) {
    uint64_t literals = 2 * (uint64_t(maxVarIndex) + 1);
    if (literals <= 4 * uint64_t(count) + 64) {
      table.resize(literals);
      defined.resize(literals);
    } else {
      hashed.reserve(count);
    }
  }

  /// Enters `literal` without a placeholder; false when it is already in.
  bool define(unsigned literal) {
    if (literal >= table.size())
      return hashed.try_emplace(literal).second;
    if (defined.test(literal))
      return false;
    defined.set(literal);
    return true;
  }

  /// Gives every defined literal a placeholder made by `make`.
  template <typename MakeFn> void assignPlaceholders(MakeFn make) {
    for (unsigned literal : defined.set_bits())
      table[literal] = make();
    for (auto &entry : hashed)
      entry.second = make();
  }

  /// The placeholder of a defined literal, or null.
  const varn::Backedge *find(unsigned literal) const {
    if (literal < table.size())
      return defined.test(literal) ? &table[literal] : nullptr;
    auto it = hashed.find(literal);
    return it == hashed.end() ? nullptr : &it->second;
  }
  /// The placeholder of `literal`, which must be defined.
  varn::Backedge operator[](unsigned literal) const {
    const varn::Backedge *entry = find(literal);
    assert(entry && "literal is not defined");
    return *entry;
  }

private:
  std::vector<varn::Backedge> table;
  llvm::BitVector defined;
  llvm::DenseMap<uint64_t, varn::Backedge, LiteralKeyInfo> hashed;
};

class AIGERParser {
public:
  enum class SymbolKind : unsigned {
    Input = 0,
    Latch = 1,
    Output = 2,
    Bad = 3,
    Constraint = 4,
    Justice = 5,
    Fairness = 6
  };

  AIGERParser(const llvm::MemoryBuffer &source, MLIRContext *context,
              ModuleOp module, const ImportAIGEROptions &options)
      : lexer(source, context), context(context), module(module),
        options(options), builder(context), i1(builder.getI1Type()) {}

  LogicalResult parse();

private:
  using LiteralEntries = SmallVectorImpl<std::pair<unsigned, SMLoc>>;

  // Primitives.
  LogicalResult parseNumber(unsigned &result, SMLoc *loc);
  LogicalResult parseOptionalNumber(unsigned &result, SMLoc *loc);
  LogicalResult parseNewLine();
  LogicalResult parseNumberLine(unsigned &result, SMLoc &loc,
                                const Twine &message);
  Location makeLocation(SMLoc loc) { return lexer.makeLocation(loc); }
  InFlightDiagnostic emitError(SMLoc loc, const Twine &message) {
    return mlir::emitError(makeLocation(loc), message);
  }
  /// Room for `count` entries, but no more than the rest of the file can
  /// hold when every entry takes its smallest form, `minEntryBytes`: the
  /// table then grows no faster than the text that backs it.
  template <typename Table>
  void reserveFor(Table &table, uint64_t count, unsigned minEntryBytes) {
    table.reserve(std::min<uint64_t>(
        count, lexer.getRemainingBytes() / minEntryBytes));
  }

  /// Whether the three literals of an AND gate name variables up to M.
  bool areInRange(unsigned lhs, unsigned rhs0, unsigned rhs1) const {
    return std::max({lhs, rhs0, rhs1}) / 2 <= maxVarIndex;
  }

  // Reading stages, in file order.
  LogicalResult parseHeader();
  LogicalResult parseInputs();
  LogicalResult parseLatches();
  LogicalResult parseAsciiLatches();
  LogicalResult parseBinaryLatches();
  LogicalResult addLatchInitialValue(unsigned current, unsigned init,
                                     SMLoc initLoc);
  LogicalResult parseOutputs();
  LogicalResult parseLiteralSection(unsigned count, LiteralEntries &entries,
                                    StringRef sectionName);
  LogicalResult parseJustice();
  LogicalResult parseFairness();
  LogicalResult parseAndGates();
  LogicalResult parseAsciiAndGates();
  LogicalResult parseBinaryAndGates();
  LogicalResult parseSymbolTable();
  LogicalResult parseComments();

  // Construction.
  LogicalResult defineLiterals(LiteralMap &backedges);
  LogicalResult checkCombinationalCycles();
  ondo::OndoModuleOp createModule();
  LogicalResult buildNetlist(ondo::OndoModuleOp hwModule,
                             varn::BackedgeBuilder &placeholders,
                             LiteralMap &backedges);
  LogicalResult buildProperties(LiteralMap &backedges);
  Value getLiteralValue(unsigned literal, LiteralMap &backedges,
                        Location loc);
  StringAttr getSymbolName(SymbolKind kind, unsigned index) const {
    return symbolTable.lookup({kind, index});
  }
  /// A new and-inverter gate over one or two inputs, each inverted where
  /// `inverted` says so.
  Value createAndInverter(Location loc, ValueRange inputs,
                          ArrayRef<bool> inverted);

  AIGERLexer lexer;
  MLIRContext *context;
  ModuleOp module;
  const ImportAIGEROptions &options;
  OpBuilder builder;
  Type i1;
  /// The inversion flags of gates, made once per import:
  /// `inversionFlags[n - 1][bits]` for n inputs, input k inverted when bit k
  /// of `bits` is set.
  DenseBoolArrayAttr inversionFlags[2][4];

  unsigned maxVarIndex = 0;
  unsigned numInputs = 0;
  unsigned numLatches = 0;
  unsigned numOutputs = 0;
  unsigned numAnds = 0;
  unsigned numBadStates = 0;
  unsigned numConstraints = 0;
  unsigned numJustice = 0;
  unsigned numFairness = 0;
  bool isBinary = false;

  llvm::DenseMap<std::pair<SymbolKind, unsigned>, StringAttr> symbolTable;
  /// Inputs with the location of their line; binary inputs have none.
  SmallVector<std::pair<unsigned, SMLoc>> inputs;
  SmallVector<std::tuple<unsigned, unsigned, SMLoc>> latches;
  /// Per latch, its initial value or none for an uninitialised one; filled
  /// only when the options keep initial values.
  SmallVector<std::optional<bool>> latchInitialValues;
  SmallVector<std::pair<unsigned, SMLoc>> outputs;
  SmallVector<std::tuple<unsigned, unsigned, unsigned, SMLoc>> andGates;
  SmallVector<std::pair<unsigned, SMLoc>> badStates;
  SmallVector<std::pair<unsigned, SMLoc>> constraints;
  SmallVector<std::pair<unsigned, SMLoc>> fairness;
  SmallVector<SmallVector<std::pair<unsigned, SMLoc>, 3>> justice;
  /// Where each justice property's size stands, the location of a property
  /// without literals.
  SmallVector<SMLoc> justiceSizeLocs;

  /// Where the header gives I: the location of errors about it.
  SMLoc numInputsLoc;
};

} // namespace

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
// Header and sections
//===----------------------------------------------------------------------===//

/// header ::= (any token but an identifier)* (`aag` | `aig`)
///            M I L O A (B (C (J F?)?)?)? newline
LogicalResult AIGERParser::parseHeader() {
  Token format = lexer.nextToken();
  while (!format.is(TokenKind::Identifier) && !format.is(TokenKind::EndOfFile))
    format = lexer.nextToken();

  if (format.is(TokenKind::Identifier) && format.spelling == "aag")
    isBinary = false;
  else if (format.is(TokenKind::Identifier) && format.spelling == "aig")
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
  Count required[] = {
      {maxVarIndex, "failed to parse M (max variable index)"},
      {numInputs, "failed to parse I (number of inputs)", &numInputsLoc},
      {numLatches, "failed to parse L (number of latches)"},
      {numOutputs, "failed to parse O (number of outputs)"},
      {numAnds, "failed to parse A (number of AND gates)"}};
  Count optional[] = {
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
  for (Count &count : optional)
    if (failed(parseOptionalNumber(count.field, &loc)))
      return emitError(loc, count.message);
  return parseNewLine();
}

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
    reserveFor(latchInitialValues, numLatches, minLatchBytes);
  return isBinary ? parseBinaryLatches() : parseAsciiLatches();
}

/// Records the initial value `init` of the latch with the current-state
/// literal `current`, when the options keep initial values: 0 and 1 are
/// values, the latch's own literal means uninitialised.
LogicalResult AIGERParser::addLatchInitialValue(unsigned current, unsigned init,
                                                SMLoc initLoc) {
  if (!options.keepInitialValues)
    return success();
  if (init == current)
    latchInitialValues.emplace_back(std::nullopt);
  else if (init <= 1)
    latchInitialValues.emplace_back(init == 1);
  else
    return emitError(initLoc, "invalid latch initial value");
  return success();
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
    if (current == 0 || (current & 1))
      return emitError(loc, "invalid latch current state literal");
    if (failed(addLatchInitialValue(current, init, initLoc)))
      return failure();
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
    if (failed(parseNewLine()) ||
        failed(addLatchInitialValue(2 * variable, init, initLoc)))
      return failure();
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

/// justice ::= (size newline)^J ((literal newline)^size)^J
LogicalResult AIGERParser::parseJustice() {
  if (numJustice && !options.buildLiveness)
    mlir::emitWarning(makeLocation(lexer.getPosition()),
                      "AIGER justice properties are not yet supported");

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
  if (numFairness && !options.buildLiveness)
    mlir::emitWarning(makeLocation(lexer.getPosition()),
                      "AIGER fairness constraints are not yet supported");
  return parseLiteralSection(numFairness, fairness, "fairness constraint");
}

LogicalResult AIGERParser::parseAndGates() {
  if (numAnds == 0)
    return success();
  return isBinary ? parseBinaryAndGates() : parseAsciiAndGates();
}

/// and-gate ::= literal literal literal newline
LogicalResult AIGERParser::parseAsciiAndGates() {
  reserveFor(andGates, numAnds, 6); // "2 4 6\n"
  for (unsigned j = 0; j < numAnds; ++j) {
    unsigned lhs, rhs0, rhs1;
    SMLoc loc;
    if (failed(parseNumber(lhs, &loc)) || failed(parseNumber(rhs0, nullptr)) ||
        failed(parseNumber(rhs1, nullptr)) || failed(parseNewLine()))
      return emitError(loc, "failed to parse AND gate definition");
    if (lhs == 0 || (lhs & 1))
      return emitError(loc, "invalid AND gate LHS literal");
    if (!areInRange(lhs, rhs0, rhs1))
      return emitError(loc, "AND gate literal exceeds maximum variable index");
    andGates.emplace_back(lhs, rhs0, rhs1, loc);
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
      return emitError(lexer.getPosition(),
                       "binary AND gate literal exceeds maximum variable index");
    andGates.emplace_back(lhs, rhs0, rhs1, start);
  }
  return success();
}

/// symbol-kind ::= `i` | `l` | `o` | `b` | `c` | `j` | `f`
/// The letters stand in the order of `SymbolKind`'s values.
static std::optional<AIGERParser::SymbolKind> getSymbolKind(char letter) {
  size_t index = StringRef("ilobcjf").find(letter);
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
        diag.attachNote(makeLocation(token.getLoc()))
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
/// The comment section is never read. Anything else after the symbol table
/// is ignored too, but with a warning at its first byte.
LogicalResult AIGERParser::parseComments() {
  Token token = lexer.nextToken();
  while (token.is(TokenKind::Newline))
    token = lexer.nextToken();
  if (token.is(TokenKind::EndOfFile))
    return success();
  if (token.is(TokenKind::Identifier) && token.spelling == "c") {
    StringRef line(token.spelling.end(),
                   lexer.buffer.end() - token.spelling.end());
    line = line.take_until([](char c) { return c == '\n'; });
    if (line.find_first_not_of(" \t\r") == StringRef::npos)
      return success();
  }
  mlir::emitWarning(makeLocation(token.getLoc()),
                    "ignoring text after the symbol table");
  return success();
}

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

/// Enters every defined literal into `backedges`, without a placeholder yet.
/// A literal defined twice cannot be built soundly, so it is rejected here,
/// before anything is created.
LogicalResult AIGERParser::defineLiterals(LiteralMap &backedges) {
  auto define = [&](unsigned literal, SMLoc loc) -> LogicalResult {
    if (backedges.define(literal))
      return success();
    return emitError(loc, "literal ") << literal << " is defined twice";
  };
  // The literals a binary file implies are distinct, and its inputs have no
  // location of their own.
  if (isBinary)
    for (auto &[literal, loc] : inputs)
      backedges.define(literal);
  else
    for (auto &[literal, loc] : inputs)
      if (failed(define(literal, loc)))
        return failure();
  for (auto &[current, next, loc] : latches)
    if (failed(define(current, loc)))
      return failure();
  for (auto &[lhs, rhs0, rhs1, loc] : andGates)
    if (failed(define(lhs, loc)))
      return failure();
  return success();
}

/// Rejects AND gates that feed themselves through other gates alone (a
/// latch or an input breaks every cycle), at the first gate in the file that
/// lies on a cycle. Runs after `defineLiterals`, so that every variable has
/// at most one definition; linear in the gates, without recursion.
LogicalResult AIGERParser::checkCombinationalCycles() {
  // Operands that all name smaller variables than their gates, as producers
  // write them and as binary deltas other than 0 imply, admit no cycle.
  auto isOrdered = [](auto &gate) {
    auto &[lhs, rhs0, rhs1, loc] = gate;
    return rhs0 / 2 < lhs / 2 && rhs1 / 2 < lhs / 2;
  };
  if (llvm::all_of(andGates, isOrdered))
    return success();

  // Gate j usually defines variable I + L + j + 1; the others are looked up.
  unsigned numGates = andGates.size();
  uint64_t firstVariable = uint64_t(numInputs) + numLatches + 1;
  llvm::DenseMap<unsigned, unsigned> displacedGates;
  for (auto [index, gate] : llvm::enumerate(andGates))
    if (std::get<0>(gate) / 2 != firstVariable + index)
      displacedGates.try_emplace(std::get<0>(gate) / 2, index);
  // The gate that defines the variable of `literal`, or `numGates`.
  auto getGate = [&](unsigned literal) -> unsigned {
    uint64_t variable = literal / 2;
    uint64_t index = variable - firstVariable;
    if (variable >= firstVariable && index < numGates &&
        std::get<0>(andGates[index]) / 2 == variable)
      return index;
    return displacedGates.lookup_or(variable, numGates);
  };

  // Tarjan's strongly connected components, with explicit stacks. `order`
  // numbers the gates as the search reaches them, from 1; `lowLink` is the
  // smallest number reachable through the gates still on `component`.
  std::vector<unsigned> order(numGates, 0), lowLink(numGates, 0);
  llvm::BitVector onComponent(numGates);
  SmallVector<unsigned> component;
  SmallVector<std::pair<unsigned, unsigned>> path; // gate, next operand
  unsigned counter = 0, firstOnCycle = numGates;
  auto reach = [&](unsigned gate) {
    order[gate] = lowLink[gate] = ++counter;
    component.push_back(gate);
    onComponent.set(gate);
    path.push_back({gate, 0});
  };
  for (unsigned root = 0; root < numGates; ++root) {
    if (order[root])
      continue;
    reach(root);
    while (!path.empty()) {
      auto [gate, operand] = path.back();
      if (operand < 2) {
        ++path.back().second;
        auto &[lhs, rhs0, rhs1, loc] = andGates[gate];
        unsigned next = getGate(operand == 0 ? rhs0 : rhs1);
        if (next == gate)
          firstOnCycle = std::min(firstOnCycle, gate);
        else if (next == numGates)
          continue;
        else if (!order[next])
          reach(next);
        else if (onComponent.test(next))
          lowLink[gate] = std::min(lowLink[gate], order[next]);
        continue;
      }
      path.pop_back();
      if (!path.empty()) {
        unsigned &parentLink = lowLink[path.back().first];
        parentLink = std::min(parentLink, lowLink[gate]);
      }
      if (lowLink[gate] != order[gate])
        continue;
      // `gate` is the first of its component to be reached: pop it.
      unsigned member, first = numGates, size = 0;
      do {
        member = component.pop_back_val();
        onComponent.reset(member);
        first = std::min(first, member);
        ++size;
      } while (member != gate);
      if (size > 1)
        firstOnCycle = std::min(firstOnCycle, first);
    }
  }
  if (firstOnCycle == numGates)
    return success();
  auto &[lhs, rhs0, rhs1, loc] = andGates[firstOnCycle];
  return emitError(loc, "combinational cycle through AND gate ") << lhs;
}

ondo::OndoModuleOp AIGERParser::createModule() {
  std::string name = options.topName;
  if (name.empty())
    name = "aiger_top";

  builder.setInsertionPointToStart(module.getBody());
  SmallVector<ondo::PortInfo> ports;
  ports.reserve(numInputs + numOutputs + 1);
  auto addPort = [&](SymbolKind kind, unsigned index, StringRef prefix,
                     ondo::PortDirection dir) {
    StringAttr portName = getSymbolName(kind, index);
    if (!portName)
      portName = builder.getStringAttr(prefix + Twine(index));
    ports.push_back({portName, i1, dir, unsigned(ports.size())});
  };
  for (unsigned i = 0; i < numInputs; ++i)
    addPort(SymbolKind::Input, i, "input_", ondo::PortDirection::Input);
  for (unsigned i = 0; i < numOutputs; ++i)
    addPort(SymbolKind::Output, i, "output_", ondo::PortDirection::Output);
  if (numLatches)
    ports.push_back({builder.getStringAttr("clock"),
                     rilt::ClockType::get(context), ondo::PortDirection::Input,
                     unsigned(ports.size())});

  auto hwModule = ondo::OndoModuleOp::create(
      builder, builder.getUnknownLoc(), builder.getStringAttr(name), ports,
      ArrayAttr(), ArrayRef<NamedAttribute>(), StringAttr());
  builder.setInsertionPointToStart(hwModule.getBodyBlock());
  return hwModule;
}

Value AIGERParser::createAndInverter(Location loc, ValueRange inputs,
                                     ArrayRef<bool> inverted) {
  assert(inputs.size() == inverted.size() && inverted.size() <= 2 &&
         "a gate has one or two inputs, each with a flag");
  unsigned bits = 0;
  for (auto [index, flag] : llvm::enumerate(inverted))
    bits |= unsigned(flag) << index;
  DenseBoolArrayAttr &attr = inversionFlags[inverted.size() - 1][bits];
  if (!attr)
    attr = builder.getDenseBoolArrayAttr(inverted);
  return mavo::aig::AndInverterOp::create(builder, loc, i1, inputs, attr);
}

/// Resolves `literal` to a value: a new constant for 0 and 1, a new inverter
/// for an odd literal, or null when the variable is undefined.
Value AIGERParser::getLiteralValue(unsigned literal, LiteralMap &backedges,
                                   Location loc) {
  if (literal == 1 || literal == 0)
    return ondo::ConstantOp::create(builder, loc, i1,
                                    builder.getIntegerAttr(i1, literal));
  if (literal / 2 > maxVarIndex)
    return {};
  const varn::Backedge *entry = backedges.find(literal & ~1u);
  if (!entry)
    return {};
  Value value = *entry;
  if (!(literal & 1) || !value)
    return value;
  return createAndInverter(loc, value, /*inverted=*/true);
}

LogicalResult AIGERParser::buildNetlist(ondo::OndoModuleOp hwModule,
                                        varn::BackedgeBuilder &placeholders,
                                        LiteralMap &backedges) {
  Block *body = hwModule.getBodyBlock();

  // Each entry is one definition: `defineLiterals` admits no literal twice.
  backedges.assignPlaceholders([&] { return placeholders.get(i1); });

  for (auto [index, input] : llvm::enumerate(inputs))
    backedges[input.first].setValue(body->getArgument(index));

  // Made on a second thread, if there is one, while the registers and the
  // gates are created here.
  GateLocations gateLocations(lexer, andGates, context);

  // Their next states are connected once every gate exists.
  SmallVector<rilt::CompRegOp> registers;
  registers.reserve(latches.size());
  Value clock = numLatches ? body->getArgument(numInputs) : Value();
  for (auto [index, latch] : llvm::enumerate(latches)) {
    auto &[current, next, loc] = latch;
    Value input = placeholders.get(i1);
    auto reg = rilt::CompRegOp::create(builder, makeLocation(loc), input, clock);
    if (StringAttr name = getSymbolName(SymbolKind::Latch, index))
      reg.setNameAttr(name);
    if (options.keepInitialValues && latchInitialValues[index])
      reg.setInitialAttr(builder.getBoolAttr(*latchInitialValues[index]));
    backedges[current].setValue(reg.getResult());
    registers.push_back(reg);
  }

  for (auto [index, entry] : llvm::enumerate(andGates)) {
    auto &[lhs, rhs0, rhs1, loc] = entry;
    Location gateLoc = gateLocations.get(index);
    // Negated operands are expressed by the gate's flags.
    Value operand0 = getLiteralValue(rhs0 & ~1u, backedges, gateLoc);
    Value operand1 = getLiteralValue(rhs1 & ~1u, backedges, gateLoc);
    if (!operand0 || !operand1)
      return mlir::emitError(gateLoc,
                             "failed to get operand values for AND gate");
    Value gate = createAndInverter(gateLoc, {operand0, operand1},
                                   {bool(rhs0 & 1), bool(rhs1 & 1)});
    backedges[lhs].setValue(gate);
  }

  // Next states at the registers' own locations.
  for (auto [latch, reg] : llvm::zip(latches, registers)) {
    Location latchLoc = reg.getLoc();
    Value nextValue = getLiteralValue(std::get<1>(latch), backedges, latchLoc);
    if (!nextValue)
      return mlir::emitError(latchLoc, "undefined literal in latch next state");
    reg->setOperand(reg.getODSOperandIndexAndLength(0).first, nextValue);
  }

  SmallVector<Value> outputValues;
  outputValues.reserve(outputs.size());
  for (auto &[literal, loc] : outputs) {
    Location outputLoc = makeLocation(loc);
    Value value = getLiteralValue(literal, backedges, outputLoc);
    if (!value)
      return mlir::emitError(outputLoc, "undefined literal in output");
    outputValues.push_back(value);
  }
  body->getTerminator()->setOperands(outputValues);
  return success();
}

LogicalResult AIGERParser::buildProperties(LiteralMap &backedges) {
  // A property's literal at the property's location; null, after reporting
  // `message` there, when it is undefined.
  auto resolve = [&](unsigned literal, Location loc,
                     const char *message) -> Value {
    Value value = getLiteralValue(literal, backedges, loc);
    if (!value)
      mlir::emitError(loc, message);
    return value;
  };

  // One op per property of a single literal, made by `build` from the
  // resolved literal, the property's location and its label.
  auto buildEach = [&](ArrayRef<std::pair<unsigned, SMLoc>> entries,
                       SymbolKind kind, const char *message,
                       function_ref<void(Value, Location, StringAttr)> build) {
    for (auto [index, entry] : llvm::enumerate(entries)) {
      Location loc = makeLocation(entry.second);
      Value value = resolve(entry.first, loc, message);
      if (!value)
        return failure();
      build(value, loc, getSymbolName(kind, index));
    }
    return success();
  };

  // A bad state is asserted never to hold.
  if (failed(buildEach(badStates, SymbolKind::Bad,
                       "undefined literal in bad state",
                       [&](Value value, Location loc, StringAttr label) {
                         Value negation =
                             createAndInverter(loc, value, /*inverted=*/true);
                         pesk::AssertOp::create(builder, loc, negation,
                                                Value(), label);
                       })) ||
      failed(buildEach(constraints, SymbolKind::Constraint,
                       "undefined literal in invariant constraint",
                       [&](Value value, Location loc, StringAttr label) {
                         pesk::AssumeOp::create(builder, loc, value, Value(),
                                                label);
                       })))
    return failure();
  if (!options.buildLiveness)
    return success();

  for (auto [index, property] : llvm::enumerate(justice)) {
    SmallVector<Value> conditions;
    conditions.reserve(property.size());
    for (auto &[literal, loc] : property) {
      Value value = resolve(literal, makeLocation(loc),
                            "undefined literal in justice property");
      if (!value)
        return failure();
      conditions.push_back(value);
    }
    Location justiceLoc = makeLocation(
        property.empty() ? justiceSizeLocs[index] : property.front().second);
    // Without literals every fair path violates the property, as it does
    // one over the constant true.
    if (conditions.empty())
      conditions.push_back(ondo::ConstantOp::create(
          builder, justiceLoc, i1, builder.getIntegerAttr(i1, 1)));
    pesk::JusticeOp::create(builder, justiceLoc, conditions,
                            getSymbolName(SymbolKind::Justice, index));
  }
  return buildEach(fairness, SymbolKind::Fairness,
                   "undefined literal in fairness constraint",
                   [&](Value value, Location loc, StringAttr label) {
                     pesk::FairnessOp::create(builder, loc, value, label);
                   });
}

LogicalResult AIGERParser::parse() {
  if (failed(parseHeader()) || failed(parseInputs()) ||
      failed(parseLatches()) || failed(parseOutputs()) ||
      failed(parseLiteralSection(numBadStates, badStates, "bad state")) ||
      failed(parseLiteralSection(numConstraints, constraints,
                                 "invariant constraint")) ||
      failed(parseJustice()) || failed(parseFairness()) ||
      failed(parseAndGates()) || failed(parseSymbolTable()) ||
      failed(parseComments()))
    return failure();

  // The placeholders outlive the map that refers to them.
  std::optional<varn::BackedgeBuilder> placeholders;
  LiteralMap backedges(maxVarIndex,
                        inputs.size() + latches.size() + andGates.size());
  if (failed(defineLiterals(backedges)) || failed(checkCombinationalCycles()))
    return failure();
  ondo::OndoModuleOp hwModule = createModule();
  placeholders.emplace(builder, builder.getUnknownLoc());
  if (failed(buildNetlist(hwModule, *placeholders, backedges)))
    return failure();
  return buildProperties(backedges);
}

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

/// Decompresses the source manager's main buffer, a gzip stream, into a new
/// buffer of the source manager and returns its number. The new buffer is
/// named as the file would be without ".gz", so that its locations read as
/// those of the uncompressed file; the name must differ from the file's own,
/// since diagnostic handlers show the lines of the first buffer of a name.
static FailureOr<unsigned> addDecompressedBuffer(llvm::SourceMgr &sourceMgr,
                                                 MLIRContext *context) {
  const llvm::MemoryBuffer *file =
      sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  StringRef fileName = file->getBufferIdentifier();
  StringRef plainName = fileName;
  std::string name = plainName.consume_back(".gz") && !plainName.empty()
                         ? plainName.str()
                         : (fileName + " (decompressed)").str();
  auto buffer = decompressGzip(file->getBuffer(), name, maxDecompressedSize);
  if (!buffer) {
    // The error is about the whole file: no line and column.
    StringAttr where =
        StringAttr::get(context, fileName.empty() ? "<unknown>" : fileName);
    return mlir::emitError(FileLineColLoc::get(where, 0, 0),
                           llvm::toString(buffer.takeError()));
  }
  return sourceMgr.AddNewSourceBuffer(std::move(*buffer), SMLoc());
}

LogicalResult varn::aiger::importAIGER(llvm::SourceMgr &sourceMgr,
                                       MLIRContext *context, TimingScope &ts,
                                       ModuleOp module,
                                       const ImportAIGEROptions *options) {
  // Safe when several imports share a fresh context; skips a dialect that is
  // being loaded right now, as when an import runs from a dialect's
  // initialisation.
  varn::loadHardwareDialects(context);

  unsigned bufferID = sourceMgr.getMainFileID();
  if (isGzip(sourceMgr.getMemoryBuffer(bufferID)->getBuffer())) {
    FailureOr<unsigned> decompressed =
        addDecompressedBuffer(sourceMgr, context);
    if (failed(decompressed))
      return failure();
    bufferID = *decompressed;
  }

  ImportAIGEROptions defaultOptions;
  AIGERParser parser(*sourceMgr.getMemoryBuffer(bufferID), context, module,
                     options ? *options : defaultOptions);
  return parser.parse();
}

void varn::aiger::registerImportAIGERTranslation() {
  static llvm::cl::opt<std::string> topName(
      "aiger-top-name", llvm::cl::desc("Name of the imported hardware module"),
      llvm::cl::value_desc("name"), llvm::cl::init("aiger_top"),
      llvm::cl::cat(getAIGERTranslationCategory()));
  static llvm::cl::opt<bool> initialValues(
      "aiger-initial-values",
      llvm::cl::desc("Keep the latches' initial values on the registers"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory()));
  static llvm::cl::opt<bool> liveness(
      "aiger-liveness",
      llvm::cl::desc("Build the justice properties and fairness constraints"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory()));
  static TranslateToMLIRRegistration fromAIGER(
      "import-aiger", "import AIGER file",
      std::function<OwningOpRef<Operation *>(llvm::SourceMgr &,
                                             MLIRContext *)>(
          [](llvm::SourceMgr &sourceMgr,
             MLIRContext *context) -> OwningOpRef<Operation *> {
            OwningOpRef<ModuleOp> module(
                ModuleOp::create(UnknownLoc::get(context)));
            ImportAIGEROptions options;
            options.topName = topName;
            options.keepInitialValues = initialValues;
            options.buildLiveness = liveness;
            TimingScope ts;
            if (failed(importAIGER(sourceMgr, context, ts, *module, &options)))
              return {};
            return module;
          }));
}
