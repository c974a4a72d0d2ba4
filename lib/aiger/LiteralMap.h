//===- LiteralMap.h - The value of each defined literal ---------*- C++ -*-===//
//
// Maps every literal that a file defines to its value, or to the placeholder
// that stands for the value until it is built.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_LITERALMAP_H
#define VARN_AIGER_LITERALMAP_H

#include "Support/Backedge.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/PointerIntPair.h"
#include "llvm/Support/Compiler.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace varn {
namespace aiger {
namespace detail {

/// Keys of the hashed part of `LiteralMap`: literals. Every 32-bit value can
/// be a defined literal (an ASCII input may read 4294967295), so the keys are
/// 64 bits wide and the map's reserved keys lie beyond them. The map takes a
/// hash's low bits as the bucket, so the hash must spread every bit of the
/// key into them: literals with a common stride (an ASCII file may number
/// its variables 1 << 16 apart) would otherwise share a few buckets and make
/// every lookup a long probe. A multiplication by a 64-bit odd constant,
/// keeping the high half, does that in one instruction.
struct LLVM_LIBRARY_VISIBILITY LiteralKeyInfo {
  static uint64_t getEmptyKey() { return ~uint64_t(0); }
  static uint64_t getTombstoneKey() { return ~uint64_t(0) - 1; }
  static unsigned getHashValue(uint64_t key) {
    return unsigned((key * 0x9e3779b97f4a7c15ull) >> 32);
  }
  static bool isEqual(uint64_t lhs, uint64_t rhs) { return lhs == rhs; }
};

/// The value of every defined literal, by literal. Defined literals are
/// even, so those below 2M + 2 live in a table indexed by variable when the
/// file defines about as many variables as M announces (as every file a
/// tool writes does), which takes no hashing and keeps neighbouring
/// variables together; the rest, and all of a file whose few definitions M
/// spreads thinly, in a hash map. A literal read before its value is built
/// gets a placeholder, whose uses move to the value once it is set; the
/// others, in a file that defines every variable before it uses it, never
/// need one.
class LLVM_LIBRARY_VISIBILITY LiteralMap {
public:
  /// Room for `count` definitions of variables up to `maxVarIndex`; the table
  /// takes at most 16 bytes a definition.
  LiteralMap(unsigned maxVarIndex, size_t count) {
    uint64_t variables = uint64_t(maxVarIndex) + 1;
    if (variables <= 2 * uint64_t(count) + 32)
      table.resize(variables);
    else
      hashed.reserve(count);
  }

  /// Enters `literal`, which is even, without a value; false when it is
  /// already in.
  bool define(unsigned literal) {
    assert(!(literal & 1) && "a defined literal is even");
    unsigned variable = literal / 2;
    if (variable >= table.size())
      return hashed.try_emplace(literal, Entry(nullptr, Defined)).second;
    if (table[variable].getInt() != Undefined)
      return false;
    table[variable].setInt(Defined);
    return true;
  }

  /// Where placeholders of `type` come from; needed before the first read of
  /// a literal whose value is not built yet.
  void setPlaceholders(varn::BackedgeBuilder &builder, mlir::Type type) {
    placeholders = &builder;
    placeholderType = type;
  }

  /// The value of a defined literal, or its placeholder while the value is
  /// not built; null for an undefined one (also for any odd one).
  mlir::Value get(unsigned literal) {
    Entry *entry = find(literal);
    if (!entry || entry->getInt() == Undefined)
      return {};
    if (entry->getInt() == Defined) {
      assert(placeholders && "a literal read before its value needs a "
                             "placeholder");
      mlir::Value placeholder = placeholders->get(
          placeholderType, mlir::UnknownLoc::get(placeholderType.getContext()));
      entry->setPointerAndInt(placeholder.getAsOpaquePointer(), Waiting);
    }
    return mlir::Value::getFromOpaquePointer(entry->getPointer());
  }

  /// Whether the variable of `literal`, negated or not, is defined.
  bool isDefined(unsigned literal) {
    Entry *entry = find(literal & ~1u);
    return entry && entry->getInt() != Undefined;
  }

  /// Sets the value of `literal`, which must be defined, and moves the uses
  /// of its placeholder, if it has one, to `value`.
  void set(unsigned literal, mlir::Value value) {
    Entry *entry = find(literal);
    assert(entry && entry->getInt() != Undefined && "literal is not defined");
    if (entry->getInt() == Waiting)
      mlir::Value::getFromOpaquePointer(entry->getPointer())
          .replaceAllUsesWith(value);
    entry->setPointerAndInt(value.getAsOpaquePointer(), Built);
  }

private:
  /// A literal's state, and its value or placeholder once it has one.
  enum State { Undefined, Defined, Waiting, Built };
  using Entry = llvm::PointerIntPair<const void *, 2, State>;

  Entry *find(unsigned literal) {
    if (literal & 1)
      return nullptr;
    unsigned variable = literal / 2;
    if (variable < table.size())
      return &table[variable];
    auto it = hashed.find(literal);
    return it == hashed.end() ? nullptr : &it->second;
  }

  std::vector<Entry> table;
  llvm::DenseMap<uint64_t, Entry, LiteralKeyInfo> hashed;
  varn::BackedgeBuilder *placeholders = nullptr;
  mlir::Type placeholderType;
};

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_LITERALMAP_H
