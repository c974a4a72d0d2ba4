//===- CycleCheck.cpp - Combinational cycles of AND gates -----------------===//

#include "aiger/AIGERParser.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/Sequence.h"

#include <vector>

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

/// Rejects AND gates that feed themselves through other gates alone (a
/// latch or an input breaks every cycle), at the first gate in the file that
/// lies on a cycle. Runs after `defineLiterals`, so that every variable has
/// at most one definition; linear in the gates, without recursion.
LogicalResult AIGERParser::checkCombinationalCycles() {
  // Operands that all name smaller variables than their gates, as producers
  // write them and as binary deltas other than 0 imply, admit no cycle.
  unsigned numGates = andGates.size();
  auto isOrdered = [&](unsigned index) {
    auto &[lhs, rhs0, rhs1, loc] = andGates[index];
    return rhs0 / 2 < lhs / 2 && rhs1 / 2 < lhs / 2;
  };
  if (llvm::all_of(llvm::seq(0u, numGates), isOrdered))
    return success();

  // Gate j usually defines variable I + L + j + 1; the others are looked up.
  uint64_t firstVariable = uint64_t(numInputs) + numLatches + 1;
  llvm::DenseMap<unsigned, unsigned> displacedGates;
  for (unsigned index = 0; index < numGates; ++index)
    if (unsigned variable = std::get<0>(andGates[index]) / 2;
        variable != firstVariable + index)
      displacedGates.try_emplace(variable, index);
  // The gate that defines the variable of `literal`, or `numGates`.
  auto getGate = [&](unsigned literal) -> unsigned {
    uint64_t variable = literal / 2;
    uint64_t index = variable - firstVariable;
    if (variable >= firstVariable && index < numGates &&
        std::get<0>(andGates[index]) / 2 == variable)
      return index;
    return displacedGates.lookup_or(variable, numGates);
  };

  // Tarjan's strongly connected components, with explicit stacks. `order`
  // numbers the gates as the search reaches them, from 1; `lowLink` is the
  // smallest number reachable through the gates still on `component`.
  std::vector<unsigned> order(numGates, 0), lowLink(numGates, 0);
  llvm::BitVector onComponent(numGates);
  SmallVector<unsigned> component;
  SmallVector<std::pair<unsigned, unsigned>> path; // gate, next operand
  unsigned counter = 0, firstOnCycle = numGates;
  auto reach = [&](unsigned gate) {
    order[gate] = lowLink[gate] = ++counter;
    component.push_back(gate);
    onComponent.set(gate);
    path.push_back({gate, 0});
  };
  for (unsigned root = 0; root < numGates; ++root) {
    if (order[root])
      continue;
    reach(root);
    while (!path.empty()) {
      auto [gate, operand] = path.back();
      if (operand < 2) {
        ++path.back().second;
        auto &[lhs, rhs0, rhs1, loc] = andGates[gate];
        unsigned next = getGate(operand == 0 ? rhs0 : rhs1);
        if (next == gate)
          firstOnCycle = std::min(firstOnCycle, gate);
        else if (next == numGates)
          continue;
        else if (!order[next])
          reach(next);
        else if (onComponent.test(next))
          lowLink[gate] = std::min(lowLink[gate], order[next]);
        continue;
      }
      path.pop_back();
      if (!path.empty()) {
        unsigned &parentLink = lowLink[path.back().first];
        parentLink = std::min(parentLink, lowLink[gate]);
      }
      if (lowLink[gate] != order[gate])
        continue;
      // `gate` is the first of its component to be reached: pop it.
      unsigned member, first = numGates, size = 0;
      do {
        member = component.pop_back_val();
        onComponent.reset(member);
        first = std::min(first, member);
        ++size;
      } while (member != gate);
      if (size > 1)
        firstOnCycle = std::min(firstOnCycle, first);
    }
  }
  if (firstOnCycle == numGates)
    return success();
  auto &[lhs, rhs0, rhs1, loc] = andGates[firstOnCycle];
  return emitError(loc, "combinational cycle through AND gate ") << lhs;
}
