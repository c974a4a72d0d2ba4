//===- PointerNumbering.h - Numbers for uniqued pointers --------*- C++ -*-===//
//
// Numbers pointers (attributes, types, operations) in the order they are
// first met. The pointers are kept in that order, and an open-addressing
// table of 32-bit numbers, at most 70% full, finds a pointer's number: a
// multiplicative hash spreads the pointers of objects allocated one after
// another, which a hash of their low bits would cluster, and its high bits
// pick a slot among any count of them, so the table is sized to the count
// of pointers rather than to a power of two.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_LIB_BYTECODE_POINTERNUMBERING_H
#define VARN_LIB_BYTECODE_POINTERNUMBERING_H

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace varn::bytecode {

class PointerNumbering {
public:
  static constexpr uint32_t kNone = ~uint32_t(0);

  /// Makes room for `count` pointers without growing.
  void reserve(size_t count) {
    pointers.reserve(count);
    if (!fits(count))
      rehash(count * 10 / 7 + 16);
  }

  size_t size() const { return pointers.size(); }
  const void *operator[](uint32_t number) const { return pointers[number]; }

  /// Returns the number of `pointer`, numbering it if it is new, and whether
  /// it was.
  std::pair<uint32_t, bool> insert(const void *pointer) {
    if (!fits(pointers.size() + 1))
      rehash(slots.size() * 2 + 16);
    for (size_t slot = hash(pointer);; slot = next(slot)) {
      uint32_t number = slots[slot];
      if (number == kNone) {
        number = pointers.size();
        slots[slot] = number;
        pointers.push_back(pointer);
        return {number, true};
      }
      if (pointers[number] == pointer)
        return {number, false};
      if (rangeFactor && ++probes > 8 * pointers.size() + 4096) {
        // The pointers do not fill their range evenly: hash them instead.
        rangeFactor = 0;
        rehash(slots.size());
        return insert(pointer);
      }
    }
  }

  /// Places the pointers between `begin` and `end` (inclusive) in the order
  /// of their addresses, so that objects allocated one after another stay
  /// near each other in the table as they are in memory: for pointers that
  /// fill that range about evenly, as a module's ops and locations do. The
  /// table falls back to the hash once its probes show that they do not.
  void placeInAddressOrder(uintptr_t begin, uintptr_t end) {
    rangeBegin = begin;
    rangeSize = end - begin + 1;
    rangeFactor = 1;
    probes = 0;
    rehash(slots.size());
  }

  /// Gives each pointer the number `newNumbers[number]`, a permutation of
  /// fewer than 2^31 numbers, which this uses up: the pointers are moved in
  /// place, cycle by cycle, marking the numbers moved.
  void renumber(std::vector<uint32_t> &newNumbers) {
    constexpr uint32_t kMoved = uint32_t(1) << 31;
    for (uint32_t start = 0, e = pointers.size(); start != e; ++start) {
      if (newNumbers[start] & kMoved)
        continue;
      const void *moving = pointers[start];
      uint32_t to = newNumbers[start];
      newNumbers[start] |= kMoved;
      while (to != start) {
        std::swap(moving, pointers[to]);
        uint32_t next = newNumbers[to];
        newNumbers[to] |= kMoved;
        to = next;
      }
      pointers[start] = moving;
    }
    for (uint32_t &number : newNumbers)
      number &= ~kMoved;
    for (uint32_t &slot : slots)
      if (slot != kNone)
        slot = newNumbers[slot];
  }

  /// Frees all memory (assigning `{}` would keep the capacity).
  void clear() {
    pointers = std::vector<const void *>();
    slots = std::vector<uint32_t>();
  }

  /// Returns the number of `pointer`, or `kNone`.
  uint32_t lookup(const void *pointer) const {
    if (slots.empty())
      return kNone;
    for (size_t slot = hash(pointer);; slot = next(slot)) {
      uint32_t number = slots[slot];
      if (number == kNone || pointers[number] == pointer)
        return number;
    }
  }

private:
  bool fits(size_t count) const { return count * 10 <= slots.size() * 7; }

  size_t hash(const void *pointer) const {
    if (rangeFactor) {
      uint64_t offset = reinterpret_cast<uintptr_t>(pointer) - rangeBegin;
      offset = std::min(offset, rangeSize - 1);
      return static_cast<size_t>(
          (static_cast<unsigned __int128>(offset) * rangeFactor) >> 64);
    }
    uint64_t key = reinterpret_cast<uintptr_t>(pointer) >> 3;
    uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(
        (static_cast<unsigned __int128>(mixed) * slots.size()) >> 64);
  }

  size_t next(size_t slot) const {
    return ++slot == slots.size() ? 0 : slot;
  }

  void rehash(size_t capacity) {
    slots.assign(capacity, kNone);
    // 2^64 * capacity / rangeSize, a slot for each offset in the range.
    if (rangeFactor)
      rangeFactor = static_cast<uint64_t>(
          (static_cast<unsigned __int128>(capacity) << 64) / rangeSize);
    for (uint32_t number = 0, e = pointers.size(); number != e; ++number) {
      size_t slot = hash(pointers[number]);
      while (slots[slot] != kNone)
        slot = next(slot);
      slots[slot] = number;
    }
  }

  std::vector<const void *> pointers;
  std::vector<uint32_t> slots;
  /// The range of `placeInAddressOrder`, and its factor from an offset in
  /// it to a slot (zero when the pointers are hashed).
  uint64_t rangeBegin = 0, rangeSize = 1, rangeFactor = 0;
  size_t probes = 0;
};

} // namespace varn::bytecode

#endif // VARN_LIB_BYTECODE_POINTERNUMBERING_H
