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
#include "llvm/ADT/TypeSwitch.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace varn::sim;

namespace {
/// Where each value's bits start in the compiler's literals: open addressing
/// on the value's address with linear probing, at most half full. Unlike a
/// DenseMap it can fetch a value's entry ahead of its turn: each gate's
/// entry is new, in a table too large for the caches, so its insertion
/// would otherwise wait on memory.
class OffsetTable {
public:
  static constexpr unsigned missing = ~0u;

  /// Makes room for `count` more values.
  void reserve(size_t count) {
    if (2 * (size + count) > entries.size())
      rehash(2 * (size + count));
  }
  unsigned lookup(Value value) const {
    const void *key = value.getAsOpaquePointer();
    for (size_t slot = home(key);; slot = (slot + 1) & mask()) {
      if (entries[slot].key == key)
        return entries[slot].offset;
      if (!entries[slot].key)
        return missing;
    }
  }
  /// The value's entry, `missing` when it is new; valid until the next
  /// insertion.
  unsigned &entry(Value value) {
    reserve(1);
    const void *key = value.getAsOpaquePointer();
    for (size_t slot = home(key);; slot = (slot + 1) & mask()) {
      Entry &candidate = entries[slot];
      if (candidate.key == key)
        return candidate.offset;
      if (!candidate.key) {
        ++size;
        candidate.key = key;
        return candidate.offset = missing;
      }
    }
  }
  void prefetch(Value value) const {
    __builtin_prefetch(&entries[home(value.getAsOpaquePointer())], 1);
  }

private:
  struct Entry {
    const void *key = nullptr;
    unsigned offset = missing;
  };
  size_t mask() const { return entries.size() - 1; }
  /// Fibonacci hashing: the top bits of the address times 2^64 / phi.
  size_t home(const void *key) const {
    return (uintptr_t(key) * 0x9E3779B97F4A7C15ull) >> shift;
  }
  void rehash(size_t atLeast) {
    std::vector<Entry> old = std::move(entries);
    size_t capacity = std::max<size_t>(llvm::PowerOf2Ceil(atLeast), 16);
    shift = 64 - llvm::Log2_64(capacity);
    entries.assign(capacity, Entry());
    for (const Entry &moved : old) {
      if (!moved.key)
        continue;
      size_t slot = home(moved.key);
      while (entries[slot].key)
        slot = (slot + 1) & mask();
      entries[slot] = moved;
    }
  }

  std::vector<Entry> entries;
  unsigned shift = 64;
  size_t size = 0;
};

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
  bool collectInputBits(mavo::aig::AndInverterOp gate,
                        SmallVectorImpl<unsigned> &inputOffsets) const;
  unsigned buildGate(mavo::aig::AndInverterOp gate,
                     ArrayRef<unsigned> inputOffsets);
  LogicalResult collectRegisters();
  LogicalResult collectProperties();
  LogicalResult orderResetFunctions();

