//===- CircuitBuilder.cpp - Build hardware IR from AIGER tables -----------===//
//
// Enters the defined literals, creates the hardware module, and builds the
// registers, gates, outputs and properties of the tables the parser read.
//
//===----------------------------------------------------------------------===//

#include "aiger/AIGERFormat.h"
#include "aiger/AIGERParser.h"
#include "aiger/GateLocations.h"
#include "aiger/ImportErrors.h"

#include "Support/Backedge.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;
using llvm::SMLoc;

/// Enters every defined literal into `backedges`, without a value yet.
/// A literal defined twice cannot be built soundly, so it is rejected here,
/// before anything is created.
LogicalResult AIGERParser::defineLiterals(LiteralMap &backedges) {
  auto define = [&](unsigned literal, SMLoc loc) -> LogicalResult {
    if (backedges.define(literal))
      return success();
    return emitError(loc, "literal ") << literal << " is defined twice";
  };
  // The literals a binary file implies are distinct, and its inputs have no
  // location of their own.
  if (isBinary)
    for (auto &[literal, loc] : inputs)
      backedges.define(literal);
  else
    for (auto &[literal, loc] : inputs)
      if (failed(define(literal, loc)))
        return failure();
  for (auto &[current, next, loc] : latches)
    if (failed(define(current, loc)))
      return failure();
  for (size_t index = 0, e = andGates.size(); index < e; ++index)
    if (auto &[lhs, rhs0, rhs1, loc] = andGates[index];
        failed(define(lhs, loc)))
      return failure();
  return success();
}

ondo::OndoModuleOp AIGERParser::createModule() {
  std::string name = options.topName;
  if (name.empty())
    name = ImportAIGEROptions().topName;

  builder.setInsertionPointToStart(module.getBody());
  SmallVector<ondo::PortInfo> ports;
  ports.reserve(numInputs + numOutputs + 1);
  auto addPort = [&](SymbolKind kind, unsigned index, StringRef prefix,
                     ondo::PortDirection dir) {
    StringAttr portName = getSymbolName(kind, index);
    if (!portName)
      portName = builder.getStringAttr(prefix + Twine(index));
    ports.push_back({portName, i1, dir, unsigned(ports.size())});
  };
  for (unsigned i = 0; i < numInputs; ++i)
    addPort(SymbolKind::Input, i, inputPortPrefix, ondo::PortDirection::Input);
  for (unsigned i = 0; i < numOutputs; ++i)
    addPort(SymbolKind::Output, i, outputPortPrefix,
            ondo::PortDirection::Output);
  if (numLatches)
    ports.push_back({builder.getStringAttr("clock"),
                     rilt::ClockType::get(context), ondo::PortDirection::Input,
                     unsigned(ports.size())});

  auto hwModule = ondo::OndoModuleOp::create(
      builder, builder.getUnknownLoc(), builder.getStringAttr(name), ports,
      ArrayAttr(), ArrayRef<NamedAttribute>(),
      comment ? builder.getStringAttr(*comment) : StringAttr());
  if (options.keepHeader) {
    int64_t counts[numPropertyCounts] = {numBadStates, numConstraints,
                                         numJustice, numFairness};
    hwModule->setAttr(
        ondo::OndoDialect::getAIGERPropertyCountsAttrName(),
        builder.getDenseI64ArrayAttr(
            ArrayRef<int64_t>(counts).take_front(numWrittenPropertyCounts)));
  }
  builder.setInsertionPointToStart(hwModule.getBodyBlock());
  return hwModule;
}

Value AIGERParser::createAndInverter(Location loc, ValueRange inputs,
                                     ArrayRef<bool> inverted) {
  assert(inputs.size() == inverted.size() && inverted.size() <= 2 &&
         "a gate has one or two inputs, each with a flag");
  unsigned bits = 0;
  for (auto [index, flag] : llvm::enumerate(inverted))
    bits |= unsigned(flag) << index;
  DenseBoolArrayAttr &attr = inversionFlags[inverted.size() - 1][bits];
  if (!attr)
    attr = builder.getDenseBoolArrayAttr(inverted);
  OperationState state(loc, andInverterName);
  mavo::aig::AndInverterOp::build(builder, state, i1, inputs, attr);
  return builder.create(state)->getResult(0);
}

