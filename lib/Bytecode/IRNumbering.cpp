//===- IRNumbering.cpp - Numbering a module for its bytecode --------------===//

#include "IRNumbering.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/Bytecode/Encoding.h"
#include "mlir/IR/Location.h"

#include <algorithm>

using namespace mlir;
using namespace varn::bytecode;

namespace {
/// Walks an encoding without writing it: numbers the attributes and types it
/// refers to, and tells whether it wrote anything at all.
class NumberingWriter : public DialectBytecodeWriter {
public:
  explicit NumberingWriter(IRNumbering &state) : state(state) {}

  bool wroteAnything = false;

  void writeAttribute(Attribute attr) override {
    wroteAnything = true;
    state.number(attr);
  }
  void writeOptionalAttribute(Attribute attr) override {
    wroteAnything = true;
    if (attr)
      state.number(attr);
  }
  void writeType(Type type) override {
    wroteAnything = true;
    state.number(type);
  }
  void writeResourceHandle(const AsmDialectResourceHandle &) override {
    wroteAnything = true;
    state.markUnsupported();
  }
  void writeVarInt(uint64_t) override { wroteAnything = true; }
  void writeSignedVarInt(int64_t) override { wroteAnything = true; }
  void writeAPIntWithKnownWidth(const APInt &) override {
    wroteAnything = true;
  }
  void writeAPFloatWithKnownSemantics(const APFloat &) override {
    wroteAnything = true;
  }
  void writeOwnedString(StringRef) override { wroteAnything = true; }
  void writeOwnedBlob(ArrayRef<char>) override { wroteAnything = true; }
  void writeOwnedBool(bool) override { wroteAnything = true; }
  int64_t getBytecodeVersion() const override {
    return mlir::bytecode::kVersion;
  }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }

private:
  IRNumbering &state;
};
} // namespace

// The result maps a first-met number to its final index. With dialects {0, 1, 0, 0} and counts {1,
// 5, 1, 3}, dialect 0 takes entry 3 first (count 3), then entries 0 and 2, and dialect 1 takes
// entry 1, which gives {1, 3, 2, 0} and the runs {0, 3} and {1, 1}. The dialect count passed in
// must cover the dialect numbers stored, since perDialect is indexed by them.
std::vector<uint32_t> AttrTypeNumbering::finish(unsigned numDialects) {
  // Grouped by dialect, in the dialects' order; within a dialect the entries
  // referred to more than once first, the busiest first, the others in the
  // order met. Most entries (an op's location) are referred to once, so only
  // the few others are sorted.
  size_t count = refCount.size();
  llvm::SmallVector<uint32_t> perDialect(numDialects, 0);
  for (uint16_t d : dialect)
    ++perDialect[d];
  std::vector<uint32_t> index(count, 0);
  dialectRuns.clear();
  uint32_t next = 0;
  std::vector<uint32_t> shared;
  for (unsigned d = 0; d != numDialects; ++d) {
    if (!perDialect[d])
      continue;
    dialectRuns.push_back({d, perDialect[d]});
    shared.clear();
    for (uint32_t n = 0; n != count; ++n)
      if (dialect[n] == d && refCount[n] > 1)
        shared.push_back(n);
    std::stable_sort(shared.begin(), shared.end(), [&](uint32_t a, uint32_t b) {
      return refCount[a] > refCount[b];
    });
    for (uint32_t n : shared)
      index[n] = next++;
    for (uint32_t n = 0; n != count; ++n)
      if (dialect[n] == d && refCount[n] == 1)
        index[n] = next++;
  }
  refCount = std::vector<uint32_t>();
  dialect = std::vector<uint16_t>();
  // renumber marks moved entries in the top bit of index and clears the marks before it returns,
  // so index can still be handed back.
  numbers.renumber(index);
  return index;
}

