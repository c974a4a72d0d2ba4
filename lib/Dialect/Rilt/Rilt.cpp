//===- Rilt.cpp - Register dialect ----------------------------------------===//

#include "varn/Dialect/Rilt.h"

#include "Dialect/PrintHook.h"
#include "Dialect/TraitLookup.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace rilt;

#include "varn/Dialect/RiltDialect.cpp.inc"

#define GET_TYPEDEF_CLASSES
#include "varn/Dialect/RiltTypes.cpp.inc"

namespace {
/// The dialect's types in bytecode: a type code, and no parameters.
enum class TypeCode : uint64_t { Clock = 0 };

// Lets clock types be stored in bytecode as a single number. `readType` must accept whatever
// `writeType` emits, so a new type needs a code of its own and a case in both.
struct RiltBytecodeInterface : BytecodeDialectInterface {
  explicit RiltBytecodeInterface(Dialect *dialect)
      : BytecodeDialectInterface(dialect) {}

  /// type ::= type-code
  Type readType(DialectBytecodeReader &reader) const override {
    uint64_t code;
    if (failed(reader.readVarInt(code)))
      return Type();
    // The code comes from the input, so any value but 0 is reported; the null type then makes the
    // read fail.
    if (code != uint64_t(TypeCode::Clock)) {
      reader.emitError() << "unknown rilt type code " << code;
      return Type();
    }
    return ClockType::get(getContext());
  }

  LogicalResult writeType(Type type,
                          DialectBytecodeWriter &writer) const override {
    // Failure is not an error here: the bytecode writer falls back to the type's textual form.
    if (!isa<ClockType>(type))
      return failure();
    writer.writeVarInt(uint64_t(TypeCode::Clock));
    return success();
  }
};
} // namespace

inline auto CompRegOp::getHasTraitFn() {
  return varn::TraitLookup<CompRegOp>();
}
inline auto CompRegOp::getPrintAssemblyFn() {
  return varn::PrintHook<CompRegOp>();
}

void RiltDialect::initialize() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "varn/Dialect/RiltTypes.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Rilt.cpp.inc"
      >();
  // Without this registration the bytecode writer would not find the encoding above and would
  // store clock types as text.
  addInterfaces<RiltBytecodeInterface>();
}

// A register with no name, or an empty one, keeps the printer's default numbering.
void CompRegOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  if (StringAttr name = getNameAttr(); name && !name.empty())
    setNameFn(getData(), name.getValue());
}

/// initial-value ::= ssa-use | bool-attribute
static ParseResult
parseInitialValue(OpAsmParser &parser,
                  std::optional<OpAsmParser::UnresolvedOperand> &value,
                  BoolAttr &initial) {
  OpAsmParser::UnresolvedOperand operand;
  OptionalParseResult parsed = parser.parseOptionalOperand(operand);
  if (!parsed.has_value())
    return parser.parseAttribute(initial, parser.getBuilder().getI1Type());
  if (succeeded(*parsed))
    value = operand;
  return *parsed;
}

static void printInitialValue(OpAsmPrinter &printer, CompRegOp, Value value,
                              BoolAttr initial) {
  if (value)
    printer << value;
  else
    printer << (initial.getValue() ? "true" : "false");
}

/// An initial value is one bit, so only a one-bit register can hold one; a
/// register has at most one initial value, and none when it is
/// uninitialised.
LogicalResult CompRegOp::verify() {
  bool hasValue = bool(getInitialValue());
  if (!hasValue && !getInitialAttr())
    return success();
  if (hasValue && getInitialAttr())
    return emitOpError("has two initial values, a constant and an operand");
  if (getUninitialized())
    return emitOpError("has an initial value and is 'uninitialized'");
  Type type = getData().getType();
  if (!type.isInteger(1))
    return emitOpError("initial value of type 'i1' does not match register "
                       "type ")
           << type;
  return success();
}

/// The register's initial-value operand, read without trusting the op to be
/// well formed: the check below may run before the ops are verified.
static Value getInitialValueOperand(Operation *op) {
  return isa<CompRegOp>(op) && op->getNumOperands() > 2 ? op->getOperand(2)
                                                        : Value();
}

