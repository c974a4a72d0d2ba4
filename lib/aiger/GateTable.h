//===- GateTable.h - The AND gates of a file, in chunks ---------*- C++ -*-===//
//
// The AND gates that the parser reads, kept in chunks so that each chunk can
// be freed once its gates are built, and how the gate of a variable is found.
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

/// Finds the gate of a table that defines a variable. Gate j usually
/// defines variable I + L + j + 1, as producers number them; the gates that
/// do not are looked up in a map. For a table whose literals are defined
/// once each.
class LLVM_LIBRARY_VISIBILITY GateLookup {
public:
  GateLookup(const GateTable &gates, uint64_t firstVariable)
      : gates(gates), firstVariable(firstVariable) {
    for (unsigned index = 0, e = gates.size(); index < e; ++index)
      if (unsigned variable = std::get<0>(gates[index]) / 2;
          variable != firstVariable + index)
        displaced.try_emplace(variable, index);
  }

  /// The index of the gate that defines the variable of `literal`, or the
  /// number of gates when none does.
  unsigned operator()(unsigned literal) const {
    uint64_t variable = literal / 2;
    uint64_t index = variable - firstVariable;
    if (variable >= firstVariable && index < gates.size() &&
        std::get<0>(gates[index]) / 2 == variable)
      return index;
    return displaced.lookup_or(variable, unsigned(gates.size()));
  }

private:
  const GateTable &gates;
  uint64_t firstVariable;
  llvm::DenseMap<unsigned, unsigned> displaced;
};

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_GATETABLE_H
