//===- BytecodeReaderGuard.cpp - Bytecode that ends its reading -----------===//

#include "varn/Dialect/BytecodeReaderGuard.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Bytecode/BytecodeReaderConfig.h"
#include "mlir/Bytecode/Encoding.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinDialect.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/MemoryBufferRef.h"

#include <memory>
#include <optional>
#include <type_traits>

using namespace mlir;

namespace {
/// What the attribute and type reads of one parse share.
struct GuardState {
  /// The entries being read, by the address of the slot MLIR's reader keeps
  /// them in; an entry met again among them refers to itself.
  llvm::DenseSet<const void *> reading;
  /// Entry reads so far and how many the input may need.
  uint64_t reads = 0;
  uint64_t maxReads;
  uint64_t inputSize;
};

/// Codes of the builtin dialect's attributes and types in bytecode that the
/// guard looks into.
namespace builtin_code {
constexpr uint64_t kIntegerType = 0;
constexpr uint64_t kFileLineColLoc = 11;
constexpr uint64_t kDenseArrayAttr = 17;
constexpr uint64_t kDenseIntOrFPElementsAttr = 18;
constexpr uint64_t kDenseStringElementsAttr = 19;
constexpr uint64_t kFileLineColRange = 22;
} // namespace builtin_code

/// Checks a builtin dense array before it is built: MLIR's reader builds one
/// of any element type and any size from any bytes, which its printer then
/// reads past, or casts to a type it is not. Its element type must be an
/// integer or a float type, its bytes must be as many as its elements take,
/// and each element of a boolean array must be 0 or 1.
static LogicalResult checkDenseArray(DialectBytecodeReader &reader,
                                     Type elementType, uint64_t size,
                                     ArrayRef<char> data) {
  if (!isa<IntegerType, FloatType>(elementType))
    return reader.emitError("bytecode dense array of ")
           << elementType << " elements, which are not integers or floats";
  if (size > data.size())
    return reader.emitError("bytecode dense array of ")
           << size << " elements of " << elementType << " in " << data.size()
           << " bytes";
  if (failed(DenseArrayAttr::verify(
          [&] { return reader.emitError("bytecode dense array: "); },
          elementType, int64_t(size), data)))
    return failure();
  if (!elementType.isInteger(1))
    return success();
  const char *flag = llvm::find_if(data, [](char c) { return c & ~1; });
  if (flag != data.end())
    return reader.emitError("bytecode boolean array holds the byte ")
           << unsigned(uint8_t(*flag)) << " at element " << flag - data.begin()
           << ", where only 0 and 1 are booleans";
  return success();
}

/// Checks the bytes of builtin dense elements before they are built, which
/// MLIR's reader takes on trust: they must hold the elements of the type.
static LogicalResult checkDenseElements(DialectBytecodeReader &reader,
                                        Type type, ArrayRef<char> data) {
  auto shaped = dyn_cast_if_present<ShapedType>(type);
  bool splat;
  if (shaped && shaped.hasStaticShape() &&
      shaped.getElementType().isIntOrIndexOrFloat() &&
      DenseElementsAttr::isValidRawBuffer(shaped, data, splat))
    return success();
  return reader.emitError("bytecode dense elements of ")
         << type << " in " << data.size() << " bytes that do not hold them";
}

/// The reader a dialect's bytecode interface reads one entry through: it
/// hands every read on to MLIR's reader and notes whether a read failed or
/// an error was reported. A failed read has reported its error, or stands
/// for an entry that MLIR's reader reads again later (one nested too
/// deeply); an entry that is not built although neither happened is one the
/// interface refused silently.
///
/// In an entry of the builtin dialect, which MLIR's reader builds from what
/// it reads without checking it, it also checks what the entry's code says
/// the reads are: the counts by which the reader sizes its lists (each
/// element takes a byte of the input at least), and the bytes of dense
/// arrays and elements. Its integers after the code are such counts, except
/// the width of an integer type and the lines and columns of locations.
class EntryReader final : public DialectBytecodeReader {
public:
  EntryReader(DialectBytecodeReader &reader, bool builtin, bool type,
              uint64_t inputSize)
      : reader(reader), builtin(builtin), type(type), inputSize(inputSize) {}