/// Resolves `literal` to a value: a new constant for 0 and 1, a new inverter
/// for an odd literal, or null when the variable is undefined.
Value AIGERParser::getLiteralValue(unsigned literal, LiteralMap &backedges,
                                   Location loc) {
  if (literal == 1 || literal == 0)
    return ondo::ConstantOp::create(builder, loc, i1,
                                    builder.getIntegerAttr(i1, literal));
  if (literal / 2 > maxVarIndex)
    return {};
  Value value = backedges.get(literal & ~1u);
  if (!(literal & 1) || !value)
    return value;
  return createAndInverter(loc, value, /*inverted=*/true);
}

LogicalResult AIGERParser::buildNetlist(ondo::OndoModuleOp hwModule,
                                        varn::BackedgeBuilder &placeholders,
                                        LiteralMap &backedges) {
  Block *body = hwModule.getBodyBlock();

  // Gates that use a variable defined further on read a placeholder.
  backedges.setPlaceholders(placeholders, i1);
  for (auto [index, input] : llvm::enumerate(inputs))
    backedges.set(input.first, body->getArgument(index));

  // Made on a second thread, if there is one, while the registers and the
  // gates are created here; none with one location for the file.
  std::optional<GateLocations> gateLocations;
  if (!fileLocation)
    gateLocations.emplace(lexer, andGates, context);

  // Their next states are connected once every gate exists.
  SmallVector<rilt::CompRegOp> registers;
  registers.reserve(latches.size());
  Value clock = numLatches ? body->getArgument(numInputs) : Value();
  for (auto [index, latch] : llvm::enumerate(latches)) {
    auto &[current, next, loc] = latch;
    Value input = placeholders.get(i1);
    auto reg =
        rilt::CompRegOp::create(builder, getOpLocation(loc), input, clock);
    if (StringAttr name = getSymbolName(SymbolKind::Latch, index))
      reg.setNameAttr(name);
    if (options.keepInitialValues) {
      // A reset function, like the next state, is connected once every gate
      // exists.
      switch (classifyLatchReset(current, latchResets[index].first)) {
      case LatchReset::Zero:
        reg.setInitialAttr(builder.getBoolAttr(false));
        break;
      case LatchReset::One:
        reg.setInitialAttr(builder.getBoolAttr(true));
        break;
      case LatchReset::Uninitialized:
        reg.setUninitialized(true);
        break;
      case LatchReset::Function:
        reg.getInitialValueMutable().assign(placeholders.get(i1));
        break;
      }
    }
    backedges.set(current, reg.getResult());
    registers.push_back(reg);
  }

  for (size_t index = 0, e = andGates.size(); index < e; ++index) {
    reportGateProgress(index, 0.5);
    // The gates behind are built: their memory goes to the next ones.
    if (index % GateTable::chunkSize == 0)
      andGates.dropBefore(index);
    auto &[lhs, rhs0, rhs1, loc] = andGates[index];
    Location gateLoc =
        fileLocation ? Location(fileLocation) : gateLocations->get(index);
    // Negated operands are expressed by the gate's flags.
    Value operand0 = getLiteralValue(rhs0 & ~1u, backedges, gateLoc);
    Value operand1 = getLiteralValue(rhs1 & ~1u, backedges, gateLoc);
    if (!operand0 || !operand1)
      return emitError(loc, undefinedGateOperandError);
    Value gate = createAndInverter(gateLoc, {operand0, operand1},
                                   {bool(rhs0 & 1), bool(rhs1 & 1)});
    backedges.set(lhs, gate);
  }

  // Next states, then reset functions, at the registers' own locations.
  for (auto [index, latch] : llvm::enumerate(latches)) {
    rilt::CompRegOp reg = registers[index];
    Value nextValue =
        getLiteralValue(std::get<1>(latch), backedges, reg.getLoc());
    if (!nextValue)
      return emitError(std::get<2>(latch), undefinedNextStateError);
    reg->setOperand(reg.getODSOperandIndexAndLength(0).first, nextValue);
    if (!reg.getInitialValue())
      continue;
    auto [reset, resetLoc] = latchResets[index];
    Value resetValue = getLiteralValue(reset, backedges, reg.getLoc());
    if (!resetValue)
      return emitError(resetLoc, undefinedInitialValueError);
    reg.getInitialValueMutable().assign(resetValue);
  }

  SmallVector<Value> outputValues;
  outputValues.reserve(outputs.size());
  for (auto &[literal, loc] : outputs) {
    Value value = getLiteralValue(literal, backedges, getOpLocation(loc));
    if (!value)
      return emitError(loc, undefinedOutputError);
    outputValues.push_back(value);
  }
  body->getTerminator()->setOperands(outputValues);
  return success();
}

