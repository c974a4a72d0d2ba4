//===- Circuit.cpp - Compile a hardware module into its flat form ---------===//
//
// Gives every bit of every value a literal, orders the gates so that each
// follows its inputs (AND gates of more than two inputs become chains of
// two-input ones, one chain per bit), and orders the first cycle's reset
// functions.
//
//===----------------------------------------------------------------------===//

#include "varn/Sim/Circuit.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace varn::sim;

namespace {
/// Compiles one module; `Circuit::compile` is its entry.
class CircuitCompiler {
public:
  CircuitCompiler(ondo::OndoModuleOp module, Circuit &circuit)
      : module(module), circuit(circuit) {}

  LogicalResult run();

private:
  LogicalResult collectInputs();
  LogicalResult collectOps();
  LogicalResult orderGates();
  LogicalResult buildGate(mavo::aig::AndInverterOp gate);
  LogicalResult collectRegisters();
  LogicalResult collectProperties();
  LogicalResult orderResetFunctions();

  /// The literals of a value's bits, once it has them.
  ArrayRef<Literal> getBits(Value value) const {
    auto it = offsets.find(value);
    assert(it != offsets.end() && "value without literals");
    return ArrayRef<Literal>(bits).slice(it->second, getWidth(value.getType()));
  }
  static unsigned getWidth(Type type) {
    return cast<IntegerType>(type).getWidth();
  }
  void setBits(Value value, ArrayRef<Literal> literals) {
    offsets[value] = bits.size();
    bits.append(literals.begin(), literals.end());
  }
  Literal addGate(Literal a, Literal b) {
    circuit.gates.emplace_back(a, b);
    return 2 * (circuit.firstGateSlot() + circuit.gates.size() - 1);
  }
  LogicalResult checkType(Operation *op, Type type) {
    if (isa<IntegerType>(type) && getWidth(type) > 0)
      return success();
    return op->emitOpError("has type ")
           << type << ", which cannot be simulated (only integers and clocks)";
  }

  ondo::OndoModuleOp module;
  Circuit &circuit;
  /// Where each value's bits start in `bits`.
  llvm::DenseMap<Value, unsigned> offsets;
  SmallVector<Literal> bits;
  SmallVector<rilt::CompRegOp> registerOps;
  SmallVector<mavo::aig::AndInverterOp> gateOps;
  /// The op of each register bit, for diagnostics.
  SmallVector<Operation *> registerBitOps;
  Value clock;
};
} // namespace

static std::string bitName(StringRef name, unsigned width, unsigned bit) {
  if (width == 1)
    return name.str();
  return (name + "[" + Twine(bit) + "]").str();
}

LogicalResult CircuitCompiler::collectInputs() {
  Block *body = module.getBodyBlock();
  ArrayAttr names = module.getInputNames();
  for (auto [index, arg] : llvm::enumerate(body->getArguments())) {
    StringRef name = cast<StringAttr>(names[index]).getValue();
    if (isa<rilt::ClockType>(arg.getType()))
      continue;
    if (!isa<IntegerType>(arg.getType()) || getWidth(arg.getType()) == 0)
      return module.emitOpError("input port \"")
             << name << "\" has type " << arg.getType()
             << ", which cannot be simulated (only integers and clocks)";
    unsigned width = getWidth(arg.getType());
    SmallVector<Literal> literals;
    for (unsigned bit = 0; bit < width; ++bit) {
      literals.push_back(2 * (1 + circuit.inputs.size()));
      circuit.inputs.push_back(bitName(name, width, bit));
    }
    setBits(arg, literals);
  }
  return success();
}

/// Sorts the body's ops, gives constants their literals and rejects what
/// the simulation cannot run.
LogicalResult CircuitCompiler::collectOps() {
  for (Operation &op : *module.getBodyBlock()) {
    LogicalResult collected =
        llvm::TypeSwitch<Operation *, LogicalResult>(&op)
            .Case([&](mavo::aig::AndInverterOp gate) {
              gateOps.push_back(gate);
              return checkType(gate, gate.getType());
            })
            .Case([&](ondo::ConstantOp constant) {
              if (failed(checkType(constant, constant.getType())))
                return failure();
              APInt value = cast<IntegerAttr>(constant.getValue()).getValue();
              SmallVector<Literal> literals;
              for (unsigned bit = 0; bit < value.getBitWidth(); ++bit)
                literals.push_back(value[bit]);
              setBits(constant, literals);
              return success();
            })
            .Case([&](rilt::CompRegOp reg) {
              if (failed(checkType(reg, reg.getType())))
                return failure();
              if (!clock) {
                clock = reg.getClk();
              } else if (reg.getClk() != clock) {
                InFlightDiagnostic diag = reg.emitOpError(
                    "is clocked by a second clock, which the simulation, "
                    "one step per cycle, cannot run");
                diag.attachNote(registerOps.front().getLoc())
                    << "the first clock is used here";
                return failure();
              }
              registerOps.push_back(reg);
              return success();
            })
            .Case<pesk::AssertOp, pesk::AssumeOp, pesk::JusticeOp,
                  pesk::FairnessOp, ondo::OutputOp>(
                [](Operation *) { return success(); })
            .Default([](Operation *other) {
              return other->emitOpError("cannot be simulated");
            });
    if (failed(collected))
      return failure();
  }

  // Registers take their slots before any gate exists.
  for (rilt::CompRegOp reg : registerOps) {
    unsigned width = getWidth(reg.getType());
    StringRef name = reg.getNameAttr() ? reg.getNameAttr().getValue() : "";
    std::string fallback;
    if (name.empty()) {
      fallback = "register_" + std::to_string(circuit.registers.size());
      name = fallback;
    }
    SmallVector<Literal> literals;
    for (unsigned bit = 0; bit < width; ++bit) {
      literals.push_back(
          2 * (circuit.firstRegisterSlot() + circuit.registers.size()));
      circuit.registers.push_back({bitName(name, width, bit)});
      registerBitOps.push_back(reg);
    }
    setBits(reg, literals);
  }
  return success();
}