IRNumbering::IRNumbering(Operation *root) {
  // An op and its location at least, and a value, for most ops.
  size_t numOps = 0;
  uintptr_t opsBegin = UINTPTR_MAX, opsEnd = 0;
  uintptr_t locationsBegin = UINTPTR_MAX, locationsEnd = 0;
  root->walk([&](Operation *op) {
    ++numOps;
    auto opAddress = reinterpret_cast<uintptr_t>(op);
    auto locationAddress =
        reinterpret_cast<uintptr_t>(op->getLoc().getAsOpaquePointer());
    opsBegin = std::min(opsBegin, opAddress);
    opsEnd = std::max(opsEnd, opAddress);
    locationsBegin = std::min(locationsBegin, locationAddress);
    locationsEnd = std::max(locationsEnd, locationAddress);
  });
  ops.reserve(numOps);
  // reserve has to come first: the address factor is computed from the slot count, and with no
  // slots it would be zero, which selects the hash.
  ops.placeInAddressOrder(opsBegin, opsEnd);
  firstValue.reserve(numOps);
  opLocation.reserve(numOps);
  attrs.numbers.reserve(numOps + 16);
  attrs.refCount.reserve(numOps + 16);
  attrs.dialect.reserve(numOps + 16);
  // Other attributes share this table. An address outside the range of locations, even below it
  // since the subtraction wraps, is clamped to the last offset and finds a slot by probing.
  attrs.numbers.placeInAddressOrder(locationsBegin, locationsEnd);

  number(root);
  // An unsupported module can leave the tables partly filled and in first-met order, so
  // isSupported must be checked before indices are used.
  if (!supported)
    return;

  // Op names are numbered by dialect, each dialect's the busiest first, then
  // in the order met.
  std::vector<unsigned> byDialect(opNames.size());
  for (unsigned i = 0, e = opNames.size(); i != e; ++i)
    byDialect[i] = i;
  std::stable_sort(byDialect.begin(), byDialect.end(),
                   [&](unsigned a, unsigned b) {
                     const OpNameNumbering &x = opNames[a], &y = opNames[b];
                     if (x.dialect != y.dialect)
                       return x.dialect < y.dialect;
                     return x.refCount > y.refCount;
                   });
  // opNames itself stays in first-met order because opNameNumbers holds positions in it; the
  // sorted position goes into index.
  for (unsigned i = 0, e = byDialect.size(); i != e; ++i)
    opNames[byDialect[i]].index = i;

  std::vector<uint32_t> attrIndex = attrs.finish(dialects.size());
  // Locations were recorded by first-met number and need translating; no type numbers were
  // recorded, so the map for types is dropped.
  for (uint32_t &location : opLocation)
    location = attrIndex[location];
  types.finish(dialects.size());
}

unsigned IRNumbering::numberDialect(Dialect *dialect) {
  if (dialect == lastDialect)
    return lastDialectNumber;
  auto [it, isNew] = dialectNumbers.try_emplace(dialect, dialects.size());
  lastDialect = dialect;
  lastDialectNumber = it->second;
  if (!isNew)
    return it->second;
  const auto *interface =
      dialect->getRegisteredInterface<BytecodeDialectInterface>();
  dialects.push_back({dialect->getNamespace(), interface});
  // A dialect that writes a version needs the section of versions, which
  // this writer leaves to MLIR's.
  if (interface) {
    NumberingWriter probe(*this);
    interface->writeVersion(probe);
    if (probe.wroteAnything)
      supported = false;
  }
  return it->second;
}

void IRNumbering::numberOpName(OperationName name) {
  // The all-ones start value guards the lookup while opNames is still empty; afterwards a run of
  // equal names skips the map.
  if (lastOpName == ~size_t(0) || opNames[lastOpName].name != name) {
    auto [it, isNew] = opNameNumbers.try_emplace(name.getAsOpaquePointer(),
                                                 opNames.size());
    if (isNew)
      opNames.push_back({name, numberDialect(name.getDialect())});
    lastOpName = it->second;
  }
  ++opNames[lastOpName].refCount;
}

static bool isMutable(Attribute attr) {
  return attr.hasTrait<AttributeTrait::IsMutable>();
}
static bool isMutable(Type type) { return type.hasTrait<TypeTrait::IsMutable>(); }

