//===- BytecodeWriter.cpp - Writing hardware modules as bytecode ----------===//
//
// The second walk: with the numbering of the first, the writer builds each
// section in flat buffers (the large ones in chains of them, so that no
// buffer is copied to grow and the body of an isolated region is never
// copied into its parent's section) and writes them out in one go. The IR
// is built first, so that the tables only it needs are freed before the
// attributes and types are encoded. The file holds, in this order: the
// dialects and op names, the offsets and then the encodings of the
// attributes and types, the IR, the (empty) resource sections, the strings
// and the properties, as MLIR's writer orders them.
//
//===----------------------------------------------------------------------===//

#include "varn/Bytecode/BytecodeWriter.h"

#include "EncodingEmitter.h"
#include "IRNumbering.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/Bytecode/Encoding.h"
#include "mlir/IR/Location.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Support/xxhash.h"

#include <algorithm>
#include <optional>

using namespace mlir;
using namespace varn::bytecode;

namespace {
/// The strings of the string section, each once, in the order first written.
class StringSection {
public:
  uint32_t insert(StringRef str) {
    auto [it, isNew] = numbers.try_emplace(str, strings.size());
    if (isNew)
      strings.push_back(str);
    return it->second;
  }

  void write(EncodingEmitter &out) const {
    out.emitVarInt(strings.size());
    for (StringRef str : llvm::reverse(strings))
      out.emitVarInt(str.size() + 1);
    for (StringRef str : strings)
      out.emitNulTerminatedString(str);
  }

private:
  llvm::DenseMap<StringRef, uint32_t> numbers;
  std::vector<StringRef> strings;
};

/// Writes the encodings of attributes, types and properties with the
/// numbers of the first walk.
class EntryWriter : public DialectBytecodeWriter {
public:
  EntryWriter(const IRNumbering &numbering, StringSection &strings)
      : numbering(numbering), strings(strings) {}

  void setOutput(EncodingEmitter &emitter) { out = &emitter; }

  void writeAttribute(Attribute attr) override {
    out->emitVarInt(numbering.attrs.indexOf(attr.getAsOpaquePointer()));
  }
  void writeOptionalAttribute(Attribute attr) override {
    if (!attr)
      return out->emitVarInt(0);
    out->emitVarIntWithFlag(
        numbering.attrs.indexOf(attr.getAsOpaquePointer()), true);
  }
  void writeType(Type type) override {
    out->emitVarInt(numbering.types.indexOf(type.getAsOpaquePointer()));
  }
  void writeResourceHandle(const AsmDialectResourceHandle &) override {
    // The numbering leaves modules with resources to MLIR's writer.
    llvm_unreachable("resource handles are not written by this writer");
  }
  void writeVarInt(uint64_t value) override { out->emitVarInt(value); }
  void writeSignedVarInt(int64_t value) override {
    out->emitSignedVarInt(value);
  }
  void writeAPIntWithKnownWidth(const APInt &value) override {
    unsigned bitWidth = value.getBitWidth();
    if (bitWidth <= 8)
      return out->emitByte(static_cast<uint8_t>(value.getLimitedValue()));
    if (bitWidth <= 64)
      return out->emitSignedVarInt(
          static_cast<int64_t>(value.getLimitedValue()));
    unsigned numActiveWords = value.getActiveWords();
    out->emitVarInt(numActiveWords);
    const uint64_t *words = value.getRawData();
    for (unsigned i = 0; i != numActiveWords; ++i)
      out->emitSignedVarInt(static_cast<int64_t>(words[i]));
  }
  void writeAPFloatWithKnownSemantics(const APFloat &value) override {
    writeAPIntWithKnownWidth(value.bitcastToAPInt());
  }
  void writeOwnedString(StringRef str) override {
    out->emitVarInt(strings.insert(str));
  }
  void writeOwnedBlob(ArrayRef<char> blob) override {
    out->emitVarInt(blob.size());
    out->emitBytes(ArrayRef<uint8_t>(
        reinterpret_cast<const uint8_t *>(blob.data()), blob.size()));
  }
  void writeOwnedBool(bool value) override { out->emitByte(value); }
  int64_t getBytecodeVersion() const override {
    return mlir::bytecode::kVersion;
  }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }

private:
  const IRNumbering &numbering;
  StringSection &strings;
  EncodingEmitter *out = nullptr;
};

