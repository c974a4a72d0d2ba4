//===- BytecodeReaderGuard.cpp - Bytecode that ends its reading -----------===//

#include "varn/Dialect/BytecodeReaderGuard.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Bytecode/BytecodeReaderConfig.h"
#include "mlir/Bytecode/Encoding.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/MemoryBufferRef.h"

#include <memory>
#include <optional>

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
  entry = readEntry(*interface, reader);
  state.reading.erase(&entry);
  return success(static_cast<bool>(entry));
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
/// the bytes that remain: every element takes one at least. Also checks
/// that the top-level block has no arguments, which MLIR's reader has no
/// values for. The walk stops, leaving the rest to MLIR's reader, where the
/// section is cut short, at use-list orders, and for versions before native
/// properties.
///
/// block     ::= (op-count << 1 | has-args)(varint)
///               (arg-count(varint) arg{arg-count} has-use-list-orders(byte))?
///               op{op-count}
/// arg       ::= (type << 1 | has-location)(varint) location(varint)?
/// op        ::= name(varint) mask(byte) location(varint) attributes(varint)?
///               properties(varint)? (count(varint) type(varint){count})?
///               (count(varint) operand(varint){count})?
///               (count(varint) successor(varint){count})?
///               (region-count << 1 | isolated)(varint)? regions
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
    for (uint64_t arg = walking ? *count : 0; arg && walking; --arg) {
      std::optional<uint64_t> type = reader.readVarInt();
      walking = type && (!(*type & 1) || reader.readVarInt());
    }
    // Use-list orders are left to MLIR's reader.
    std::optional<uint8_t> hasUseListOrders = reader.readByte();
    walking = walking && hasUseListOrders && !*hasUseListOrders;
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
      for (auto [bit, what] : {std::pair(mask::kHasResults, "results"),
                               std::pair(mask::kHasOperands, "operands"),
                               std::pair(mask::kHasSuccessors, "successors")}) {
        if (!walking || !(*opMask & bit))
          continue;
        if (failed(readCount(reader, what)))
          return failure();
        if (walking)
          skipVarInts(reader, *count);
      }
      if (!walking || (*opMask & mask::kHasUseListOrders))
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
      elements = section.readVarInt().value_or(0);
      break;
    case bytecode::Section::kDialect:
      name = "dialect";
      elements = section.readVarInt().value_or(0);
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
