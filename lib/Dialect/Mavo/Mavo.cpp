//===- Mavo.cpp - Gate dialect --------------------------------------------===//

#include "varn/Dialect/Mavo.h"
#include "varn/Dialect/Ondo.h"

#include "Dialect/PrintHook.h"
#include "Dialect/TraitLookup.h"

#include "mlir/IR/Matchers.h"
#include "llvm/ADT/DenseMap.h"

using namespace mlir;
using namespace mavo;
using namespace mavo::aig;

#include "varn/Dialect/MavoDialect.cpp.inc"

inline auto AndInverterOp::getHasTraitFn() {
  return varn::TraitLookup<AndInverterOp>();
}
inline auto AndInverterOp::getPrintAssemblyFn() {
  return varn::PrintHook<AndInverterOp>();
}

void MavoDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Mavo.cpp.inc"
      >();
}

Operation *MavoDialect::materializeConstant(OpBuilder &builder,
                                            Attribute value, Type type,
                                            Location loc) {
  return builder.getContext()
      ->getLoadedDialect<ondo::OndoDialect>()
      ->materializeConstant(builder, value, type, loc);
}

/// and-inv ::= (`not`? ssa-use) (`,` `not`? ssa-use)* attr-dict `:` type
ParseResult AndInverterOp::parse(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand> operands;
  SmallVector<bool> inverted;
  auto parseInput = [&]() -> ParseResult {
    inverted.push_back(succeeded(parser.parseOptionalKeyword("not")));
    return parser.parseOperand(operands.emplace_back());
  };
  Type type;
  if (parser.parseCommaSeparatedList(parseInput) ||
      parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColonType(type))
    return failure();
  result.getOrAddProperties<Properties>().inverted =
      parser.getBuilder().getDenseBoolArrayAttr(inverted);
  result.addTypes(type);
  return parser.resolveOperands(operands, type, result.operands);
}

void AndInverterOp::print(OpAsmPrinter &printer) {
  // The punctuation goes to the stream directly: the printer's operators
  // cost a virtual call each, and a gate is printed twice (once to collect
  // aliases).
  raw_ostream &os = printer.getStream();
  ArrayRef<bool> inverted = getInverted();
  OperandRange inputs = (*this)->getOperands();
  for (unsigned i = 0, e = inputs.size(); i != e; ++i) {
    os << (i ? StringRef(", ") : StringRef(" "));
    if (i < inverted.size() && inverted[i])
      os << "not ";
    printer.printOperand(inputs[i]);
  }
  // Only discardable attributes: the flags are printed above, and asking
  // for all attributes would build a dictionary for every gate.
  ArrayRef<NamedAttribute> attrs =
      (*this)->getDiscardableAttrDictionary().getValue();
  if (!attrs.empty())
    printer.printOptionalAttrDict(attrs);
  // The type of nearly every gate, i1, is written as text, not as a type
  // with a width to format; an alias that a dialect gives it still wins.
  os << " : ";
  Type type = getType();
  if (succeeded(printer.printAlias(type)))
    return;
  if (type.isSignlessInteger(1))
    os << "i1";
  else
    printer.printType(type);
}

LogicalResult AndInverterOp::verify() {
  // The inputs are all the operands: read them and the flags once.
  OperandRange inputs = (*this)->getOperands();
  size_t numFlags = getInvertedAttr().size();
  if (inputs.empty())
    return emitOpError("requires at least one input");
  if (numFlags != inputs.size())
    return emitOpError("has ") << numFlags << " inversion flags for "
                               << inputs.size() << " inputs";
  Type type = getType();
  for (Value input : inputs)
    if (input.getType() != type)
      return emitOpError("input type ")
             << input.getType() << " differs from result type " << type;
  return success();
}

//===----------------------------------------------------------------------===//
// Folding and canonicalization
//===----------------------------------------------------------------------===//

namespace {
/// One input of a gate: a value and whether it is inverted.
struct GateInput {
  Value value;
  bool inverted;
};

/// What the inputs of a gate come to in the canonical form.
struct CanonicalInputs {
  /// The inputs that remain, in canonical order.
  SmallVector<GateInput, 4> inputs;
  /// The AND of the constant inputs; all ones when there are none.
  APInt constant;
  /// How many of `inputs` are not constants.
  unsigned numVariables = 0;
  /// Whether the gate is false (zero) whatever its inputs.
  bool isFalse = false;
};
} // namespace

