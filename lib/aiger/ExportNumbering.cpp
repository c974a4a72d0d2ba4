//===- ExportNumbering.cpp - Check a module and number its values ---------===//
//
// Before anything is written, the export checks the whole module and gives
// every value its literal: inputs, then latches, then AND gates in an order
// where each gate follows its operands, then the properties' literals.
//
//===----------------------------------------------------------------------===//

#include "aiger/AIGERExporter.h"
#include "aiger/AIGERFormat.h"

#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

/// Whether reading `name` back from a symbol table line gives `name`:
/// printable ASCII, blanks inside but not at either end (the reader skips
/// them before the name and drops them after it), and no start that reads
/// as a "//" comment.
static bool isWritableName(StringRef name) {
  return !name.starts_with(" ") && !name.ends_with(" ") &&
         !name.starts_with("//") &&
         llvm::all_of(name, [](char c) { return c >= ' ' && c <= '~'; });
}

LogicalResult AIGERExporter::checkName(Operation *op, StringAttr name,
                                       const Twine &what) {
  if (!options.symbolTable || !name || isWritableName(name.getValue()))
    return success();
  std::string escaped;
  llvm::raw_string_ostream(escaped).write_escaped(name.getValue(),
                                                  /*UseHexEscapes=*/true);
  return op->emitError() << what << " \"" << escaped
                         << "\" cannot be written to an AIGER symbol table, "
                            "which holds printable ASCII with no blank at "
                            "either end";
}

/// The i1 input ports become the inputs; clock ports are dropped.
LogicalResult AIGERExporter::collectPorts() {
  Block *body = module.getBodyBlock();
  literals.reserve(body->getNumArguments() +
                   std::distance(body->begin(), body->end()));
  ArrayAttr inputNames = module.getInputNames();
  for (auto [index, arg] : llvm::enumerate(body->getArguments())) {
    auto name = cast<StringAttr>(inputNames[index]);
    if (isa<rilt::ClockType>(arg.getType()))
      continue;
    if (!arg.getType().isInteger(1))
      return module.emitOpError("input port \"")
             << name.getValue() << "\" has type " << arg.getType()
             << "; only i1 ports and one clock can be exported to AIGER";
    if (failed(checkName(module, name, "input port name")))
      return failure();
    inputPorts.push_back(index);
    literals[arg] = 2 * inputPorts.size();
  }

  Operation *terminator = body->getTerminator();
  ArrayAttr outputNames = module.getOutputNames();
  for (auto [index, value] : llvm::enumerate(terminator->getOperands())) {
    auto name = cast<StringAttr>(outputNames[index]);
    if (!value.getType().isInteger(1))
      return terminator->emitOpError("output port \"")
             << name.getValue() << "\" has type " << value.getType()
             << "; only i1 ports can be exported to AIGER";
    if (failed(checkName(module, name, "output port name")))
      return failure();
  }
  return success();
}

LogicalResult AIGERExporter::collectRegister(rilt::CompRegOp reg) {
  if (!reg.getType().isInteger(1))
    return reg.emitOpError("has type ")
           << reg.getType() << "; only i1 values can be exported to AIGER";
  if (!firstRegister) {
    firstRegister = reg;
  } else if (reg.getClk() != firstRegister.getClk()) {
    InFlightDiagnostic diag = reg.emitOpError(
        "is clocked by a second clock; AIGER latches share one clock");
    diag.attachNote(firstRegister.getLoc()) << "the first clock is used here";
    return diag;
  }
  if (failed(checkName(reg, reg.getNameAttr(), "register name")))
    return failure();
  bool hasInitialValue = reg.getInitialAttr() || reg.getInitialValue();
  anyInitialValue |= hasInitialValue;
  numWithoutInitialValue += !hasInitialValue && !reg.getUninitialized();
  registers.push_back(reg);
  return success();
}