/// A section built in a chain of buffers, none of which is copied to grow:
/// a new link begins once the last has grown past a megabyte, and an
/// isolated region's section is built on its own and then linked in whole.
class ChainedEmitter {
public:
  ChainedEmitter() { links.emplace_back(); }

  /// The buffer to write the next op or entry into, which the next call may
  /// leave.
  EncodingEmitter &current() {
    if (links.back().size() >= kLinkSize) {
      links.emplace_back();
      links.back().reserve(kLinkSize + kLinkSlack);
    }
    return links.back();
  }

  size_t size() const {
    size_t total = 0;
    for (const EncodingEmitter &link : links)
      total += link.size();
    return total;
  }

  /// Appends the section `id` holding `content`.
  void appendSection(uint8_t id, ChainedEmitter &&content) {
    current().emitByte(id);
    current().emitVarInt(content.size());
    for (EncodingEmitter &link : content.links)
      links.push_back(std::move(link));
    links.emplace_back();
  }

  /// Writes the section `id` holding what was built.
  void writeSection(llvm::raw_ostream &os, uint8_t id) const {
    writeSectionHeader(os, id, size());
    for (const EncodingEmitter &link : links)
      writeBytes(os, link.data());
  }

  /// Writes the section `id` holding `content`.
  static void writeSection(llvm::raw_ostream &os, uint8_t id,
                           const EncodingEmitter &content) {
    writeSectionHeader(os, id, content.size());
    writeBytes(os, content.data());
  }

  static void writeSectionHeader(llvm::raw_ostream &os, uint8_t id,
                                 size_t size) {
    EncodingEmitter header;
    header.emitByte(id);
    header.emitVarInt(size);
    writeBytes(os, header.data());
  }

  /// Links `link` in after what was built.
  void appendLink(EncodingEmitter &&link) {
    links.push_back(std::move(link));
    links.emplace_back();
  }

  static void writeBytes(llvm::raw_ostream &os, ArrayRef<uint8_t> bytes) {
    os.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  }

private:
  /// A link's size, and what an op or an entry may add beyond it without
  /// growing the link.
  static constexpr size_t kLinkSize = 1 << 20, kLinkSlack = 1 << 12;
  // LLVM's vector moves its elements when it grows, where `std::vector`
  // would copy them: a `SmallVector` moves without `noexcept`.
  llvm::SmallVector<EncodingEmitter, 0> links;
};

class Writer {
public:
  Writer(IRNumbering &numbering)
      : numbering(numbering), entries(numbering, strings) {}

  void write(Operation *root, llvm::raw_ostream &os);

private:
  void writeDialectSection(EncodingEmitter &out);
  void writeAttrTypeSections(EncodingEmitter &offsets, ChainedEmitter &out);
  void writeOp(ChainedEmitter &out, Operation *op);
  void writeRegion(ChainedEmitter &out, Region &region);
  uint32_t getPropertiesIndex(Operation *op);
  uint32_t getValueIndex(Value value) const;
  uint32_t getTypeIndex(Type type) {
    if (type != lastType) {
      lastType = type;
      lastTypeIndex = numbering.types.indexOf(type.getAsOpaquePointer());
    }
    return lastTypeIndex;
  }

  /// Writes the use-list orders of `values`, the results of an op or the
  /// arguments of a block, that MLIR's reader would not rebuild by itself;
  /// returns how many.
  unsigned writeUseListOrders(EncodingEmitter &out, ValueRange values);

  IRNumbering &numbering;
  StringSection strings;
  EntryWriter entries;
  /// The op name and type written last, which the next op most often
  /// shares.
  std::optional<OperationName> lastOpName;
  unsigned lastOpNameIndex = 0;
  Type lastType;
  uint32_t lastTypeIndex = 0;
  /// The next op and region of the numbering's walk.
  size_t nextOp = 0;
  size_t nextRegion = 0;

  /// The properties section: each encoding once, after its size.
  EncodingEmitter properties;
  uint32_t numProperties = 0;
  EncodingEmitter scratch;
  struct PropertiesEntry {
    uint32_t index;
    size_t offset;
    size_t size;
  };
  llvm::DenseMap<uint64_t, PropertiesEntry> propertiesByKey;