/// The input that `value`, inverted if `inverted`, stands for: the input of
/// a gate of one input, with the flags combined, or else `value` itself.
static GateInput lookThrough(Value value, bool inverted, Operation *gate) {
  auto inner = value.getDefiningOp<AndInverterOp>();
  if (!inner || inner == gate || inner->getNumOperands() != 1 ||
      inner.getInverted().size() != 1)
    return {value, inverted};
  return {inner->getOperand(0), inverted != inner.getInverted()[0]};
}

/// The constant `value` holds, if it is defined by a constant operation.
static IntegerAttr getConstant(Value value) {
  Operation *def = value.getDefiningOp();
  IntegerAttr attr;
  if (def && !isa<AndInverterOp>(def) &&
      def->hasTrait<OpTrait::ConstantLike>())
    matchPattern(def, m_Constant(&attr));
  return attr;
}

static bool isDefinedIn(Value value, Block *block) {
  if (auto arg = dyn_cast<BlockArgument>(value))
    return arg.getOwner() == block;
  return value.getDefiningOp()->getBlock() == block;
}

/// The canonical order of two values defined in one block: the later
/// definition first, operation results before block arguments. Operations
/// compare by their cached order in the block, so a sort costs no walk.
static bool comesFirst(Value a, Value b) {
  auto argA = dyn_cast<BlockArgument>(a), argB = dyn_cast<BlockArgument>(b);
  if (argA || argB) {
    if (!argA || !argB)
      return argB != nullptr;
    return argA.getArgNumber() > argB.getArgNumber();
  }
  Operation *opA = a.getDefiningOp(), *opB = b.getDefiningOp();
  if (opA == opB)
    return cast<OpResult>(a).getResultNumber() >
           cast<OpResult>(b).getResultNumber();
  return opB->isBeforeInBlock(opA);
}

/// Applies the rules of the canonical form to the inputs of `gate`.
static CanonicalInputs canonicalize(AndInverterOp gate) {
  CanonicalInputs result;
  result.constant = APInt::getAllOnes(gate.getType().getIntOrFloatBitWidth());
  Block *block = gate->getBlock();
  bool sortable = block != nullptr;
  for (auto [value, inverted] : llvm::zip(gate.getInputs(),
                                          gate.getInverted())) {
    GateInput input = lookThrough(value, inverted, gate);
    if (IntegerAttr attr = getConstant(input.value)) {
      APInt bits = input.inverted ? ~attr.getValue() : attr.getValue();
      if (bits.isAllOnes())
        continue;
      result.constant &= bits;
      if (result.constant.isZero()) {
        result.isFalse = true;
        return result;
      }
    } else {
      ++result.numVariables;
    }
    sortable = sortable && isDefinedIn(input.value, block);
    result.inputs.push_back(input);
  }

  // Merge repeated values, and find a value beside its inversion: sorted,
  // they are neighbours; otherwise the first occurrence is kept in place.
  SmallVectorImpl<GateInput> &inputs = result.inputs;
  size_t kept = 0;
  auto keep = [&](GateInput input, std::optional<bool> seenInverted) {
    if (!seenInverted)
      inputs[kept++] = input;
    else if (*seenInverted != input.inverted)
      result.isFalse = true;
  };
  if (sortable) {
    auto before = [](const GateInput &a, const GateInput &b) {
      if (a.value != b.value)
        return comesFirst(a.value, b.value);
      return a.inverted < b.inverted;
    };
    // Most gates have two inputs: one comparison sorts them.
    if (inputs.size() == 2) {
      if (before(inputs[1], inputs[0]))
        std::swap(inputs[0], inputs[1]);
    } else {
      llvm::sort(inputs, before);
    }
    for (GateInput input : inputs)
      keep(input, kept && inputs[kept - 1].value == input.value
                      ? std::optional<bool>(inputs[kept - 1].inverted)
                      : std::nullopt);
  } else {
    llvm::SmallDenseMap<Value, bool, 8> seen;
    for (GateInput input : inputs) {
      auto [it, isNew] = seen.try_emplace(input.value, input.inverted);
      keep(input, isNew ? std::nullopt : std::optional<bool>(it->second));
    }
  }
  inputs.truncate(kept);
  return result;
}