  /// The literals of a value's bits, once it has them.
  ArrayRef<Literal> getBits(Value value) const {
    unsigned offset = offsets.lookup(value);
    assert(offset != OffsetTable::missing && offset != onStack &&
           "value without literals");
    return ArrayRef<Literal>(bits).slice(offset, getWidth(value.getType()));
  }
  static unsigned getWidth(Type type) {
    return cast<IntegerType>(type).getWidth();
  }
  void setBits(Value value, ArrayRef<Literal> literals) {
    offsets.entry(value) = bits.size();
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

  /// The offset of a gate being ordered, which has no literals yet.
  static constexpr unsigned onStack = OffsetTable::missing - 1;

  ondo::OndoModuleOp module;
  Circuit &circuit;
  /// Where each value's bits start in `bits` (`onStack` for a gate being
  /// ordered).
  OffsetTable offsets;
  SmallVector<Literal> bits;
  SmallVector<rilt::CompRegOp> registerOps;
  SmallVector<mavo::aig::AndInverterOp> gateOps;
  /// The `pesk` ops, in block order.
  SmallVector<Operation *> propertyOps;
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
                  pesk::FairnessOp>([&](Operation *property) {
              propertyOps.push_back(property);
              return success();
            })
            .Case([](ondo::OutputOp) { return success(); })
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

/// Orders the gates so that each follows its inputs: in block order while
/// the block has them so (as the import writes them), and depth first,
/// without recursion, from a gate with an input not built yet.
LogicalResult CircuitCompiler::orderGates() {
  SmallVector<unsigned, 4> inputOffsets;
  // The gates being ordered, each with its next input to look at; they are
  // entered in `offsets` as `onStack` until they have their literals.
  SmallVector<std::pair<mavo::aig::AndInverterOp, unsigned>> stack;
  offsets.reserve(gateOps.size());
  circuit.gates.reserve(gateOps.size());
  // How many gates ahead the loop fetches a gate's entry.
  constexpr size_t prefetchDistance = 16;
  for (auto [index, root] : llvm::enumerate(gateOps)) {
    if (index + prefetchDistance < gateOps.size())
      offsets.prefetch(gateOps[index + prefetchDistance]);
    unsigned &entry = offsets.entry(root);
    if (entry != OffsetTable::missing)
      continue;
    // Finding the inputs inserts nothing, so `entry` stays valid.
    if (collectInputBits(root, inputOffsets)) {
      entry = buildGate(root, inputOffsets);
      continue;
    }
    entry = onStack;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto &[gate, next] = stack.back();
      OperandRange inputs = gate.getInputs();
      mavo::aig::AndInverterOp inner;
      for (; next < inputs.size(); ++next) {
        unsigned offset = offsets.lookup(inputs[next]);
        if (offset != OffsetTable::missing && offset != onStack)
          continue;
        // Every other defining op has given its literals already or was
        // rejected, so this is a gate.
        inner = cast<mavo::aig::AndInverterOp>(inputs[next].getDefiningOp());
        if (offset == onStack) {
          InFlightDiagnostic diag = gate.emitOpError(
              "is on a combinational cycle, which cannot be simulated");
          if (inner != gate)
            diag.attachNote(inner.getLoc()) << "the cycle runs through here";
          return failure();
        }
        break;
      }
      if (inner) {
        offsets.entry(inner) = onStack;
        stack.push_back({inner, 0});
        continue;
      }
      (void)collectInputBits(gate, inputOffsets);
      offsets.entry(gate) = buildGate(gate, inputOffsets);
      stack.pop_back();
    }
  }
  return success();
}

/// Whether every input of the gate has its literals; where they start in
/// `bits` is then in `inputOffsets`, one per input.
bool CircuitCompiler::collectInputBits(
    mavo::aig::AndInverterOp gate,
    SmallVectorImpl<unsigned> &inputOffsets) const {
  inputOffsets.clear();
  for (Value input : gate.getInputs()) {
    unsigned offset = offsets.lookup(input);
    if (offset == OffsetTable::missing || offset == onStack)
      return false;
    inputOffsets.push_back(offset);
  }
  return true;
}

/// The gate's bits: per bit, the input literal itself for one input, else a
/// chain of two-input gates. Returns where they start in `bits`, the gate's
/// entry in `offsets`.
unsigned CircuitCompiler::buildGate(mavo::aig::AndInverterOp gate,
                                    ArrayRef<unsigned> inputOffsets) {
  unsigned width = getWidth(gate.getType());
  ArrayRef<bool> inverted = gate.getInverted();
  unsigned offset = bits.size();
  // The inputs' bits are read by index: appending may move them.
  for (unsigned bit = 0; bit < width; ++bit) {
    Literal result = bits[inputOffsets[0] + bit] ^ Literal(inverted[0]);
    for (unsigned index = 1; index < inputOffsets.size(); ++index)
      result = addGate(result, bits[inputOffsets[index] + bit] ^
                                   Literal(inverted[index]));
    bits.push_back(result);
  }
  return offset;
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
  for (Operation *op : propertyOps) {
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