  /// Buffers of `writeUseListOrders`, kept between calls.
  llvm::SmallVector<OpOperand *> uses;
  llvm::SmallVector<unsigned> sorted;
  EncodingEmitter useListOrders;
};
} // namespace

void Writer::writeDialectSection(EncodingEmitter &out) {
  out.emitVarInt(numbering.dialects.size());
  for (const DialectNumbering &dialect : numbering.dialects)
    out.emitVarIntWithFlag(strings.insert(dialect.name),
                           /*hasVersion=*/false);

  // The op names, grouped by dialect in the order of their numbers.
  std::vector<const OpNameNumbering *> byIndex(numbering.opNames.size());
  for (const OpNameNumbering &opName : numbering.opNames)
    byIndex[opName.index] = &opName;
  out.emitVarInt(byIndex.size());
  for (size_t begin = 0, e = byIndex.size(); begin != e;) {
    unsigned dialect = byIndex[begin]->dialect;
    size_t end = begin;
    while (end != e && byIndex[end]->dialect == dialect)
      ++end;
    out.emitVarInt(dialect);
    out.emitVarInt(end - begin);
    StringRef prefix = numbering.dialects[dialect].name;
    for (; begin != end; ++begin) {
      StringRef name =
          byIndex[begin]->name.getStringRef().drop_front(prefix.size() + 1);
      out.emitVarIntWithFlag(strings.insert(name), /*isRegistered=*/true);
    }
  }
}

void Writer::writeAttrTypeSections(EncodingEmitter &offsets,
                                   ChainedEmitter &chain) {
  offsets.emitVarInt(numbering.attrs.size());
  offsets.emitVarInt(numbering.types.size());
  auto writeEntries = [&](const AttrTypeNumbering &table, auto encode) {
    size_t at = 0;
    for (auto [dialect, count] : table.dialectRuns) {
      offsets.emitVarInt(dialect);
      offsets.emitVarInt(count);
      const BytecodeDialectInterface *interface =
          numbering.dialects[dialect].interface;
      for (uint32_t end = at + count; at != end; ++at) {
        EncodingEmitter &out = chain.current();
        entries.setOutput(out);
        size_t begin = out.size();
        encode(interface, table.numbers[at]);
        offsets.emitVarIntWithFlag(out.size() - begin,
                                   /*hasCustomEncoding=*/true);
      }
    }
  };
  // The numbering made sure that every entry has an encoding.
  writeEntries(numbering.attrs, [&](const BytecodeDialectInterface *interface,
                                    const void *pointer) {
    (void)interface->writeAttribute(Attribute::getFromOpaquePointer(pointer),
                                    entries);
  });
  writeEntries(numbering.types, [&](const BytecodeDialectInterface *interface,
                                    const void *pointer) {
    (void)interface->writeType(Type::getFromOpaquePointer(pointer), entries);
  });
}

uint32_t Writer::getValueIndex(Value value) const {
  if (auto result = dyn_cast<OpResult>(value))
    return numbering.firstValue[numbering.ops.lookup(result.getOwner())] +
           result.getResultNumber();
  // Every region this writer writes is isolated and holds one block.
  return cast<BlockArgument>(value).getArgNumber();
}

uint32_t Writer::getPropertiesIndex(Operation *op) {
  scratch.clear();
  entries.setOutput(scratch);
  cast<BytecodeOpInterface>(op).writeProperties(entries);
  ArrayRef<uint8_t> bytes = scratch.data();
  // Most encodings are a few bytes (an attribute's number or two): those are
  // their own key.
  uint64_t key = uint64_t(bytes.size()) << 56;
  if (bytes.size() < 8)
    for (auto [i, byte] : llvm::enumerate(bytes))
      key |= uint64_t(byte) << (8 * i);
  else
    key = llvm::xxh3_64bits(bytes);
  auto [it, isNew] = propertiesByKey.try_emplace(key);
  if (!isNew) {
    PropertiesEntry &entry = it->second;
    if (entry.size == bytes.size() &&
        std::equal(bytes.begin(), bytes.end(),
                   properties.data().begin() + entry.offset))
      return entry.index;
  }
  properties.emitVarInt(bytes.size());
  size_t offset = properties.size();
  properties.emitBytes(bytes);
  // A hash shared by different encodings keeps the first.
  if (isNew)
    it->second = {numProperties, offset, bytes.size()};
  return numProperties++;
}