/// Sorts the body's ops into the sections, gives constants their literals,
/// and rejects everything the format cannot hold.
LogicalResult AIGERExporter::collectOps() {
  auto checkI1 = [](Operation *op, Type type) -> LogicalResult {
    if (type.isInteger(1))
      return success();
    return op->emitOpError("has type ")
           << type << "; only i1 values can be exported to AIGER";
  };
  // Enters `op` into `section`; `addEnabled` also counts the gate that its
  // enable adds.
  auto addProperty = [&](auto &section, auto op, const Twine &what) {
    section.push_back({op, op.getLabelAttr()});
    return checkName(op, op.getLabelAttr(), what);
  };
  auto addEnabled = [&](auto &section, auto op, const Twine &what) {
    numGates += bool(op.getEnable());
    return addProperty(section, op, what);
  };

  for (Operation &op : *module.getBodyBlock()) {
    LogicalResult collected =
        llvm::TypeSwitch<Operation *, LogicalResult>(&op)
            .Case([&](mavo::aig::AndInverterOp gate) {
              if (failed(checkI1(gate, gate.getType())))
                return failure();
              // The verifier has made sure of one inversion flag per input,
              // and of at least one input.
              numGates += gate.getInputs().size() - 1;
              ++numAndInverters;
              return success();
            })
            .Case([&](ondo::ConstantOp constant) {
              if (failed(checkI1(constant, constant.getType())))
                return failure();
              literals[constant] =
                  !cast<IntegerAttr>(constant.getValue()).getValue().isZero();
              return success();
            })
            .Case([&](rilt::CompRegOp reg) { return collectRegister(reg); })
            .Case([&](pesk::AssertOp assertOp) {
              return addEnabled(badStates, assertOp, "assertion label");
            })
            .Case([&](pesk::AssumeOp assume) {
              return addEnabled(constraints, assume, "assumption label");
            })
            .Case([&](pesk::JusticeOp property) {
              return addProperty(justice, property, "justice label");
            })
            .Case([&](pesk::FairnessOp constraint) {
              return addProperty(fairness, constraint, "fairness label");
            })
            .Case([](ondo::OutputOp) { return success(); })
            .Default([](Operation *other) {
              return other->emitOpError("cannot be exported to AIGER");
            });
    if (failed(collected))
      return failure();
  }

  uint64_t numVariables = inputPorts.size() + registers.size() + numGates;
  if (numVariables > maxVariables)
    return module.emitOpError("needs ")
           << numVariables << " AIGER variables, more than 32-bit literals "
           << "can number (" << maxVariables << ")";
  for (auto [index, reg] : llvm::enumerate(registers))
    literals[reg] = 2 * (inputPorts.size() + index + 1);
  return success();
}

/// A new AND gate over two literals and its literal. The binary variant
/// holds the larger input first; the ASCII one keeps the inputs' order.
unsigned AIGERExporter::addGate(unsigned rhs0, unsigned rhs1) {
  if (options.binary && rhs0 < rhs1)
    std::swap(rhs0, rhs1);
  gates.emplace_back(rhs0, rhs1);
  return 2 * (inputPorts.size() + registers.size() + gates.size());
}

/// The literal of an `and_inv` op over `leaves`, its input literals with
/// their inversions applied: no new gate for one input, one gate for two, a
/// balanced tree of gates for more. Overwrites `leaves`.
unsigned AIGERExporter::addGateTree(MutableArrayRef<unsigned> leaves) {
  // Pair neighbours level by level; an odd one out moves up unchanged.
  size_t size = leaves.size();
  while (size > 1) {
    size_t half = 0;
    for (size_t index = 0; index + 1 < size; index += 2)
      leaves[half++] = addGate(leaves[index], leaves[index + 1]);
    if (size % 2)
      leaves[half++] = leaves[size - 1];
    size = half;
  }
  return leaves.front();
}