  /// Whether a read failed or an error was reported through this reader.
  bool failedOrReported() const { return failedOrReportedFlag; }
  /// The entry's first integer, its kind in the dialects that encode one.
  std::optional<uint64_t> getCode() const { return code; }

  InFlightDiagnostic emitError(const Twine &msg = {}) const override {
    failedOrReportedFlag = true;
    return reader.emitError(msg);
  }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef dialectName) const override {
    return reader.getDialectVersion(dialectName);
  }
  MLIRContext *getContext() const override { return reader.getContext(); }
  uint64_t getBytecodeVersion() const override {
    return reader.getBytecodeVersion();
  }

  LogicalResult readAttribute(Attribute &result) override {
    return note(reader.readAttribute(result));
  }
  LogicalResult readOptionalAttribute(Attribute &attr) override {
    return note(reader.readOptionalAttribute(attr));
  }
  LogicalResult readType(Type &result) override {
    LogicalResult read = note(reader.readType(result));
    lastType = result;
    return read;
  }
  LogicalResult readVarInt(uint64_t &result) override {
    if (failed(note(reader.readVarInt(result))))
      return failure();
    uint64_t index = varInts++;
    lastVarInt = result;
    if (!index) {
      code = result;
      return success();
    }
    if (!builtin || !isCount(index))
      return success();
    if (result > inputSize)
      return emitError("bytecode builtin ")
             << (type ? "type" : "attribute") << " (code " << *code
             << ") counts " << result << " elements in an input of "
             << inputSize << " bytes";
    // The strings of dense string elements, unless they are a splat, are
    // as many as the type's elements.
    auto shaped = dyn_cast_if_present<ShapedType>(lastType);
    if (!type && code == builtin_code::kDenseStringElementsAttr && !result &&
        shaped && shaped.hasStaticShape() &&
        uint64_t(shaped.getNumElements()) > inputSize)
      return emitError("bytecode dense string elements of ")
             << shaped << " in an input of " << inputSize << " bytes";
    return success();
  }
  LogicalResult readSignedVarInt(int64_t &result) override {
    return note(reader.readSignedVarInt(result));
  }
  /// An integer wider than 64 bits is read here as MLIR's reader reads it,
  /// its count of active words first, which MLIR's reader sizes a vector by
  /// and which is checked here against the words of the width.
  ///
  /// wide-integer ::= active-words(varint) word(signed varint){active-words}
  FailureOr<APInt> readAPIntWithKnownWidth(unsigned bitWidth) override {
    if (bitWidth <= 64)
      return note(reader.readAPIntWithKnownWidth(bitWidth));
    uint64_t activeWords;
    if (failed(note(reader.readVarInt(activeWords))))
      return failure();
    if (activeWords > APInt::getNumWords(bitWidth))
      return emitError("bytecode integer of ")
             << bitWidth << " bits in " << activeWords << " words";
    SmallVector<uint64_t, 4> words(activeWords);
    for (uint64_t &word : words) {
      int64_t value;
      if (failed(note(reader.readSignedVarInt(value))))
        return failure();
      word = value;
    }
    return APInt(bitWidth, words);
  }
  /// A float is read as the integer of its bits, through the read above.
  FailureOr<APFloat>
  readAPFloatWithKnownSemantics(const llvm::fltSemantics &semantics) override {
    FailureOr<APInt> bits =
        readAPIntWithKnownWidth(APFloat::semanticsSizeInBits(semantics));
    if (failed(bits))
      return failure();
    return APFloat(semantics, *bits);
  }
  LogicalResult readString(StringRef &result) override {
    return note(reader.readString(result));
  }
  /// A builtin dense array reads its element type, its size and then its
  /// bytes, dense elements their type and then their bytes.
  LogicalResult readBlob(ArrayRef<char> &result) override {
    if (failed(note(reader.readBlob(result))))
      return failure();
    if (!builtin || type)
      return success();
    if (code == builtin_code::kDenseArrayAttr)
      return note(checkDenseArray(*this, lastType, lastVarInt, result));
    if (code == builtin_code::kDenseIntOrFPElementsAttr)
      return note(checkDenseElements(*this, lastType, result));
    return success();
  }
  LogicalResult readBool(bool &result) override {
    return note(reader.readBool(result));
  }

private:
  FailureOr<AsmDialectResourceHandle> readResourceHandle() override {
    return note(reader.readResourceHandle<AsmDialectResourceHandle>());
  }