/// What `op`'s value in the first cycle depends on: a register its initial
/// value (none without one), any other op its operands.
static unsigned getNumFirstCycleInputs(Operation *op) {
  if (isa<CompRegOp>(op))
    return getInitialValueOperand(op) ? 1 : 0;
  return op->getNumOperands();
}
static Value getFirstCycleInput(Operation *op, unsigned index) {
  if (isa<CompRegOp>(op))
    return getInitialValueOperand(op);
  return op->getOperand(index);
}

/// Finds the registers of `body` whose initial value depends on their own
/// through the ops of `body`: those on a cycle of first-cycle dependences,
/// in a strongly connected component of Tarjan's search, with explicit
/// stacks. Linear in the ops that initial values reach; the search reaches
/// nothing in a block without initial-value operands.
LogicalResult rilt::verifyInitialValues(Block &body) {
  SmallVector<Operation *> roots;
  for (Operation &op : body)
    if (getInitialValueOperand(&op))
      roots.push_back(&op);
  if (roots.empty())
    return success();

  // `order` numbers the ops as the search reaches them, from 1; `lowLink`
  // is the smallest number reachable through the ops still on `component`;
  // `cycleOf` is, for an op on a cycle, the number of its component's first
  // op, and 0 for the others.
  DenseMap<Operation *, unsigned> order;
  SmallVector<unsigned> lowLink, cycleOf;
  llvm::BitVector onComponent;
  SmallVector<Operation *> component;
  SmallVector<std::pair<Operation *, unsigned>> path; // op, next input
  bool anyCycle = false;
  auto reach = [&](Operation *op) {
    unsigned number = order.size() + 1;
    order[op] = number;
    lowLink.push_back(number);
    cycleOf.push_back(0);
    onComponent.push_back(true);
    component.push_back(op);
    path.push_back({op, 0});
  };
  for (Operation *root : roots) {
    if (order.count(root))
      continue;
    reach(root);
    while (!path.empty()) {
      auto [op, input] = path.back();
      unsigned number = order.lookup(op);
      if (input < getNumFirstCycleInputs(op)) {
        ++path.back().second;
        Operation *next = getFirstCycleInput(op, input).getDefiningOp();
        if (!next || next->getBlock() != &body)
          continue;
        if (next == op) {
          cycleOf[number - 1] = number;
          anyCycle = true;
          continue;
        }
        auto found = order.find(next);
        if (found == order.end())
          reach(next);
        else if (onComponent.test(found->second - 1))
          lowLink[number - 1] = std::min(lowLink[number - 1], found->second);
        continue;
      }
      path.pop_back();
      if (!path.empty()) {
        unsigned &parentLink = lowLink[order.lookup(path.back().first) - 1];
        parentLink = std::min(parentLink, lowLink[number - 1]);
      }
      if (lowLink[number - 1] != number)
        continue;
      // `op` is the first of its component to be reached: pop it.
      bool isCycle = component.back() != op;
      Operation *member;
      do {
        member = component.pop_back_val();
        unsigned memberNumber = order.lookup(member);
        onComponent.reset(memberNumber - 1);
        if (isCycle)
          cycleOf[memberNumber - 1] = number;
      } while (member != op);
      anyCycle |= isCycle;
    }
  }
  if (!anyCycle)
    return success();

  // The first register in the block on a cycle, and another of its cycle.
  CompRegOp reg, other;
  unsigned cycle = 0;
  for (Operation *root : roots) {
    unsigned rootCycle = cycleOf[order.lookup(root) - 1];
    if (!rootCycle)
      continue;
    if (!reg) {
      reg = cast<CompRegOp>(root);
      cycle = rootCycle;
    } else if (rootCycle == cycle) {
      other = cast<CompRegOp>(root);
      break;
    }
  }
  // A cycle of other ops alone holds no register; it is no concern here.
  if (!reg)
    return success();
  InFlightDiagnostic diag = reg.emitOpError(
      "has an initial value that depends on its own initial value");
  if (other)
    diag.attachNote(other.getLoc())
        << "through the initial value of this register";
  return diag;
}

#define GET_OP_CLASSES
#include "varn/Dialect/Rilt.cpp.inc"
