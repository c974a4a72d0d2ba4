//===- ExportAIGER.cpp - Export hardware IR as AIGER files ----------------===//
//
// Writes one hardware module as an AIGER circuit, binary or ASCII. The export
// first checks the whole module and gives every value its literal: inputs,
// then latches, then AND gates in an order where each gate follows its
// operands. Only when all of that has succeeded does it write, so that a
// module the format cannot hold leaves the output untouched.
//
//===----------------------------------------------------------------------===//

#include "aiger/ExportAIGER.h"
#include "aiger/TranslateOptions.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/LEB128.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace varn::aiger;

namespace {

/// Literals are 32 bits wide, and one value above the largest literal marks
/// a gate whose literal is being computed.
constexpr uint64_t maxVariables = UINT32_MAX / 2 - 1;
constexpr unsigned pendingLiteral = UINT32_MAX;

/// A property op, its label, and the literal it contributes to its section
/// (justice properties keep theirs in `justiceLiterals`).
struct Property {
  Operation *op;
  StringAttr label;
  unsigned literal = 0;
};

class AIGERExporter {
public:
  AIGERExporter(ondo::OndoModuleOp module, const ExportAIGEROptions &options)
      : module(module), options(options) {}

  LogicalResult run(raw_ostream &os);

private:
  // Checking and numbering.
  LogicalResult collectPorts();
  LogicalResult collectOps();
  LogicalResult collectRegister(rilt::CompRegOp reg);
  LogicalResult checkName(Operation *op, StringAttr name, const Twine &what);
  LogicalResult numberGates();
  unsigned addGateTree(MutableArrayRef<unsigned> leaves);
  void numberProperties();
  unsigned addGate(unsigned rhs0, unsigned rhs1);
  unsigned getLiteral(Value value) const { return literals.lookup(value); }

  // Writing.
  void write(raw_ostream &os);
  void writeHeader(raw_ostream &os);
  void writeSymbols(raw_ostream &os);

  ondo::OndoModuleOp module;
  const ExportAIGEROptions &options;

  /// The literal of every i1 value of the module, once numbered.
  llvm::DenseMap<Value, unsigned> literals;
  /// Each AND gate's two input literals; gate j defines the variable
  /// I + L + 1 + j.
  SmallVector<std::pair<unsigned, unsigned>> gates;

  /// Port indices of the i1 inputs, in order.
  SmallVector<unsigned> inputPorts;
  SmallVector<rilt::CompRegOp> registers;
  SmallVector<mavo::aig::AndInverterOp> andInverters;
  SmallVector<Property> badStates, constraints, justice, fairness;
  /// The literals of all justice properties, one run per property.
  SmallVector<unsigned> justiceLiterals;
  SmallVector<unsigned> justiceSizes;
  /// The register whose clock every other register must share.
  rilt::CompRegOp firstRegister;
  bool anyInitialValue = false;
  /// Gates that `and_inv` ops and enabled properties will add.
  uint64_t numGates = 0;
};

} // namespace