  /// Whether the `index`th integer of a builtin entry, after its code, is a
  /// count.
  bool isCount(uint64_t index) const {
    if (type)
      return code != builtin_code::kIntegerType;
    if (code == builtin_code::kFileLineColRange)
      return index == 1;
    return code != builtin_code::kFileLineColLoc;
  }

  template <typename T>
  T note(T result) {
    failedOrReportedFlag |= failed(result);
    return result;
  }

  DialectBytecodeReader &reader;
  bool builtin, type;
  uint64_t inputSize;
  mutable bool failedOrReportedFlag = false;
  uint64_t varInts = 0;
  std::optional<uint64_t> code;
  Type lastType;
  uint64_t lastVarInt = 0;
};

/// An entry read, once MLIR's reader has loaded the entry's dialect: by the
/// dialect's bytecode interface `readEntry` when it has one. A dialect
/// without one is left to MLIR's reader, which reports it; an entry read
/// here is never handed on, read or not.
template <typename T, typename ReadFn>
LogicalResult guardedRead(GuardState &state, DialectBytecodeReader &reader,
                          StringRef dialectName, T &entry, StringRef kind,
                          ReadFn readEntry) {
  Dialect *dialect = reader.getContext()->getLoadedDialect(dialectName);
  const auto *interface =
      dialect ? dialect->getRegisteredInterface<BytecodeDialectInterface>()
              : nullptr;
  if (!interface)
    return success();
  if (++state.reads > state.maxReads)
    return reader.emitError(
        "bytecode attributes and types refer to each other without end");
  if (!state.reading.insert(&entry).second)
    return reader.emitError("bytecode ") << kind << " entry refers to itself";
  EntryReader entryReader(reader, isa<BuiltinDialect>(dialect),
                          std::is_same_v<T, Type>, state.inputSize);
  entry = readEntry(*interface, entryReader);
  state.reading.erase(&entry);
  if (entry)
    return success();
  if (entryReader.failedOrReported())
    return failure();
  InFlightDiagnostic diag = reader.emitError("malformed bytecode ")
                            << kind << " entry of the '" << dialectName
                            << "' dialect";
  if (std::optional<uint64_t> code = entryReader.getCode())
    diag << " (code " << *code << ")";
  return diag;
}
} // namespace

namespace {
/// Reads the framing of a bytecode file: its header, its sections and the
/// counts that open them, as MLIR's reader does. Each read is nullopt, or
/// false, where MLIR's reader would fail on its own.
class StructureReader {
public:
  explicit StructureReader(ArrayRef<uint8_t> data) : data(data) {}

  bool empty() const { return data.empty(); }
  size_t size() const { return data.size(); }

  /// varint ::= byte byte{N} where N counts the trailing zeros of the first
  ///            byte, whose bits above them start the value; or `0x00`
  ///            byte{8}, the value whole
  std::optional<uint64_t> readVarInt() {
    if (data.empty())
      return std::nullopt;
    unsigned extra = data[0] ? llvm::countr_zero(data[0]) : 8;
    if (data.size() < extra + 1)
      return std::nullopt;
    uint64_t value = 0;
    for (unsigned i = extra + 1; i-- > (data[0] ? 0 : 1);)
      value = (value << 8) | data[i];
    if (data[0])
      value >>= extra + 1;
    data = data.drop_front(extra + 1);
    return value;
  }

  std::optional<uint8_t> readByte() {
    if (data.empty())
      return std::nullopt;
    uint8_t byte = data[0];
    data = data.drop_front();
    return byte;
  }

  bool skip(uint64_t size) {
    if (data.size() < size)
      return false;
    data = data.drop_front(size);
    return true;
  }

  /// Skips the padding before data aligned to `alignment`, a power of two,
  /// which MLIR's reader counts from the address of the data in memory.
  bool align(uint64_t alignment) {
    while (reinterpret_cast<uintptr_t>(data.data()) & (alignment - 1))
      if (!skip(1))
        return false;
    return true;
  }

  /// string ::= byte* `\0`
  bool skipString() { return skip(llvm::find(data, 0) - data.begin() + 1); }

