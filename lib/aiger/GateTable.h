//===- GateTable.h - The AND gates of a file, in chunks ---------*- C++ -*-===//
//
// The AND gates that the parser reads, kept in chunks so that each chunk can
// be freed once its gates are built, and how the definition of a variable (a
// gate's, a latch's) is found.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_GATETABLE_H
#define VARN_AIGER_GATETABLE_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/Compiler.h"
#include "llvm/Support/SMLoc.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <tuple>
#include <vector>

namespace varn {
namespace aiger {
namespace detail {

/// The AND gates in file order. The table is as large as the gates only
/// until they are built: the builder drops the chunks behind it, and the
/// memory they free goes to the operations it creates.
class LLVM_LIBRARY_VISIBILITY GateTable {
public:
  /// The output literal, the two input literals and where the gate stands.
  using Gate = std::tuple<unsigned, unsigned, unsigned, llvm::SMLoc>;
  static constexpr size_t chunkSize = 4096;

  /// Room for `count` gates, taken a chunk at a time.
  void reserve(size_t count) {
    expected = count;
    chunks.reserve((count + chunkSize - 1) / chunkSize);
  }
  void push_back(const Gate &gate) {
    if (numGates % chunkSize == 0) {
      chunks.emplace_back();
      if (expected > numGates)
        chunks.back().reserve(std::min(chunkSize, expected - numGates));
    }
    chunks.back().push_back(gate);
    ++numGates;
  }

  size_t size() const { return numGates; }
  const Gate &operator[](size_t index) const {
    assert(index < numGates && !chunks[index / chunkSize].empty() &&
           "the gate is beyond the table or dropped");
    return chunks[index / chunkSize][index % chunkSize];
  }

  /// Frees the chunks that hold only gates below `index`; those gates may
  /// not be read any more. The other chunks stay where they are, so another
  /// thread may read them meanwhile.
  void dropBefore(size_t index) {
    for (size_t chunk = index / chunkSize; dropped < chunk; ++dropped)
      std::vector<Gate>().swap(chunks[dropped]);
  }

private:
  std::vector<std::vector<Gate>> chunks;
  size_t numGates = 0;
  size_t expected = 0;
  /// The chunks below it are freed.
  size_t dropped = 0;
};

/// The entry of a table of definitions (the gates of a `GateTable`, the
/// latches) that defines a variable: entry k usually defines variable
/// `first + k`, as producers number them; the others are looked up in a map.
/// `VariableOf(k)` is the variable of entry k. For a table whose variables
/// are defined once each.
template <typename VariableOf> class DefinitionIndex {
public:
  DefinitionIndex(uint64_t first, unsigned size, VariableOf variableOf)
      : first(first), size(size), variableOf(variableOf) {
    for (unsigned index = 0; index < size; ++index)
      if (unsigned variable = variableOf(index); variable != first + index)
        displaced.try_emplace(variable, index);
  }

  /// The entry that defines `variable`, or the table's size when none does.
  unsigned lookup(unsigned variable) const {
    uint64_t index = variable - first;
    if (variable >= first && index < size && variableOf(index) == variable)
      return index;
    return displaced.lookup_or(variable, size);
  }

private:
  uint64_t first;
  unsigned size;
  VariableOf variableOf;
  llvm::DenseMap<unsigned, unsigned> displaced;
};

/// The index of the gates of `gates`, whose gate j usually defines variable
/// `first + j` (I + L + j + 1).
inline auto indexGates(const GateTable &gates, uint64_t first) {
  return DefinitionIndex(first, gates.size(), [&gates](unsigned index) {
    return std::get<0>(gates[index]) / 2;
  });
}

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_GATETABLE_H