unsigned Writer::writeUseListOrders(EncodingEmitter &out, ValueRange values) {
  // MLIR's reader puts each use it reads first in its value's list, so a
  // list it rebuilds by itself holds the uses in the reverse order of the
  // walk; any other order is written as the place in the list of each use,
  // the uses in that reverse order. The uses of a value are in its block
  // (every region written is isolated and of one block), where the block's
  // cached order of its ops compares two ops at once; the verifier that may
  // run beside the writer never reads that order in a graph region.
  auto isAfter = [](OpOperand *a, OpOperand *b) {
    Operation *ownerA = a->getOwner(), *ownerB = b->getOwner();
    if (ownerA == ownerB)
      return a->getOperandNumber() > b->getOperandNumber();
    return ownerB->isBeforeInBlock(ownerA);
  };
  unsigned numOrders = 0;
  for (auto [valueNumber, value] : llvm::enumerate(values)) {
    if (value.use_empty() || value.hasOneUse())
      continue;
    uses.clear();
    for (OpOperand &use : value.getUses())
      uses.push_back(&use);
    bool inReaderOrder = true;
    for (size_t i = 1, e = uses.size(); i != e && inReaderOrder; ++i)
      inReaderOrder = isAfter(uses[i - 1], uses[i]);
    if (inReaderOrder)
      continue;
    sorted.resize(uses.size());
    for (unsigned i = 0, e = uses.size(); i != e; ++i)
      sorted[i] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [&](unsigned a, unsigned b) {
      return isAfter(uses[a], uses[b]);
    });
    ++numOrders;
    // The order of a lone value is written without its count and number.
    if (values.size() != 1)
      out.emitVarInt(valueNumber);
    out.emitVarIntWithFlag(sorted.size(), /*isIndexPairEncoding=*/false);
    for (unsigned position : sorted)
      out.emitVarInt(position);
  }
  return numOrders;
}

void Writer::writeOp(ChainedEmitter &chain, Operation *op) {
  using namespace mlir::bytecode;
  uint8_t mask = 0;
  DictionaryAttr dictionary = op->getRawDictionaryAttrs();
  bool hasAttrs = dictionary && !dictionary.empty();
  if (hasAttrs)
    mask |= OpEncodingMask::kHasAttrs;
  bool hasProperties = op->getPropertiesStorageSize() != 0;
  uint32_t propertiesIndex = 0;
  if (hasProperties) {
    mask |= OpEncodingMask::kHasProperties;
    propertiesIndex = getPropertiesIndex(op);
  }
  if (op->getNumResults() != 0)
    mask |= OpEncodingMask::kHasResults;
  if (op->getNumOperands() != 0)
    mask |= OpEncodingMask::kHasOperands;
  useListOrders.clear();
  unsigned numOrders = writeUseListOrders(useListOrders, op->getResults());
  if (numOrders != 0)
    mask |= OpEncodingMask::kHasUseListOrders;
  if (op->getNumRegions() != 0)
    mask |= OpEncodingMask::kHasInlineRegions;

  EncodingEmitter &out = chain.current();
  if (op->getName() != lastOpName) {
    lastOpName = op->getName();
    lastOpNameIndex = numbering.getOpNameIndex(op->getName());
  }
  out.emitVarInt(lastOpNameIndex);
  out.emitByte(mask);
  out.emitVarInt(numbering.opLocation[nextOp++]);
  if (hasAttrs)
    out.emitVarInt(numbering.attrs.indexOf(dictionary.getAsOpaquePointer()));
  if (hasProperties)
    out.emitVarInt(propertiesIndex);
  if (op->getNumResults() != 0) {
    out.emitVarInt(op->getNumResults());
    for (Type type : op->getResultTypes())
      out.emitVarInt(getTypeIndex(type));
  }
  if (op->getNumOperands() != 0) {
    out.emitVarInt(op->getNumOperands());
    for (Value operand : op->getOperands())
      out.emitVarInt(getValueIndex(operand));
  }
  if (numOrders != 0) {
    if (op->getNumResults() != 1)
      out.emitVarInt(numOrders);
    out.emitBytes(useListOrders.data());
  }
  if (op->getNumRegions() == 0)
    return;
  bool isolated = op->hasTrait<OpTrait::IsIsolatedFromAbove>();
  out.emitVarIntWithFlag(op->getNumRegions(), isolated);
  for (Region &region : op->getRegions()) {
    if (!isolated) {
      // Only empty regions are left here by the numbering.
      chain.current().emitVarInt(0);
      continue;
    }
    ChainedEmitter section;
    writeRegion(section, region);
    chain.appendSection(Section::kIR, std::move(section));
  }
}