//===----------------------------------------------------------------------===//
// Checking and numbering
//===----------------------------------------------------------------------===//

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
  anyInitialValue |= bool(reg.getInitialAttr());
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
  auto addProperty = [&](SmallVectorImpl<Property> &section, Operation *op,
                         StringAttr label, const Twine &what) {
    section.push_back({op, label});
    return checkName(op, label, what);
  };

  for (Operation &op : *module.getBodyBlock()) {
    if (auto gate = dyn_cast<mavo::aig::AndInverterOp>(op)) {
      if (failed(checkI1(gate, gate.getType())))
        return failure();
      // The verifier has made sure of one inversion flag per input, and of
      // at least one input.
      numGates += gate.getInputs().size() - 1;
      andInverters.push_back(gate);
    } else if (auto constant = dyn_cast<ondo::ConstantOp>(op)) {
      if (failed(checkI1(constant, constant.getType())))
        return failure();
      literals[constant] = !cast<IntegerAttr>(constant.getValue()).getValue()
                                .isZero();
    } else if (auto reg = dyn_cast<rilt::CompRegOp>(op)) {
      if (failed(collectRegister(reg)))
        return failure();
    } else if (auto assertOp = dyn_cast<pesk::AssertOp>(op)) {
      numGates += bool(assertOp.getEnable());
      if (failed(addProperty(badStates, assertOp, assertOp.getLabelAttr(),
                             "assertion label")))
        return failure();
    } else if (auto assume = dyn_cast<pesk::AssumeOp>(op)) {
      numGates += bool(assume.getEnable());
      if (failed(addProperty(constraints, assume, assume.getLabelAttr(),
                             "assumption label")))
        return failure();
    } else if (auto property = dyn_cast<pesk::JusticeOp>(op)) {
      if (failed(addProperty(justice, property, property.getLabelAttr(),
                             "justice label")))
        return failure();
    } else if (auto constraint = dyn_cast<pesk::FairnessOp>(op)) {
      if (failed(addProperty(fairness, constraint, constraint.getLabelAttr(),
                             "fairness label")))
        return failure();
    } else if (!isa<ondo::OutputOp>(op)) {
      return op.emitOpError("cannot be exported to AIGER");
    }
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

/// Numbers the gates depth first from each `and_inv` op in block order,
/// without recursion, so that every gate comes after its operands. A module
/// whose ops already stand in that order keeps its order.
LogicalResult AIGERExporter::numberGates() {
  gates.reserve(numGates);
  // The ops being numbered, each with the index of its next input to look
  // at, and the leaf literals of their inputs looked at so far, one run per
  // op on the stack.
  SmallVector<std::pair<mavo::aig::AndInverterOp, unsigned>> stack;
  SmallVector<unsigned> leaves;
  for (mavo::aig::AndInverterOp root : andInverters) {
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
        // Ports, registers and constants are numbered already, and
        // `collectOps` has rejected every other op, so this is another gate.
        stack.push_back(
            {cast<mavo::aig::AndInverterOp>(inputs[next].getDefiningOp()), 0});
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

/// The literals of the property sections; a property with an enable adds
/// one gate after all others.
void AIGERExporter::numberProperties() {
  // With an enable, a bad state is "enabled and violated", and a constraint
  // holds wherever it is not enabled.
  auto enabled = [&](Value property, Value enable) {
    return addGate(getLiteral(enable), getLiteral(property) ^ 1);
  };
  for (Property &bad : badStates) {
    auto op = cast<pesk::AssertOp>(bad.op);
    bad.literal = op.getEnable()
                      ? enabled(op.getProperty(), op.getEnable())
                      : getLiteral(op.getProperty()) ^ 1;
  }
  for (Property &constraint : constraints) {
    auto op = cast<pesk::AssumeOp>(constraint.op);
    constraint.literal = op.getEnable()
                             ? enabled(op.getProperty(), op.getEnable()) ^ 1
                             : getLiteral(op.getProperty());
  }
  for (Property &property : justice) {
    auto op = cast<pesk::JusticeOp>(property.op);
    justiceSizes.push_back(op.getConditions().size());
    for (Value condition : op.getConditions())
      justiceLiterals.push_back(getLiteral(condition));
  }
  for (Property &constraint : fairness)
    constraint.literal =
        getLiteral(cast<pesk::FairnessOp>(constraint.op).getCondition());
}

//===----------------------------------------------------------------------===//
// Writing
//===----------------------------------------------------------------------===//

void AIGERExporter::writeHeader(raw_ostream &os) {
  uint64_t numInputs = inputPorts.size(), numLatches = registers.size();
  os << (options.binary ? "aig " : "aag ")
     << numInputs + numLatches + gates.size() << ' ' << numInputs << ' '
     << numLatches << ' ' << module.getNumOutputPorts() << ' ' << gates.size();
  size_t counts[] = {badStates.size(), constraints.size(), justice.size(),
                     fairness.size()};
  size_t numCounts = 4;
  while (numCounts && !counts[numCounts - 1])
    --numCounts;
  if (!options.shortHeader && numCounts)
    numCounts = 4;
  for (size_t count : ArrayRef<size_t>(counts).take_front(numCounts))
    os << ' ' << count;
  os << '\n';
}

/// Names that importing the file again would not give back are left out:
/// empty ones, and the generated "input_N" and "output_N" of port N.
void AIGERExporter::writeSymbols(raw_ostream &os) {
  auto writeSymbol = [&](char kind, size_t index, StringAttr name,
                         StringRef generatedPrefix = {}) {
    if (!name || name.empty())
      return;
    StringRef rest = name.getValue();
    if (!generatedPrefix.empty() && rest.consume_front(generatedPrefix) &&
        rest == llvm::utostr(index))
      return;
    os << kind << index << ' ' << name.getValue() << '\n';
  };
  ArrayAttr inputNames = module.getInputNames();
  for (auto [index, port] : llvm::enumerate(inputPorts))
    writeSymbol('i', index, cast<StringAttr>(inputNames[port]), "input_");
  for (auto [index, reg] : llvm::enumerate(registers))
    writeSymbol('l', index, reg.getNameAttr());
  for (auto [index, name] : llvm::enumerate(module.getOutputNames()))
    writeSymbol('o', index, cast<StringAttr>(name), "output_");
  std::pair<char, ArrayRef<Property>> sections[] = {
      {'b', badStates}, {'c', constraints}, {'j', justice}, {'f', fairness}};
  for (auto [kind, section] : sections)
    for (auto [index, property] : llvm::enumerate(section))
      writeSymbol(kind, index, property.label);
}

void AIGERExporter::write(raw_ostream &os) {
  writeHeader(os);
  unsigned numInputs = inputPorts.size();
  if (!options.binary)
    for (unsigned index = 1; index <= numInputs; ++index)
      os << 2 * index << '\n';

  // Without any initial value in the module every latch starts at 0, which
  // the line leaves unsaid; with some, a register without one is
  // uninitialised, written as its own literal.
  for (auto [index, reg] : llvm::enumerate(registers)) {
    unsigned current = 2 * (numInputs + index + 1);
    if (!options.binary)
      os << current << ' ';
    os << getLiteral(reg.getInput());
    if (BoolAttr initial = reg.getInitialAttr()) {
      if (initial.getValue())
        os << " 1";
    } else if (anyInitialValue) {
      os << ' ' << current;
    }
    os << '\n';
  }

  for (Value output : module.getBodyBlock()->getTerminator()->getOperands())
    os << getLiteral(output) << '\n';
  for (const Property &bad : badStates)
    os << bad.literal << '\n';
  for (const Property &constraint : constraints)
    os << constraint.literal << '\n';
  for (unsigned size : justiceSizes)
    os << size << '\n';
  for (unsigned literal : justiceLiterals)
    os << literal << '\n';
  for (const Property &constraint : fairness)
    os << constraint.literal << '\n';

  unsigned lhs = 2 * (numInputs + registers.size());
  for (auto [rhs0, rhs1] : gates) {
    lhs += 2;
    if (!options.binary) {
      os << lhs << ' ' << rhs0 << ' ' << rhs1 << '\n';
      continue;
    }
    uint8_t bytes[10];
    unsigned size = llvm::encodeULEB128(lhs - rhs0, bytes);
    size += llvm::encodeULEB128(rhs0 - rhs1, bytes + size);
    os.write(reinterpret_cast<const char *>(bytes), size);
  }

  if (options.symbolTable)
    writeSymbols(os);
  if (!options.comment.empty()) {
    os << "c\n" << options.comment;
    if (options.comment.back() != '\n')
      os << '\n';
  }
}

LogicalResult AIGERExporter::run(raw_ostream &os) {
  if (failed(collectPorts()) || failed(collectOps()) || failed(numberGates()))
    return failure();
  numberProperties();
  write(os);
  return success();
}

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

LogicalResult varn::aiger::exportAIGER(ondo::OndoModuleOp module,
                                       raw_ostream &os,
                                       const ExportAIGEROptions &options) {
  return AIGERExporter(module, options).run(os);
}

/// The hardware module to export from `op`: the one named `name`, or the only
/// one when `name` is empty.
static ondo::OndoModuleOp findModule(Operation *op, StringRef name) {
  ondo::OndoModuleOp found;
  Operation *second = nullptr;
  op->walk<WalkOrder::PreOrder>([&](Operation *nested) {
    auto candidate = dyn_cast<ondo::OndoModuleOp>(nested);
    if (!candidate)
      return WalkResult::advance();
    if (name.empty() || candidate.getSymName() == name) {
      if (found) {
        second = candidate;
        return WalkResult::interrupt();
      }
      found = candidate;
    }
    return WalkResult::skip();
  });
  if (second) {
    InFlightDiagnostic diag = emitError(second->getLoc());
    if (name.empty())
      diag << "more than one 'ondo.module' to export; --aiger-module names "
              "the one to export";
    else
      diag << "more than one 'ondo.module' named '" << name << "'";
    diag.attachNote(found.getLoc()) << "the first one is here";
    return {};
  }
  if (!found) {
    InFlightDiagnostic diag = emitError(op->getLoc());
    if (name.empty())
      diag << "no 'ondo.module' to export";
    else
      diag << "no 'ondo.module' named '" << name << "' to export";
  }
  return found;
}

void varn::aiger::registerExportAIGERTranslation() {
  llvm::cl::OptionCategory &category = getAIGERTranslationCategory();
  static llvm::cl::opt<bool> ascii(
      "aiger-ascii",
      llvm::cl::desc("Export the ASCII variant (aag) instead of the binary one"),
      llvm::cl::cat(category));
  static llvm::cl::opt<bool> noNames(
      "aiger-no-names",
      llvm::cl::desc("Export without a symbol table (no port, register or "
                     "property names)"),
      llvm::cl::cat(category));
  static llvm::cl::opt<std::string> moduleName(
      "aiger-module",
      llvm::cl::desc("The ondo.module to export, when the input holds more "
                     "than one"),
      llvm::cl::value_desc("name"), llvm::cl::cat(category));
  static llvm::cl::opt<std::string> comment(
      "aiger-comment",
      llvm::cl::desc("Text of the exported file's comment section"),
      llvm::cl::value_desc("text"), llvm::cl::cat(category));
  static llvm::cl::opt<bool> shortHeader(
      "aiger-short-header",
      llvm::cl::desc("Leave the property counts that are 0 at the end out of "
                     "the exported header"),
      llvm::cl::cat(category));
  static TranslateFromMLIRRegistration toAIGER(
      "export-aiger", "export AIGER file",
      [](Operation *op, raw_ostream &os) -> LogicalResult {
        ondo::OndoModuleOp module = findModule(op, moduleName);
        if (!module)
          return failure();
        ExportAIGEROptions options;
        options.binary = !ascii;
        options.symbolTable = !noNames;
        options.comment = comment;
        options.shortHeader = shortHeader;
        return exportAIGER(module, os, options);
      },
      [](DialectRegistry &registry) {
        varn::registerHardwareDialects(registry);
      });
}
