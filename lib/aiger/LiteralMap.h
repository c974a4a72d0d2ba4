//===- LiteralMap.h - The placeholder of each defined literal ---*- C++ -*-===//
//
// Maps every literal that a file defines to the placeholder that stands for
// its value until the value is built.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_LITERALMAP_H
#define VARN_AIGER_LITERALMAP_H

#include "Support/Backedge.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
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

/// The placeholder of every defined literal, by literal. Defined literals
/// are even, so those below 2M + 2 live in a table indexed by variable when
/// the file defines about as many variables as M announces (as every file a
/// tool writes does), which takes no hashing and keeps neighbouring
/// variables together; the rest, and all of a file whose few definitions M
/// spreads thinly, in a hash map.
class LLVM_LIBRARY_VISIBILITY LiteralMap {
public:
  /// Room for `count` definitions of variables up to `maxVarIndex`; the table
  /// takes at most 16 bytes a definition.
  LiteralMap(unsigned maxVarIndex, size_t count) {
    uint64_t variables = uint64_t(maxVarIndex) + 1;
    if (variables <= 2 * uint64_t(count) + 32) {
      table.resize(variables);
      defined.resize(variables);
    } else {
      hashed.reserve(count);
    }
  }

  /// Enters `literal`, which is even, without a placeholder; false when it
  /// is already in.
  bool define(unsigned literal) {
    assert(!(literal & 1) && "a defined literal is even");
    unsigned variable = literal / 2;
    if (variable >= table.size())
      return hashed.try_emplace(literal).second;
    if (defined.test(variable))
      return false;
    defined.set(variable);
    return true;
  }

  /// Gives every defined literal a placeholder made by `make`.
  template <typename MakeFn> void assignPlaceholders(MakeFn make) {
    for (unsigned variable : defined.set_bits())
      table[variable] = make();
    for (auto &entry : hashed)
      entry.second = make();
  }

  /// The placeholder of a defined literal, or null (also for any odd one).
  const varn::Backedge *find(unsigned literal) const {
    if (literal & 1)
      return nullptr;
    unsigned variable = literal / 2;
    if (variable < table.size())
      return defined.test(variable) ? &table[variable] : nullptr;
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

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_LITERALMAP_H