/// Orders the gates depth first from each gate in block order, without
/// recursion, so that every gate comes after its inputs.
LogicalResult CircuitCompiler::orderGates() {
  // A gate is entered in `offsets` once it has its literals; `onStack`
  // holds the gates being ordered.
  llvm::DenseMap<Operation *, bool> onStack;
  SmallVector<std::pair<mavo::aig::AndInverterOp, unsigned>> stack;
  for (mavo::aig::AndInverterOp root : gateOps) {
    if (offsets.count(root))
      continue;
    stack.push_back({root, 0});
    onStack[root] = true;
    while (!stack.empty()) {
      auto &[gate, next] = stack.back();
      OperandRange inputs = gate.getInputs();
      for (; next < inputs.size(); ++next) {
        Value input = inputs[next];
        if (offsets.count(input))
          continue;
        // Every other defining op has given its literals already or was
        // rejected, so this is a gate.
        auto inner = cast<mavo::aig::AndInverterOp>(input.getDefiningOp());
        if (onStack.lookup(inner)) {
          InFlightDiagnostic diag = gate.emitOpError(
              "is on a combinational cycle, which cannot be simulated");
          if (inner != gate)
            diag.attachNote(inner.getLoc()) << "the cycle runs through here";
          return failure();
        }
        break;
      }
      if (next < inputs.size()) {
        auto inner =
            cast<mavo::aig::AndInverterOp>(inputs[next].getDefiningOp());
        onStack[inner] = true;
        stack.push_back({inner, 0});
        continue;
      }
      if (failed(buildGate(gate)))
        return failure();
      onStack[gate] = false;
      stack.pop_back();
    }
  }
  return success();
}

/// The gate's bits: per bit, the input literal itself for one input, else a
/// chain of two-input gates.
LogicalResult CircuitCompiler::buildGate(mavo::aig::AndInverterOp gate) {
  unsigned width = getWidth(gate.getType());
  OperandRange inputs = gate.getInputs();
  ArrayRef<bool> inverted = gate.getInverted();
  SmallVector<Literal> literals;
  for (unsigned bit = 0; bit < width; ++bit) {
    Literal result = getBits(inputs[0])[bit] ^ Literal(inverted[0]);
    for (unsigned index = 1; index < inputs.size(); ++index)
      result = addGate(result,
                       getBits(inputs[index])[bit] ^ Literal(inverted[index]));
    literals.push_back(result);
  }
  setBits(gate, literals);
  return success();
}

/// The register's first state. Without a kept initial value it starts at 0,
/// unless another register of the module keeps one: the AIGER export then
/// writes it as uninitialised, and so the simulation takes it.
LogicalResult CircuitCompiler::collectRegisters() {
  bool anyInitialValue = llvm::any_of(registerOps, [](rilt::CompRegOp reg) {
    return reg.getInitialAttr() || reg.getUninitialized() ||
           reg.getInitialValue();
  });
  unsigned bitIndex = 0;
  for (rilt::CompRegOp reg : registerOps) {
    ArrayRef<Literal> next = getBits(reg.getInput());
    Value resetValue = reg.getInitialValue();
    for (Literal literal : next) {
      RegisterBit &bit = circuit.registers[bitIndex++];
      bit.next = literal;
      if (resetValue) {
        bit.initial = InitialKind::ResetFunction;
        bit.reset = getBits(resetValue)[0];
      } else if (BoolAttr initial = reg.getInitialAttr()) {
        bit.initial = initial.getValue() ? InitialKind::One : InitialKind::Zero;
      } else if (reg.getUninitialized() || anyInitialValue) {
        bit.initial = InitialKind::Uninitialized;
      }
    }
  }
  return success();
}