LogicalResult AIGERParser::buildProperties(LiteralMap &backedges) {
  // A property's literal, built at `opLoc`; null, after reporting `message`
  // at the literal's place `loc`, when it is undefined.
  auto resolve = [&](unsigned literal, Location opLoc, SMLoc loc,
                     StringRef message) -> Value {
    Value value = getLiteralValue(literal, backedges, opLoc);
    if (!value)
      emitError(loc, message);
    return value;
  };

  // One op per property of a single literal, made by `build` from the
  // resolved literal, the property's location and its label.
  auto buildEach = [&](ArrayRef<std::pair<unsigned, SMLoc>> entries,
                       SymbolKind kind, StringRef message,
                       function_ref<void(Value, Location, StringAttr)> build) {
    for (auto [index, entry] : llvm::enumerate(entries)) {
      Location loc = getOpLocation(entry.second);
      Value value = resolve(entry.first, loc, entry.second, message);
      if (!value)
        return failure();
      build(value, loc, getSymbolName(kind, index));
    }
    return success();
  };

  // A bad state is asserted never to hold.
  if (failed(buildEach(badStates, SymbolKind::Bad, undefinedBadStateError,
                       [&](Value value, Location loc, StringAttr label) {
                         Value negation =
                             createAndInverter(loc, value, /*inverted=*/true);
                         pesk::AssertOp::create(builder, loc, negation, Value(),
                                                label);
                       })) ||
      failed(buildEach(
          constraints, SymbolKind::Constraint, undefinedConstraintError,
          [&](Value value, Location loc, StringAttr label) {
            pesk::AssumeOp::create(builder, loc, value, Value(), label);
          })))
    return failure();
  if (!options.buildLiveness)
    return success();

  for (auto [index, property] : llvm::enumerate(justice)) {
    SmallVector<Value> conditions;
    conditions.reserve(property.size());
    for (auto &[literal, loc] : property) {
      Value value =
          resolve(literal, getOpLocation(loc), loc, undefinedJusticeError);
      if (!value)
        return failure();
      conditions.push_back(value);
    }
    Location justiceLoc = getOpLocation(
        property.empty() ? justiceSizeLocs[index] : property.front().second);
    // Without literals every fair path violates the property, as it does
    // one over the constant true.
    if (conditions.empty())
      conditions.push_back(ondo::ConstantOp::create(
          builder, justiceLoc, i1, builder.getIntegerAttr(i1, 1)));
    pesk::JusticeOp::create(builder, justiceLoc, conditions,
                            getSymbolName(SymbolKind::Justice, index));
  }
  return buildEach(fairness, SymbolKind::Fairness, undefinedFairnessError,
                   [&](Value value, Location loc, StringAttr label) {
                     pesk::FairnessOp::create(builder, loc, value, label);
                   });
}
