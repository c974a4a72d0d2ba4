//===- StructuralHashing.cpp - Fold and merge gates in one sweep ----------===//
//
// The greedy rewrite driver and CSE reach the gates' canonical form in
// several sweeps of generic work per operation. This pass reaches the same
// form in one: it asks each gate's folder, then looks the gate up in a table
// keyed by what it computes from. The gates whose inputs change on the way
// are visited again.
//
//===----------------------------------------------------------------------===//

#include "varn/Dialect/MavoPasses.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Matchers.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"

namespace mavo {
#define GEN_PASS_DEF_STRUCTURALHASHING
#include "varn/Dialect/MavoPasses.h.inc"
} // namespace mavo

using namespace mlir;
using mavo::aig::AndInverterOp;

/// A constant that stands for values of more than one place is located at
/// none of them, as the rewrite driver does with the constants it merges.
static void forgetLocation(Operation *constant, Location other) {
  if (constant->getLoc() != other)
    constant->setLoc(UnknownLoc::get(constant->getContext()));
}

namespace {
/// Gates as keys: two gates are one key when they have the same type, the
/// same inputs in the same order, flags and attributes, so that either can
/// stand for the other.
struct GateKeyInfo : DenseMapInfo<Operation *> {
  static unsigned getHashValue(const Operation *key) {
    auto *gate = const_cast<Operation *>(key);
    return llvm::hash_combine(
        gate->getResult(0).getType().getAsOpaquePointer(),
        cast<AndInverterOp>(gate).getInvertedAttr().getAsOpaquePointer(),
        gate->getDiscardableAttrDictionary().getAsOpaquePointer(),
        llvm::hash_combine_range(gate->operand_begin(), gate->operand_end()));
  }
  static bool isEqual(const Operation *lhsKey, const Operation *rhsKey) {
    if (lhsKey == rhsKey)
      return true;
    if (lhsKey == getEmptyKey() || lhsKey == getTombstoneKey() ||
        rhsKey == getEmptyKey() || rhsKey == getTombstoneKey())
      return false;
    auto *lhs = const_cast<Operation *>(lhsKey);
    auto *rhs = const_cast<Operation *>(rhsKey);
    return lhs->getOperands() == rhs->getOperands() &&
           lhs->getResult(0).getType() == rhs->getResult(0).getType() &&
           cast<AndInverterOp>(lhs).getInvertedAttr() ==
               cast<AndInverterOp>(rhs).getInvertedAttr() &&
           lhs->getDiscardableAttrDictionary() ==
               rhs->getDiscardableAttrDictionary();
  }
};

class StructuralHashingPass
    : public mavo::impl::StructuralHashingBase<StructuralHashingPass> {
public:
  void runOnOperation() override;

private:
  void visit(AndInverterOp gate);
  void forget(Operation *gate);
  void revisitUsers(AndInverterOp gate);
  void replace(AndInverterOp gate, Value value);
  Value getConstant(Attribute value, Type type, Location loc);
  void mergeConstant(Operation &duplicate, Value constant);
  void eraseUnused();

  Block *body = nullptr;
  /// The gates visited since their inputs last changed, by key.
  DenseSet<Operation *, GateKeyInfo> gates;
  /// The gates to visit, first in, first out; a gate may stand here twice.
  SmallVector<AndInverterOp> worklist;
  /// The module's constants by value and type.
  DenseMap<std::pair<Attribute, Type>, Value> constants;
};
} // namespace

void StructuralHashingPass::runOnOperation() {
  body = getOperation().getBodyBlock();
  for (Operation &op : *body) {
    if (auto gate = dyn_cast<AndInverterOp>(op)) {
      worklist.push_back(gate);
      continue;
    }
    Attribute value;
    if (op.getNumResults() != 1 || !matchPattern(&op, m_Constant(&value)))
      continue;
    // A constant given twice is kept once, at its first place.
    Value result = op.getResult(0);
    auto [entry, isNew] =
        constants.try_emplace({value, result.getType()}, result);
    if (!isNew)
      mergeConstant(op, entry->second);
  }
  gates.reserve(worklist.size());
  for (size_t next = 0; next < worklist.size(); ++next)
    visit(worklist[next]);
  gates.clear();
  worklist.clear();
  constants.clear();
  eraseUnused();
}