static LogicalResult encode(const BytecodeDialectInterface &interface,
                            Attribute attr, DialectBytecodeWriter &writer) {
  return interface.writeAttribute(attr, writer);
}
static LogicalResult encode(const BytecodeDialectInterface &interface,
                            Type type, DialectBytecodeWriter &writer) {
  return interface.writeType(type, writer);
}

template <typename T>
uint32_t IRNumbering::numberEntry(AttrTypeNumbering &table, T entry) {
  auto [n, isNew] = table.numbers.insert(entry.getAsOpaquePointer());
  if (!isNew) {
    ++table.refCount[n];
    return n;
  }
  // Both vectors are extended before the encoding is walked, because the walk can insert more
  // entries. A parent thus gets a lower first-met number than the entries its encoding brings in.
  // An encoding is walked once: if a new entry refers twice to another new one, that one counts 2,
  // and later references to the parent leave it at 2.
  table.refCount.push_back(1);
  unsigned d = numberDialect(&entry.getDialect());
  table.dialect.push_back(d);
  // What the entry's encoding refers to is numbered as it is walked.
  const BytecodeDialectInterface *interface = dialects[d].interface;
  NumberingWriter writer(*this);
  if (!interface || isMutable(entry) ||
      failed(encode(*interface, entry, writer)))
    supported = false;
  return n;
}

uint32_t IRNumbering::number(Attribute attr) {
  return numberEntry(attrs, attr);
}

uint32_t IRNumbering::number(Type type) { return numberEntry(types, type); }

void IRNumbering::number(Operation *op) {
  ops.insert(op);
  // Results continue the region's numbering: with two block arguments and ops of 1, 0 and 2
  // results, firstValue gets 2, 3 and 3, and the region ends with 5 values.
  firstValue.push_back(nextValue);
  nextValue += op->getNumResults();
  // Tested before numberOpName, since an unregistered op's name may have no dialect, which
  // numberDialect would dereference.
  if (!op->isRegistered() || op->getNumSuccessors() != 0) {
    supported = false;
    return;
  }
  numberOpName(op->getName());

  if (op->getPropertiesStorageSize() != 0) {
    auto interface = dyn_cast<BytecodeOpInterface>(op);
    if (!interface) {
      supported = false;
      return;
    }
    NumberingWriter writer(*this);
    interface.writeProperties(writer);
  }
  // Properties, if present, were numbered above through their own encoding, so the raw dictionary
  // is taken, which leaves them out; an empty one adds no reference.
  DictionaryAttr dictionary = op->getRawDictionaryAttrs();
  if (dictionary && !dictionary.empty())
    number(dictionary);
  opLocation.push_back(number(Attribute(op->getLoc())));
  for (Type type : op->getResultTypes())
    number(type);

  bool isolated = op->hasTrait<OpTrait::IsIsolatedFromAbove>();
  for (Region &region : op->getRegions()) {
    if (region.empty())
      continue;
    // Value numbers restart in a region, which works if nothing inside refers to values outside;
    // hence the need for isolation.
    if (!isolated || !region.hasOneBlock()) {
      supported = false;
      return;
    }
    number(region);
    if (!supported)
      return;
  }
}

void IRNumbering::number(Region &region) {
  uint32_t outerValues = nextValue;
  // The slot is taken before the ops are walked so that a region precedes those nested in it. It
  // is kept as an index because nested regions grow the vector and may move its elements.
  size_t slot = regions.size();
  regions.emplace_back();
  Block &block = region.front();
  nextValue = block.getNumArguments();
  for (BlockArgument arg : block.getArguments()) {
    number(arg.getType());
    number(Attribute(arg.getLoc()));
  }
  uint32_t numOps = 0;
  for (Operation &op : block) {
    number(&op);
    if (!supported)
      return;
    ++numOps;
  }
  // nextValue now counts the arguments plus the results of this block's own ops, as nested regions
  // put it back after use.
  regions[slot] = {nextValue, numOps};
  nextValue = outerValues;
}