  /// section ::= id-and-is-aligned(byte) length(varint)
  ///             (alignment(varint) padding)? byte{length}
  ///
  /// `alignment` is 1 for a section without one. A section whose alignment
  /// is not a power of two or more than `maxAlignment` is read up to its
  /// alignment.
  bool readSection(uint8_t &id, uint64_t &alignment, uint64_t maxAlignment,
                   ArrayRef<uint8_t> &contents) {
    if (data.empty())
      return false;
    id = data[0] & 0x7f;
    bool aligned = data[0] & 0x80;
    data = data.drop_front();
    std::optional<uint64_t> length = readVarInt();
    if (!length)
      return false;
    alignment = 1;
    if (aligned) {
      std::optional<uint64_t> value = readVarInt();
      if (!value)
        return false;
      // MLIR's reader keeps the low 32 bits.
      alignment = uint32_t(*value);
      if (!llvm::isPowerOf2_64(alignment) || alignment > maxAlignment)
        return true;
      if (!align(alignment))
        return false;
    }
    if (data.size() < *length)
      return false;
    contents = data.take_front(*length);
    data = data.drop_front(*length);
    return true;
  }

private:
  ArrayRef<uint8_t> data;
};
} // namespace

/// Checks that the dialect groups of the attribute and type offset section
/// hold no more entries than its counts announce: MLIR's reader stores each
/// entry of a group without looking at its count.
///
/// offsets ::= group* (for the attributes, then for the types)
/// group   ::= dialect(varint) count(varint) entry-size(varint){count}
template <typename FailFn>
static LogicalResult checkOffsetGroups(StructureReader &section,
                                       uint64_t attributes, uint64_t types,
                                       FailFn fail) {
  for (auto [kind, remaining] :
       {std::pair(StringRef("attribute"), attributes),
        std::pair(StringRef("type"), types)}) {
    while (remaining) {
      std::optional<uint64_t> count;
      if (!section.readVarInt() || !(count = section.readVarInt()))
        return success();
      if (*count > remaining)
        return fail("bytecode " + kind + " group of " + Twine(*count) +
                    " entries where " + Twine(remaining) + " remain");
      for (uint64_t i = 0; i < *count; ++i)
        if (!section.readVarInt())
          return success();
      remaining -= *count;
    }
  }
  return success();
}

/// Checks that each string of the string section has a size of one at
/// least, its terminating NUL, which MLIR's reader drops without looking:
/// a size of 0 makes a string of the largest length.
///
/// strings ::= count(varint) size(varint){count} (byte* `\0`){count}
template <typename FailFn>
static LogicalResult checkStringSection(StructureReader &section,
                                        FailFn fail) {
  std::optional<uint64_t> strings = section.readVarInt();
  if (!strings || *strings > section.size())
    return success();
  for (uint64_t i = 0; i < *strings; ++i) {
    std::optional<uint64_t> size = section.readVarInt();
    if (!size)
      return success();
    if (!*size)
      return fail("bytecode string " + Twine(i) +
                  " has size 0, without its terminating NUL");
  }
  return success();
}

/// Checks the count of operation names that the dialect section gives
/// after its dialects, by which MLIR's reader sizes their table, against the
/// bytes that remain: each name takes one at least.
///
/// dialects ::= count(varint) dialect{count} op-name-count(varint)
///              op-name-group*
/// dialect  ::= (name << 1 | has-version)(varint) version-section?
template <typename FailFn>
static LogicalResult checkDialectSection(StructureReader &section,
                                         uint64_t version, FailFn fail) {
  std::optional<uint64_t> dialects = section.readVarInt();
  if (!dialects || *dialects > section.size() ||
      version < bytecode::kElideUnknownBlockArgLocation)
    return success();
  for (uint64_t i = 0; i < *dialects; ++i) {
    std::optional<uint64_t> name = section.readVarInt();
    if (!name)
      return success();
    uint8_t id;
    uint64_t alignment;
    ArrayRef<uint8_t> contents;
    if ((*name & 1) &&
        (!section.readSection(id, alignment, 1, contents) || alignment != 1))
      return success();
  }
  std::optional<uint64_t> opNames = section.readVarInt();
  if (opNames && *opNames > section.size())
    return fail("bytecode dialect section counts " + Twine(*opNames) +
                " operation names in the " + Twine(section.size()) +
                " bytes that remain");
  return success();
}

