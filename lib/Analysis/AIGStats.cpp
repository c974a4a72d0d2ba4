//===- AIGStats.cpp - Statistics of an and-inverter graph -----------------===//

#include "varn/Analysis/AIGStats.h"
#include "varn/Dialect/Dialects.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace varn;

namespace {
/// The levels of the gates of one module, found by a depth-first walk with
/// a stack of its own, so that a deep netlist needs no deep recursion.
class GateLevels {
public:
  /// The level of `gate`; fails on a combinational cycle through it.
  FailureOr<uint64_t> of(mavo::aig::AndInverterOp gate);

private:
  /// The level of `value` if it is known: 0 for anything but a gate.
  std::optional<uint64_t> known(Value value) const;

  /// Levels of the gates done; `kOnPath` marks those on the walk's path.
  DenseMap<Operation *, uint64_t> levels;
  static constexpr uint64_t kOnPath = ~uint64_t(0);
};
} // namespace

std::optional<uint64_t> GateLevels::known(Value value) const {
  auto gate = value.getDefiningOp<mavo::aig::AndInverterOp>();
  if (!gate)
    return 0;
  auto it = levels.find(gate);
  if (it == levels.end() || it->second == kOnPath)
    return std::nullopt;
  return it->second;
}

FailureOr<uint64_t> GateLevels::of(mavo::aig::AndInverterOp gate) {
  if (std::optional<uint64_t> level = known(gate.getResult()))
    return *level;
  // Each entry is a gate on the path and the next of its inputs to visit.
  SmallVector<std::pair<mavo::aig::AndInverterOp, unsigned>> path;
  path.push_back({gate, 0});
  levels[gate] = kOnPath;
  while (!path.empty()) {
    auto &[current, next] = path.back();
    OperandRange inputs = current.getInputs();
    if (next < inputs.size()) {
      Value input = inputs[next++];
      if (known(input))
        continue;
      auto inner = input.getDefiningOp<mavo::aig::AndInverterOp>();
      auto [it, isNew] = levels.try_emplace(inner, kOnPath);
      if (!isNew)
        return inner.emitError("combinational cycle through this gate");
      path.push_back({inner, 0});
      continue;
    }
    uint64_t level = 0;
    for (Value input : inputs)
      level = std::max(level, *known(input));
    levels[current] = level + llvm::Log2_64_Ceil(inputs.size());
    path.pop_back();
  }
  return levels[gate];
}

FailureOr<AIGStats> varn::computeAIGStats(ondo::OndoModuleOp module) {
  AIGStats stats;
  for (BlockArgument arg : module.getBodyBlock()->getArguments())
    if (!isa<rilt::ClockType>(arg.getType()))
      ++stats.inputs;
  stats.outputs = module.getNumOutputPorts();
  GateLevels levels;
  for (Operation &op : *module.getBodyBlock()) {
    if (auto gate = dyn_cast<mavo::aig::AndInverterOp>(op)) {
      stats.andGates += std::max<size_t>(gate.getInputs().size(), 1) - 1;
      FailureOr<uint64_t> level = levels.of(gate);
      if (failed(level))
        return failure();
      stats.levels = std::max(stats.levels, *level);
    } else if (isa<rilt::CompRegOp>(op)) {
      ++stats.latches;
    } else if (isa<pesk::AssertOp>(op)) {
      ++stats.bad;
    } else if (isa<pesk::AssumeOp>(op)) {
      ++stats.constraints;
    } else if (isa<pesk::JusticeOp>(op)) {
      ++stats.justice;
    } else if (isa<pesk::FairnessOp>(op)) {
      ++stats.fairness;
    }
  }
  return stats;
}

void varn::printAIGStats(raw_ostream &os, StringRef name,
                         const AIGStats &stats) {
  os << name << ": inputs " << stats.inputs << ", outputs " << stats.outputs
     << ", latches " << stats.latches << ", and " << stats.andGates
     << ", levels " << stats.levels << ", bad " << stats.bad
     << ", constraints " << stats.constraints << ", justice "
     << stats.justice << ", fairness " << stats.fairness << "\n";
}