/// Whether `gate` has exactly the inputs `inputs`, in their order.
static bool hasInputs(AndInverterOp gate, ArrayRef<GateInput> inputs) {
  ArrayRef<bool> inverted = gate.getInverted();
  if (gate->getNumOperands() != inputs.size() ||
      inverted.size() != inputs.size())
    return false;
  for (auto [index, input] : llvm::enumerate(inputs))
    if (gate->getOperand(index) != input.value ||
        inverted[index] != input.inverted)
      return false;
  return true;
}

/// Whether `gate` is a gate of two distinct inputs in canonical order, none
/// of them a constant or a gate of one input: the common case, in which no
/// rule applies, told apart without building the canonical inputs.
static bool isCanonicalPair(AndInverterOp gate) {
  Block *block = gate->getBlock();
  if (!block || gate->getNumOperands() != 2 ||
      gate.getInvertedAttr().size() != 2)
    return false;
  Value first = gate->getOperand(0), second = gate->getOperand(1);
  for (Value input : {first, second}) {
    // Only values of the gate's block stand in the canonical order.
    Operation *def = input.getDefiningOp();
    if (!def) {
      if (cast<BlockArgument>(input).getOwner() != block)
        return false;
      continue;
    }
    if (def->getBlock() != block)
      return false;
    if (auto inner = dyn_cast<AndInverterOp>(def)) {
      if (inner->getNumOperands() == 1)
        return false;
      continue;
    }
    if (def->hasTrait<OpTrait::ConstantLike>())
      return false;
  }
  return first != second && comesFirst(first, second);
}

/// Folds a gate to a constant or to one of its inputs, or else brings its
/// inputs into canonical form in place.
OpFoldResult AndInverterOp::fold(FoldAdaptor) {
  if (isCanonicalPair(*this))
    return {};
  CanonicalInputs canonical = ::canonicalize(*this);
  if (canonical.isFalse)
    return IntegerAttr::get(getType(), 0);
  if (canonical.numVariables == 0)
    return IntegerAttr::get(getType(), canonical.constant);
  ArrayRef<GateInput> inputs = canonical.inputs;
  // A gate of one input that is its own result (a cycle) stays: returning
  // its own result would mean a change in place.
  if (inputs.size() == 1 && !inputs[0].inverted)
    return inputs[0].value == getResult() ? OpFoldResult() : inputs[0].value;
  if (hasInputs(*this, inputs))
    return {};
  // In place, as a commutative operation sorts its operands.
  SmallVector<Value, 4> values;
  SmallVector<bool, 4> flags;
  for (const GateInput &input : inputs) {
    values.push_back(input.value);
    flags.push_back(input.inverted);
  }
  (*this)->setOperands(values);
  setInvertedAttr(DenseBoolArrayAttr::get(getContext(), flags));
  return getResult();
}

/// A gate of `gate`'s block, before it, with the same type, inputs and
/// attributes. Such a gate uses every input of `gate`, so it is among the
/// users of the input with the fewest uses, which a walk of all use lists
/// side by side finds at the cost of the shortest.
static AndInverterOp findEqualGate(AndInverterOp gate) {
  OperandRange inputs = gate->getOperands();
  if (inputs.empty())
    return {};
  SmallVector<Value::use_iterator, 4> cursors;
  for (Value input : inputs)
    cursors.push_back(input.use_begin());
  Value leastUsed;
  while (!leastUsed)
    for (auto [cursor, input] : llvm::zip(cursors, inputs)) {
      if (cursor == input.use_end()) {
        leastUsed = input;
        break;
      }
      ++cursor;
    }
  for (Operation *user : leastUsed.getUsers()) {
    auto other = dyn_cast<AndInverterOp>(user);
    if (other && other != gate && other->getBlock() == gate->getBlock() &&
        other.getType() == gate.getType() &&
        other->getOperands() == gate->getOperands() &&
        other.getInvertedAttr() == gate.getInvertedAttr() &&
        other->getDiscardableAttrDictionary() ==
            gate->getDiscardableAttrDictionary() &&
        other->isBeforeInBlock(gate))
      return other;
  }
  return {};
}

/// Structural hashing: the folder brings a gate into canonical form, and a
/// gate equal to one before it is replaced by that one at once, so that
/// gates over the two become equal, and fold, in the same run.
LogicalResult AndInverterOp::canonicalize(AndInverterOp op,
                                          PatternRewriter &rewriter) {
  AndInverterOp equal = findEqualGate(op);
  if (!equal)
    return failure();
  rewriter.replaceOp(op, equal.getResult());
  return success();
}

#define GET_OP_CLASSES
#include "varn/Dialect/Mavo.cpp.inc"