/// Numbers the gates of the cones of `roots` (`numRoots` gates) depth first,
/// in the order of `roots`, without recursion, so that every gate comes
/// after its operands; roots numbered already are skipped. Sets
/// `outOfOrder` when a gate reads a gate that is not numbered yet, and so
/// comes later in `roots`.
template <typename RangeT>
LogicalResult AIGERExporter::numberCones(RangeT &&roots, size_t numRoots,
                                         bool &outOfOrder) {
  // The ops being numbered, each with the index of its next input to look
  // at, and the leaf literals of their inputs looked at so far, one run per
  // op on the stack.
  SmallVector<std::pair<mavo::aig::AndInverterOp, unsigned>> stack;
  SmallVector<unsigned> leaves;
  // Roots in runs of 65536, with a progress report before each run.
  size_t index = 0;
  for (mavo::aig::AndInverterOp root : roots) {
    if (index++ % 65536 == 0)
      reportProgress(index - 1, numRoots, 0);
    if (!literals.try_emplace(root, pendingLiteral).second)
      continue;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto [gate, next] = stack.back();
      OperandRange inputs = gate.getInputs();
      ArrayRef<bool> inverted = gate.getInverted();
      // Take the leaves up to the first input that is not numbered yet.
      for (; next < inputs.size(); ++next) {
        auto [it, inserted] =
            literals.try_emplace(inputs[next], pendingLiteral);
        if (inserted)
          break;
        if (it->second == pendingLiteral) {
          Operation *other = inputs[next].getDefiningOp();
          InFlightDiagnostic diag = gate.emitOpError(
              "is on a combinational cycle, which AIGER cannot hold");
          if (other != gate)
            diag.attachNote(other->getLoc()) << "the cycle runs through here";
          return diag;
        }
        leaves.push_back(it->second ^ unsigned(inverted[next]));
      }
      stack.back().second = next;
      if (next < inputs.size()) {
        outOfOrder = true;
        // Ports, registers and constants are numbered already, and
        // `collectOps` has rejected every other op, so this is another gate.
        stack.push_back(
            {cast<mavo::aig::AndInverterOp>(inputs[next].getDefiningOp()),
             0});
        continue;
      }

      unsigned literal = addGateTree(
          MutableArrayRef<unsigned>(leaves).take_back(inputs.size()));
      leaves.resize(leaves.size() - inputs.size());
      literals[gate] = literal;
      stack.pop_back();
      if (stack.empty())
        break;
      // The op below takes the literal as the leaf of its next input.
      auto &[user, userNext] = stack.back();
      leaves.push_back(literal ^ unsigned(user.getInverted()[userNext++]));
    }
  }
  return success();
}

/// Numbers the gates in the module's own order when it is one, so that a
/// file read in comes back as it was. Otherwise (IR written by hand or by
/// passes) in the reference's canonical order, depth first from each
/// latch's next state and then its initial value, the outputs, the bad
/// states, the constraints, the justice and the fairness conditions; the
/// gates that none of them reads come last, in block order. (Numbering in
/// block order first also finds a combinational cycle as it always has.)
LogicalResult AIGERExporter::numberGates() {
  gates.reserve(numGates);
  bool outOfOrder = false;
  auto andInverters =
      module.getBodyBlock()->getOps<mavo::aig::AndInverterOp>();
  if (failed(numberCones(andInverters, numAndInverters, outOfOrder)))
    return failure();
  if (!outOfOrder)
    return success();

  for (mavo::aig::AndInverterOp gate : andInverters)
    literals.erase(gate);
  gates.clear();
  SmallVector<mavo::aig::AndInverterOp> roots;
  auto addRoot = [&](Value value) {
    if (auto gate = value ? value.getDefiningOp<mavo::aig::AndInverterOp>()
                          : mavo::aig::AndInverterOp())
      roots.push_back(gate);
  };
  for (rilt::CompRegOp reg : registers) {
    addRoot(reg.getInput());
    addRoot(reg.getInitialValue());
  }
  for (Value output : module.getBodyBlock()->getTerminator()->getOperands())
    addRoot(output);
  for (auto &bad : badStates)
    addRoot(bad.op.getProperty());
  for (auto &constraint : constraints)
    addRoot(constraint.op.getProperty());
  for (auto &property : justice)
    for (Value condition : property.op.getConditions())
      addRoot(condition);
  for (auto &constraint : fairness)
    addRoot(constraint.op.getCondition());
  llvm::append_range(roots, andInverters);
  return numberCones(roots, roots.size(), outOfOrder);
}

/// The literals of the property sections; a property with an enable adds
/// one gate after all others.
void AIGERExporter::numberProperties() {
  // With an enable, a bad state is "enabled and violated", and a constraint
  // holds wherever it is not enabled.
  auto enabled = [&](Value property, Value enable) {
    return addGate(getLiteral(enable), getLiteral(property) ^ 1);
  };
  for (auto &[op, label, literal] : badStates)
    literal = op.getEnable() ? enabled(op.getProperty(), op.getEnable())
                             : getLiteral(op.getProperty()) ^ 1;
  for (auto &[op, label, literal] : constraints)
    literal = op.getEnable() ? enabled(op.getProperty(), op.getEnable()) ^ 1
                             : getLiteral(op.getProperty());
  for (auto &property : justice) {
    OperandRange conditions = property.op.getConditions();
    justiceSizes.push_back(conditions.size());
    for (Value condition : conditions)
      justiceLiterals.push_back(getLiteral(condition));
  }
  for (auto &[op, label, literal] : fairness)
    literal = getLiteral(op.getCondition());
}