LogicalResult CircuitCompiler::collectProperties() {
  auto label = [](StringAttr attr, char kind, size_t index) {
    if (attr && !attr.getValue().empty())
      return attr.getValue().str();
    return kind + std::to_string(index);
  };
  Operation *terminator = module.getBodyBlock()->getTerminator();
  ArrayAttr outputNames = module.getOutputNames();
  for (auto [index, value] : llvm::enumerate(terminator->getOperands())) {
    if (failed(checkType(terminator, value.getType())))
      return failure();
    StringRef name = cast<StringAttr>(outputNames[index]).getValue();
    ArrayRef<Literal> literals = getBits(value);
    for (auto [bit, literal] : llvm::enumerate(literals))
      circuit.outputs.push_back({bitName(name, literals.size(), bit), literal});
  }
  // With an enable, a bad state is "enabled and violated", and a constraint
  // holds wherever it is not enabled.
  for (Operation &op : *module.getBodyBlock()) {
    if (auto assertOp = dyn_cast<pesk::AssertOp>(op)) {
      Literal property = getBits(assertOp.getProperty())[0];
      Literal bad =
          assertOp.getEnable()
              ? addGate(getBits(assertOp.getEnable())[0], property ^ 1)
              : property ^ 1;
      circuit.badStates.push_back(
          {label(assertOp.getLabelAttr(), 'b', circuit.badStates.size()), bad});
    } else if (auto assume = dyn_cast<pesk::AssumeOp>(op)) {
      Literal property = getBits(assume.getProperty())[0];
      Literal holds =
          assume.getEnable()
              ? addGate(getBits(assume.getEnable())[0], property ^ 1) ^ 1
              : property;
      circuit.constraints.push_back(
          {label(assume.getLabelAttr(), 'c', circuit.constraints.size()),
           holds});
    } else if (auto justice = dyn_cast<pesk::JusticeOp>(op)) {
      JusticeProperty &property = circuit.justice.emplace_back();
      property.name =
          label(justice.getLabelAttr(), 'j', circuit.justice.size() - 1);
      for (Value condition : justice.getConditions())
        property.conditions.push_back(getBits(condition)[0]);
    } else if (auto fairness = dyn_cast<pesk::FairnessOp>(op)) {
      circuit.fairness.push_back(
          {label(fairness.getLabelAttr(), 'f', circuit.fairness.size()),
           getBits(fairness.getCondition())[0]});
    }
  }
  return success();
}

/// The first cycle's program: depth first from each reset function, through
/// gates and through the registers that start at reset functions of their
/// own, so that each register is set after everything its function reads.
LogicalResult CircuitCompiler::orderResetFunctions() {
  unsigned firstRegister = circuit.firstRegisterSlot();
  unsigned firstGate = circuit.firstGateSlot();
  auto isResetRegister = [&](unsigned slot) {
    return slot >= firstRegister && slot < firstGate &&
           circuit.registers[slot - firstRegister].initial ==
               InitialKind::ResetFunction;
  };
  // 0: not seen, 1: on the stack, 2: done.
  std::vector<uint8_t> state(circuit.getNumSlots(), 0);
  SmallVector<std::pair<unsigned, unsigned>> stack; // slot, next child
  for (unsigned root = firstRegister; root < firstGate; ++root) {
    if (!isResetRegister(root) || state[root])
      continue;
    stack.push_back({root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      auto &[slot, next] = stack.back();
      SmallVector<unsigned, 2> children;
      if (slot >= firstGate) {
        auto [a, b] = circuit.gates[slot - firstGate];
        children = {a / 2, b / 2};
      } else {
        children = {circuit.registers[slot - firstRegister].reset / 2};
      }
      bool descended = false;
      for (; next < children.size(); ++next) {
        unsigned child = children[next];
        if (state[child] == 2 || (child < firstGate && !isResetRegister(child)))
          continue;
        if (state[child] == 1) {
          Operation *op = registerBitOps[root - firstRegister];
          return op->emitOpError("has a reset function that depends on "
                                 "itself, which cannot be simulated");
        }
        state[child] = 1;
        ++next;
        stack.push_back({child, 0});
        descended = true;
        break;
      }
      if (descended)
        continue;
      state[slot] = 2;
      if (slot >= firstGate)
        circuit.resetProgram.push_back({false, slot - firstGate});
      else
        circuit.resetProgram.push_back({true, slot - firstRegister});
      stack.pop_back();
    }
  }
  return success();
}

LogicalResult CircuitCompiler::run() {
  circuit.moduleName = module.getSymName().str();
  if (failed(collectInputs()) || failed(collectOps()) || failed(orderGates()) ||
      failed(collectRegisters()) || failed(collectProperties()))
    return failure();
  return orderResetFunctions();
}

FailureOr<Circuit> Circuit::compile(ondo::OndoModuleOp module) {
  Circuit circuit;
  if (failed(CircuitCompiler(module, circuit).run()))
    return failure();
  return circuit;
}