/// Folds `gate`, or merges it with an equal gate, or enters it in the table.
void StructuralHashingPass::visit(AndInverterOp gate) {
  // A replaced gate, like one no value depends on, is erased at the end.
  if (gate->use_empty())
    return;
  SmallVector<Attribute, 4> noConstants(gate->getNumOperands());
  OpFoldResult folded =
      gate.fold(AndInverterOp::FoldAdaptor(noConstants, gate));
  if (auto value = dyn_cast_if_present<Attribute>(folded)) {
    return replace(gate, getConstant(value, gate.getType(), gate.getLoc()));
  }
  if (auto value = dyn_cast_if_present<Value>(folded);
      value && value != gate.getResult()) {
    return replace(gate, value);
  }
  // Changed in place, the gate may now be looked through by its users.
  if (folded)
    revisitUsers(gate);
  auto [entry, isNew] = gates.insert(gate);
  if (isNew || *entry == gate.getOperation())
    return;
  // Of two equal gates the earlier one stays.
  auto equal = cast<AndInverterOp>(*entry);
  if (equal->isBeforeInBlock(gate))
    return replace(gate, equal.getResult());
  gates.erase(entry);
  gates.insert(gate);
  replace(equal, gate.getResult());
}

/// Takes `gate` out of the table, if it stands there, before its key changes.
void StructuralHashingPass::forget(Operation *gate) {
  auto entry = gates.find(gate);
  if (entry != gates.end() && *entry == gate)
    gates.erase(entry);
}

/// Sends the gates among the users of `gate` back to the worklist.
void StructuralHashingPass::revisitUsers(AndInverterOp gate) {
  for (Operation *user : gate->getUsers()) {
    auto userGate = dyn_cast<AndInverterOp>(user);
    if (!userGate || userGate == gate)
      continue;
    forget(user);
    worklist.push_back(userGate);
  }
}

/// Replaces the uses of `gate` by `value`; the gates among its users are
/// visited again, as their inputs change.
void StructuralHashingPass::replace(AndInverterOp gate, Value value) {
  forget(gate);
  revisitUsers(gate);
  gate.getResult().replaceAllUsesWith(value);
}

/// The module's constant `value` of `type`, made at the start of the body
/// when there is none yet.
Value StructuralHashingPass::getConstant(Attribute value, Type type,
                                         Location loc) {
  auto [entry, isNew] = constants.try_emplace({value, type}, Value());
  if (!isNew) {
    forgetLocation(entry->second.getDefiningOp(), loc);
    return entry->second;
  }
  OpBuilder builder = OpBuilder::atBlockBegin(body);
  Operation *constant = getOperation()->getDialect()->materializeConstant(
      builder, value, type, loc);
  entry->second = constant->getResult(0);
  return entry->second;
}

/// Replaces the constant `duplicate` by `constant`, of the same value.
void StructuralHashingPass::mergeConstant(Operation &duplicate,
                                          Value constant) {
  duplicate.getResult(0).replaceAllUsesWith(constant);
  forgetLocation(constant.getDefiningOp(), duplicate.getLoc());
}

/// Erases the gates and constants that have no use, then those whose last
/// use that took away.
void StructuralHashingPass::eraseUnused() {
  auto isUnused = [](Operation *op) {
    return (isa<AndInverterOp>(op) || op->hasTrait<OpTrait::ConstantLike>()) &&
           op->use_empty() && isOpTriviallyDead(op);
  };
  llvm::SetVector<Operation *> unused;
  for (Operation &op : llvm::reverse(*body))
    if (isUnused(&op))
      unused.insert(&op);
  for (size_t next = 0; next < unused.size(); ++next) {
    Operation *op = unused[next];
    SmallVector<Operation *, 2> inputs;
    for (Value input : op->getOperands())
      if (Operation *def = input.getDefiningOp(); def && def != op)
        inputs.push_back(def);
    op->erase();
    for (Operation *def : inputs)
      if (isUnused(def))
        unused.insert(def);
  }
}