namespace {
/// What the IR section's walk keeps of an operation whose regions are
/// being read: the reader of its regions (the section's, or a section of
/// its own for an op isolated from above) and what remains of them.
struct RegionsBeingRead {
  explicit RegionsBeingRead(StructureReader *reader, uint64_t regions = 0)
      : reader(reader), regions(regions) {}

  StructureReader *reader;
  std::unique_ptr<StructureReader> isolatedSection;
  uint64_t regions, blocks = 0, ops = 0;
};
} // namespace

/// Checks the counts of the IR section by which MLIR's reader sizes its
/// containers before reading their elements (operations, blocks, values,
/// block arguments, results, operands, successors, regions), each against
/// the bytes that remain: every element takes one at least, the use-list
/// orders' too. Also checks that the top-level block has no arguments, which
/// MLIR's reader has no values for. The walk stops, leaving the rest to MLIR's reader, where
/// the section is cut short and for versions before native properties.
///
/// block     ::= (op-count << 1 | has-args)(varint)
///               (arg-count(varint) arg{arg-count} has-use-list-orders(byte)
///               use-lists(arg-count)?)? op{op-count}
/// arg       ::= (type << 1 | has-location)(varint) location(varint)?
/// op        ::= name(varint) mask(byte) location(varint) attributes(varint)?
///               properties(varint)? (count(varint) type(varint){count})?
///               (count(varint) operand(varint){count})?
///               (count(varint) successor(varint){count})?
///               use-lists(result-count)?
///               (region-count << 1 | isolated)(varint)? regions
/// use-lists(N) ::= count(varint, when N > 1) use-list{count, else 1}
/// use-list  ::= value(varint, when N > 1) (size << 1 | pairs)(varint)
///               index(varint){size}
/// regions   ::= region{region-count}, inline or, when isolated, in a
///               section of their own
/// region    ::= `0`(varint) | block-count(varint) value-count(varint)
///               block{block-count}
template <typename FailFn>
static LogicalResult checkIR(StructureReader &section, uint64_t version,
                             FailFn fail) {
  namespace mask = bytecode::OpEncodingMask;
  if (version < bytecode::kNativePropertiesEncoding ||
      version > bytecode::kVersion)
    return success();
  // Whether the walk goes on; it stops where MLIR's reader fails or reads
  // what the walk leaves to it.
  bool walking = true;
  std::optional<uint64_t> count;
  // Reads into `count` a count of elements, each a byte at least, that must
  // fit in what remains of `reader`; a `flagged` count has a flag in its low
  // bit.
  auto readCount = [&](StructureReader &reader, StringRef what,
                       bool flagged = false) {
    count = reader.readVarInt();
    walking = walking && count;
    if (walking && (*count >> flagged) > reader.size())
      return LogicalResult(fail("bytecode IR section counts " +
                                Twine(*count >> flagged) + " " + what +
                                " in the " + Twine(reader.size()) +
                                " bytes that remain"));
    return success();
  };
  auto skipVarInts = [&](StructureReader &reader, uint64_t n) {
    for (; n && walking; --n)
      walking = reader.readVarInt().has_value();
  };
  // Reads the use-list orders of a range of `values` values.
  auto readUseLists = [&](StructureReader &reader, uint64_t values) {
    uint64_t lists = 1;
    if (values > 1) {
      if (failed(readCount(reader, "use-list orders")))
        return failure();
      lists = walking ? *count : 0;
    }
    for (; lists && walking; --lists) {
      // The value, unless the range has one at most.
      if (values > 1)
        skipVarInts(reader, 1);
      if (failed(readCount(reader, "uses", /*flagged=*/true)))
        return failure();
      if (walking)
        skipVarInts(reader, *count >> 1);
    }
    return success();
  };
  // Reads a block header, its count of operations into `state.ops`.
  auto readBlockHeader = [&](RegionsBeingRead &state, bool topLevel) {
    StructureReader &reader = *state.reader;
    if (failed(readCount(reader, "operations", /*flagged=*/true)))
      return failure();
    if (!walking)
      return success();
    state.ops = *count >> 1;
    if (!(*count & 1))
      return success();
    if (topLevel)
      return LogicalResult(fail("bytecode top-level block has arguments"));
    if (failed(readCount(reader, "block arguments")))
      return failure();
    uint64_t args = walking ? *count : 0;
    for (uint64_t arg = args; arg && walking; --arg) {
      std::optional<uint64_t> type = reader.readVarInt();
      walking = type && (!(*type & 1) || reader.readVarInt());
    }
    std::optional<uint8_t> hasUseListOrders = reader.readByte();
    walking = walking && hasUseListOrders;
    if (walking && *hasUseListOrders)
      return readUseLists(reader, args);
    return success();
  };

  SmallVector<RegionsBeingRead> stack;
  stack.emplace_back(&section);
  if (failed(readBlockHeader(stack.back(), /*topLevel=*/true)))
    return failure();
  while (!stack.empty() && walking) {
    RegionsBeingRead &state = stack.back();
    StructureReader &reader = *state.reader;
    if (state.ops) {
      --state.ops;
      std::optional<uint8_t> opMask;
      if (!reader.readVarInt() || !(opMask = reader.readByte()))
        break;
      skipVarInts(reader, 1 + bool(*opMask & mask::kHasAttrs) +
                              bool(*opMask & mask::kHasProperties));
      uint64_t results = 0;
      for (auto [bit, what] : {std::pair(mask::kHasResults, "results"),
                               std::pair(mask::kHasOperands, "operands"),
                               std::pair(mask::kHasSuccessors, "successors")}) {
        if (!walking || !(*opMask & bit))
          continue;
        if (failed(readCount(reader, what)))
          return failure();
        if (!walking)
          break;
        if (bit == mask::kHasResults)
          results = *count;
        skipVarInts(reader, *count);
      }
      if (walking && (*opMask & mask::kHasUseListOrders) &&
          failed(readUseLists(reader, results)))
        return failure();
      if (!walking)
        break;
      if (!(*opMask & mask::kHasInlineRegions))
        continue;
      if (failed(readCount(reader, "regions", /*flagged=*/true)))
        return failure();
      if (!walking)
        break;
      uint64_t regions = *count >> 1;
      if (!regions)
        continue;
      RegionsBeingRead nested(&reader, regions);
      if (*count & 1) {
        uint8_t id;
        uint64_t alignment;
        ArrayRef<uint8_t> contents;
        if (!reader.readSection(id, alignment, 1, contents) || alignment != 1 ||
            id != bytecode::Section::kIR)
          break;
        nested.isolatedSection = std::make_unique<StructureReader>(contents);
        nested.reader = nested.isolatedSection.get();
      }
      stack.push_back(std::move(nested));
      continue;
    }
    if (state.blocks) {
      --state.blocks;
      if (failed(readBlockHeader(state, /*topLevel=*/false)))
        return failure();
      continue;
    }
    if (state.regions) {
      --state.regions;
      if (failed(readCount(reader, "blocks")))
        return failure();
      if (!walking)
        break;
      uint64_t blocks = *count;
      if (!blocks)
        continue;
      if (failed(readCount(reader, "values")))
        return failure();
      if (!walking)
        break;
      state.blocks = blocks - 1;
      if (failed(readBlockHeader(state, /*topLevel=*/false)))
        return failure();
      continue;
    }
    stack.pop_back();
  }
  return success();
}

