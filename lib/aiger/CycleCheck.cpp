//===- CycleCheck.cpp - Cycles of AND gates and of latch resets -----------===//

#include "aiger/AIGERFormat.h"
#include "aiger/AIGERParser.h"
#include "aiger/ImportErrors.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/Sequence.h"

#include <vector>

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

/// Tarjan's strongly connected components of the graph of nodes 0 to
/// `numNodes` - 1, searched from each node of `roots` in turn, with explicit
/// stacks. Node n has the edges `getInput(n, k)` for k below
/// `getNumInputs(n)`, where `numNodes` leads nowhere. Calls
/// `onCycle(node, component)` for every node on a cycle: in a component of
/// more than one node, or with an edge to itself; `component` tells the
/// components apart. Linear in the nodes and edges reached.
template <typename GetNumInputs, typename GetInput, typename OnCycle>
static void forEachNodeOnCycle(unsigned numNodes, ArrayRef<unsigned> roots,
                               GetNumInputs getNumInputs, GetInput getInput,
                               OnCycle onCycle) {
  // `order` numbers the nodes as the search reaches them, from 1; `lowLink`
  // is the smallest number reachable through the nodes still on
  // `component`.
  std::vector<unsigned> order(numNodes, 0), lowLink(numNodes, 0);
  llvm::BitVector onComponent(numNodes);
  SmallVector<unsigned> component;
  SmallVector<std::pair<unsigned, unsigned>> path; // node, next input
  unsigned counter = 0;
  auto reach = [&](unsigned node) {
    order[node] = lowLink[node] = ++counter;
    component.push_back(node);
    onComponent.set(node);
    path.push_back({node, 0});
  };
  for (unsigned root : roots) {
    if (order[root])
      continue;
    reach(root);
    while (!path.empty()) {
      auto [node, input] = path.back();
      if (input < getNumInputs(node)) {
        ++path.back().second;
        unsigned next = getInput(node, input);
        if (next == node)
          onCycle(node, order[node]);
        else if (next == numNodes)
          continue;
        else if (!order[next])
          reach(next);
        else if (onComponent.test(next))
          lowLink[node] = std::min(lowLink[node], order[next]);
        continue;
      }
      path.pop_back();
      if (!path.empty()) {
        unsigned &parentLink = lowLink[path.back().first];
        parentLink = std::min(parentLink, lowLink[node]);
      }
      if (lowLink[node] != order[node])
        continue;
      // `node` is the first of its component to be reached: pop it.
      bool isCycle = component.back() != node;
      unsigned member;
      do {
        member = component.pop_back_val();
        onComponent.reset(member);
        if (isCycle)
          onCycle(member, order[node]);
      } while (member != node);
    }
  }
}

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

  auto gateIndex = indexGates(andGates, uint64_t(numInputs) + numLatches + 1);
  auto roots = llvm::to_vector(llvm::seq(0u, numGates));
  unsigned firstOnCycle = numGates;
  forEachNodeOnCycle(
      numGates, roots, [](unsigned) { return 2u; },
      [&](unsigned gate, unsigned input) {
        auto &[lhs, rhs0, rhs1, loc] = andGates[gate];
        return gateIndex.lookup((input == 0 ? rhs0 : rhs1) / 2);
      },
      [&](unsigned gate, unsigned) {
        firstOnCycle = std::min(firstOnCycle, gate);
      });
  if (firstOnCycle == numGates)
    return success();
  auto &[lhs, rhs0, rhs1, loc] = andGates[firstOnCycle];
  return emitError(loc, "combinational cycle through AND gate ") << lhs;
}

/// How many latches the message about a cycle of resets names at most.
static constexpr unsigned maxNamedLatches = 8;

/// Rejects latches whose reset function depends on their own first state,
/// through gates and other latches' reset functions (an input, a constant
/// and a latch without a reset function end every path), at the reset of
/// the first latch in the file on such a cycle, naming the latches of its
/// cycle. Runs after `checkCombinationalCycles`, so that every cycle runs
/// through a latch; linear in the latches and gates that resets reach,
/// without recursion, and free when the options drop resets.
LogicalResult AIGERParser::checkResetCycles() {
  unsigned numLatchNodes = latchResets.size(), numGates = andGates.size();
  auto hasFunction = [&](unsigned latch) {
    return classifyLatchReset(std::get<0>(latches[latch]),
                              latchResets[latch].first) ==
           LatchReset::Function;
  };
  SmallVector<unsigned> roots;
  for (unsigned latch = 0; latch < numLatchNodes; ++latch)
    if (hasFunction(latch))
      roots.push_back(latch);
  if (roots.empty())
    return success();

  // Latch i is node i and usually defines variable I + i + 1; gate j is
  // node L + j.
  DefinitionIndex latchIndex(
      uint64_t(numInputs) + 1, numLatchNodes,
      [&](unsigned index) { return std::get<0>(latches[index]) / 2; });
  auto gateIndex = indexGates(andGates, uint64_t(numInputs) + numLatches + 1);
  unsigned numNodes = numLatchNodes + numGates;
  auto getNode = [&](unsigned literal) {
    unsigned variable = literal / 2;
    if (unsigned latch = latchIndex.lookup(variable); latch != numLatchNodes)
      return latch;
    if (unsigned gate = gateIndex.lookup(variable); gate != numGates)
      return numLatchNodes + gate;
    return numNodes;
  };
  // A latch's first state depends on its reset function, a gate's first
  // value on its operands.
  auto getNumInputs = [&](unsigned node) {
    return node < numLatchNodes ? unsigned(hasFunction(node)) : 2u;
  };
  auto getInput = [&](unsigned node, unsigned input) {
    if (node < numLatchNodes)
      return getNode(latchResets[node].first);
    auto &[lhs, rhs0, rhs1, loc] = andGates[node - numLatchNodes];
    return getNode(input == 0 ? rhs0 : rhs1);
  };
  // The component of each latch on a cycle, 0 for the others.
  std::vector<unsigned> cycleOf(numLatchNodes, 0);
  bool anyCycle = false;
  forEachNodeOnCycle(numNodes, roots, getNumInputs, getInput,
                     [&](unsigned node, unsigned component) {
                       if (node < numLatchNodes)
                         cycleOf[node] = component;
                       anyCycle = true;
                     });
  if (!anyCycle)
    return success();

  unsigned first = 0;
  while (!cycleOf[first])
    ++first;
  SmallVector<unsigned> members;
  for (unsigned latch = first; latch < numLatchNodes; ++latch)
    if (cycleOf[latch] == cycleOf[first])
      members.push_back(latch);
  InFlightDiagnostic diag =
      emitError(latchResets[first].second, resetCycleError);
  diag << (members.size() == 1 ? "latch " : "latches ");
  for (auto [index, latch] : llvm::enumerate(members)) {
    if (index == maxNamedLatches) {
      diag << " and " << members.size() - index << " more";
      break;
    }
    if (index)
      diag << (index + 1 == members.size() ? " and " : ", ");
    diag << std::get<0>(latches[latch]);
    if (StringAttr name = getSymbolName(SymbolKind::Latch, latch))
      diag << " '" << name.getValue() << "'";
  }
  return diag;
}
