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
  if (!reader.skip(4) || !reader.readVarInt() || !reader.skipString())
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
    case bytecode::Section::kIR: {
      // block-header ::= (op-count << 1 | has-arguments)(varint) ...
      std::optional<uint64_t> header = section.readVarInt();
      if (header && (*header & 1))
        return fail("bytecode top-level block has arguments");
      break;
    }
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