void Writer::writeRegion(ChainedEmitter &chain, Region &region) {
  EncodingEmitter &out = chain.current();
  if (region.empty()) {
    out.emitVarInt(0);
    return;
  }
  IRNumbering::RegionCounts counts = numbering.regions[nextRegion++];
  out.emitVarInt(/*numBlocks=*/1);
  out.emitVarInt(counts.numValues);
  Block &block = region.front();
  bool hasArgs = block.getNumArguments() != 0;
  out.emitVarIntWithFlag(counts.numOps, hasArgs);
  if (hasArgs) {
    out.emitVarInt(block.getNumArguments());
    for (BlockArgument arg : block.getArguments()) {
      Location loc = arg.getLoc();
      bool hasLoc = !isa<UnknownLoc>(loc);
      out.emitVarIntWithFlag(
          numbering.types.indexOf(arg.getType().getAsOpaquePointer()), hasLoc);
      if (hasLoc)
        out.emitVarInt(
            numbering.attrs.indexOf(Attribute(loc).getAsOpaquePointer()));
    }
    useListOrders.clear();
    unsigned numOrders = writeUseListOrders(useListOrders, block.getArguments());
    if (numOrders == 0) {
      out.emitByte(0);
    } else {
      out.emitByte(mlir::bytecode::OpEncodingMask::kHasUseListOrders);
      if (block.getNumArguments() != 1)
        out.emitVarInt(numOrders);
      out.emitBytes(useListOrders.data());
    }
  }
  for (Operation &op : block)
    writeOp(chain, &op);
}

void Writer::write(Operation *root, llvm::raw_ostream &os) {
  using namespace mlir::bytecode;
  EncodingEmitter dialectSection;
  writeDialectSection(dialectSection);

  // The IR first, so that the tables of ops are freed before the attributes
  // and types are encoded.
  ChainedEmitter irSection;
  irSection.current().emitVarIntWithFlag(/*numOps=*/1, /*hasArgs=*/false);
  writeOp(irSection, root);
  numbering.releaseOps();

  EncodingEmitter offsetSection;
  ChainedEmitter attrTypeSection;
  writeAttrTypeSections(offsetSection, attrTypeSection);

  ChainedEmitter resourceOffsetSection, resourceSection, stringSection,
      propertiesSection;
  resourceOffsetSection.current().emitVarInt(/*numResourceGroups=*/0);
  strings.write(stringSection.current());
  propertiesSection.current().emitVarInt(numProperties);
  propertiesSection.appendLink(std::move(properties));

  EncodingEmitter header;
  header.emitBytes({'M', 'L', 0xEF, 'R'});
  header.emitVarInt(kVersion);
  header.emitNulTerminatedString("MLIR" LLVM_VERSION_STRING);
  ChainedEmitter::writeBytes(os, header.data());
  ChainedEmitter::writeSection(os, Section::kDialect, dialectSection);
  ChainedEmitter::writeSection(os, Section::kAttrTypeOffset, offsetSection);
  attrTypeSection.writeSection(os, Section::kAttrType);
  irSection.writeSection(os, Section::kIR);
  resourceOffsetSection.writeSection(os, Section::kResourceOffset);
  resourceSection.writeSection(os, Section::kResource);
  stringSection.writeSection(os, Section::kString);
  propertiesSection.writeSection(os, Section::kProperties);
}

LogicalResult varn::writeOwnBytecode(Operation *op, llvm::raw_ostream &os) {
  IRNumbering numbering(op);
  if (!numbering.isSupported())
    return failure();
  Writer(numbering).write(op, os);
  return success();
}

LogicalResult varn::writeBytecode(Operation *op, llvm::raw_ostream &os) {
  if (succeeded(writeOwnBytecode(op, os)))
    return success();
  return writeBytecodeToFile(op, os);
}