/// Checks in the framing of `input` what MLIR's reader takes on trust or
/// reports more than once: the counts that open the sections, whose
/// containers it sizes before reading their elements (each element takes a
/// byte at least), the counts of the attribute and type groups, a top-level
/// block without arguments, which it has no values for, and the sections'
/// alignments. Anything else wrong is left to MLIR's reader, which reports
/// it.
///
/// file ::= magic version(varint) producer(string) section*
static LogicalResult checkStructure(llvm::MemoryBufferRef input,
                                    MLIRContext *context) {
  ArrayRef<uint8_t> bytes(
      reinterpret_cast<const uint8_t *>(input.getBufferStart()),
      input.getBufferSize());
  StructureReader reader(bytes);
  std::optional<uint64_t> version;
  if (!reader.skip(4) || !(version = reader.readVarInt()) ||
      !reader.skipString())
    return success();
  auto fail = [&](const Twine &message) {
    return emitError(FileLineColLoc::get(context, input.getBufferIdentifier(),
                                         0, 0),
                     message);
  };
  // MLIR's reader needs a section's alignment in the input's address.
  uint64_t maxAlignment =
      uint64_t(1) << llvm::countr_zero(
          reinterpret_cast<uintptr_t>(input.getBufferStart()));
  while (!reader.empty()) {
    uint8_t id;
    uint64_t alignment;
    ArrayRef<uint8_t> contents;
    if (!reader.readSection(id, alignment, maxAlignment, contents))
      return success();
    // MLIR's reader reports a bad alignment twice.
    if (!llvm::isPowerOf2_64(alignment) || alignment > maxAlignment)
      return fail("bytecode section " + Twine(unsigned(id)) +
                  " has alignment " + Twine(alignment) + ", which " +
                  (llvm::isPowerOf2_64(alignment)
                       ? "the input's place in memory does not have"
                       : "is not a power of two"));
    StructureReader section(contents);
    uint64_t elements = 0;
    StringRef name;
    switch (id) {
    case bytecode::Section::kString:
      name = "string";
      elements = StructureReader(contents).readVarInt().value_or(0);
      if (failed(checkStringSection(section, fail)))
        return failure();
      break;
    case bytecode::Section::kDialect:
      name = "dialect";
      elements = StructureReader(contents).readVarInt().value_or(0);
      if (failed(checkDialectSection(section, *version, fail)))
        return failure();
      break;
    case bytecode::Section::kProperties:
      name = "properties";
      elements = section.readVarInt().value_or(0);
      break;
    case bytecode::Section::kAttrTypeOffset: {
      // The attributes' count, then the types'.
      name = "attribute and type offset";
      uint64_t attributes = section.readVarInt().value_or(0);
      uint64_t types = section.readVarInt().value_or(0);
      elements = std::max({attributes, types, attributes + types});
      if (elements <= contents.size() &&
          failed(checkOffsetGroups(section, attributes, types, fail)))
        return failure();
      break;
    }
    case bytecode::Section::kIR:
      if (failed(checkIR(section, *version, fail)))
        return failure();
      break;
    default:
      break;
    }
    if (elements > contents.size())
      return fail("bytecode " + name + " section counts " + Twine(elements) +
                  " entries in " + Twine(contents.size()) + " bytes");
  }
  return success();
}

LogicalResult varn::guardBytecodeReader(ParserConfig &config,
                                        llvm::MemoryBufferRef input) {
  if (!isBytecode(input))
    return success();
  if (failed(checkStructure(input, config.getContext())))
    return failure();
  uint64_t inputSize = input.getBufferSize();
  auto state = std::make_shared<GuardState>();
  // Every entry takes a byte of the input at least, and MLIR's reader reads
  // one again only after deferring one it refers to.
  state->maxReads = 64 * inputSize + 1024;
  state->inputSize = inputSize;
  BytecodeReaderConfig &bytecode = config.getBytecodeReaderConfig();
  bytecode.attachAttributeCallback(
      [state](DialectBytecodeReader &reader, StringRef dialectName,
              Attribute &entry) {
        return guardedRead(
            *state, reader, dialectName, entry, "attribute",
            [](const BytecodeDialectInterface &interface,
               DialectBytecodeReader &reader) {
              return interface.readAttribute(reader);
            });
      });
  bytecode.attachTypeCallback([state](DialectBytecodeReader &reader,
                                      StringRef dialectName, Type &entry) {
    return guardedRead(*state, reader, dialectName, entry, "type",
                       [](const BytecodeDialectInterface &interface,
                          DialectBytecodeReader &reader) {
                         return interface.readType(reader);
                       });
  });
  return success();
}

OwningOpRef<Operation *> varn::readGuarded(
    ParserConfig &config, llvm::MemoryBufferRef input,
    llvm::function_ref<OwningOpRef<Operation *>()> parse) {
  if (failed(guardBytecodeReader(config, input)))
    return nullptr;
  bool reported = false;
  OwningOpRef<Operation *> op;
  {
    // Notes errors and hands them on to the handlers before it.
    ScopedDiagnosticHandler watch(config.getContext(), [&](Diagnostic &diag) {
      reported |= diag.getSeverity() == DiagnosticSeverity::Error;
      return failure();
    });
    op = parse();
  }
  if (!op && !reported && isBytecode(input))
    emitError(FileLineColLoc::get(config.getContext(),
                                  input.getBufferIdentifier(), 0, 0),
              "malformed bytecode, which MLIR's reader refused without "
              "saying why");
  return op;
}
