//===- ExportFuzzer.cpp - libFuzzer harness for the AIGER export ----------===//
//
// Builds a small hardware module from each input, one choice per byte or
// two: ports, a comment, gates, constants, registers (with a constant
// initial value, a reset function as their initial-value operand, marked
// uninitialised, or neither), properties and foreign ops, their operands
// picked anywhere in the module (cycles, cyclic resets and values of the
// wrong type included), and names made of characters a symbol table can and
// cannot hold. A module that does not verify must say why; one that
// verifies must export or fail with an error, writing nothing. An exported
// file must import to a module that computes the same, the registers' reset
// functions included (on every assignment of up to seven inputs and
// registers), and import then export must give it back byte for byte.
//
//===----------------------------------------------------------------------===//

#include "FuzzSupport.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/SmallVector.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace mlir;
using namespace varn;

namespace {

/// Builds the module; every operand first points to a placeholder of its
/// type, and is then set to a value picked among all values of the module,
/// so that ops may use values defined after them.
class ModuleGenerator {
public:
  ModuleGenerator(FuzzedDataProvider &data, MLIRContext &context)
      : data(data), builder(&context), i1(builder.getI1Type()),
        clock(rilt::ClockType::get(&context)) {}

  ondo::OndoModuleOp generate(ModuleOp parent);

private:
  Type pickType();
  StringAttr pickName(llvm::StringRef generatedPrefix, unsigned index);
  StringAttr pickOptionalName() {
    return data.ConsumeBool() ? pickName({}, 0) : StringAttr();
  }
  Value placeholder(Type type);
  Value pickValue(Type wanted);
  void createOp();

  FuzzedDataProvider &data;
  OpBuilder builder;
  Type i1, clock;
  Location loc = builder.getUnknownLoc();
  /// Every value ops may use: ports and results.
  SmallVector<Value> values;
  /// The placeholders' ops, erased once every operand is picked.
  SmallVector<Operation *> placeholders;
  SmallVector<Operation *> ops;
};

/// Mostly i1; sometimes a clock or a wider integer, which only some ops
/// accept and the export never does.
Type ModuleGenerator::pickType() {
  switch (data.ConsumeIntegralInRange<unsigned>(0, 7)) {
  case 0:
    return clock;
  case 1:
    return builder.getIntegerType(2);
  default:
    return i1;
  }
}

/// Empty, the name the import generates (at the right or another index), or
/// a few characters: ones a symbol table holds, the blank (which it holds
/// only inside a name) and ones it cannot hold (tab, line end, DEL, a byte
/// outside ASCII).
StringAttr ModuleGenerator::pickName(llvm::StringRef generatedPrefix,
                                     unsigned index) {
  static constexpr llvm::StringLiteral alphabet = "aq0_ /[~\t\n\x7f"
                                                  "\xc3"
                                                  "c";
  switch (data.ConsumeIntegralInRange<unsigned>(0, 3)) {
  case 0:
    return builder.getStringAttr("");
  case 1:
    if (!generatedPrefix.empty())
      return builder.getStringAttr(
          generatedPrefix +
          llvm::Twine(index + data.ConsumeIntegralInRange<unsigned>(0, 1)));
    [[fallthrough]];
  default: {
    std::string name;
    for (unsigned size = data.ConsumeIntegralInRange<unsigned>(1, 4); size;
         --size)
      name +=
          alphabet[data.ConsumeIntegralInRange<size_t>(0, alphabet.size() - 1)];
    return builder.getStringAttr(name);
  }
  }
}

Value ModuleGenerator::placeholder(Type type) {
  Operation *op = ondo::UnresolvedOp::create(builder, loc, type);
  placeholders.push_back(op);
  return op->getResult(0);
}

/// A value of the wanted type, or now and then any value; a new constant
/// when there is none.
Value ModuleGenerator::pickValue(Type wanted) {
  SmallVector<Value> candidates;
  bool anyType = data.ConsumeIntegralInRange<unsigned>(0, 15) == 0;
  for (Value value : values)
    if (anyType || value.getType() == wanted)
      candidates.push_back(value);
  if (candidates.empty())
    return ondo::ConstantOp::create(builder, loc, i1,
                                    builder.getBoolAttr(false));
  return candidates[data.ConsumeIntegralInRange<size_t>(0,
                                                        candidates.size() - 1)];
}

void ModuleGenerator::createOp() {
  Operation *op = nullptr;
  switch (data.ConsumeIntegralInRange<unsigned>(0, 11)) {
  case 0:
  case 1:
  case 2:
  case 3: {
    // Mostly one or two inputs, sometimes more; rarely none, or a flag
    // short or over, which the verifier rejects.
    unsigned numInputs = data.ConsumeIntegralInRange<unsigned>(0, 4);
    if (numInputs == 0 && data.ConsumeBool())
      numInputs = 2;
    SmallVector<Value> inputs;
    SmallVector<bool> inverted;
    for (unsigned i = 0; i < numInputs; ++i) {
      inputs.push_back(placeholder(i1));
      inverted.push_back(data.ConsumeBool());
    }
    if (data.ConsumeIntegralInRange<unsigned>(0, 31) == 0) {
      if (inverted.empty() || data.ConsumeBool())
        inverted.push_back(true);
      else
        inverted.pop_back();
    }
    op = mavo::aig::AndInverterOp::create(
        builder, loc, pickType(), inputs,
        builder.getDenseBoolArrayAttr(inverted));
    break;
  }
  case 4: {
    Type type = pickType();
    if (!type.isInteger())
      type = i1;
    op = ondo::ConstantOp::create(
        builder, loc, type,
        builder.getIntegerAttr(type, data.ConsumeIntegralInRange<int>(0, 1)));
    break;
  }
  case 5:
  case 6: {
    // A constant initial value, a reset function (an initial-value operand,
    // picked as every operand is: mostly acyclic, and cyclic where its cone
    // reaches the register's own initial value, which the verifier
    // rejects), the mark of an uninitialised register, neither, or (which
    // the verifier rejects too) two of these.
    Type type = pickType();
    BoolAttr initial;
    Value initialValue;
    switch (data.ConsumeIntegralInRange<unsigned>(0, 5)) {
    case 0:
    case 1:
      initial = builder.getBoolAttr(data.ConsumeBool());
      break;
    case 2:
    case 3:
      initialValue = placeholder(i1);
      break;
    default:
      break;
    }
    if (data.ConsumeIntegralInRange<unsigned>(0, 15) == 0) {
      if (initial)
        initialValue = placeholder(i1);
      else
        initial = builder.getBoolAttr(true);
    }
    bool uninitialized = data.ConsumeIntegralInRange<unsigned>(0, 3) == 0;
    op = rilt::CompRegOp::create(builder, loc, type, placeholder(type),
                                 placeholder(clock), initialValue,
                                 pickOptionalName(), initial, uninitialized);
    break;
  }
  case 7:
  case 8: {
    Value enable = data.ConsumeBool() ? placeholder(i1) : Value();
    if (data.ConsumeBool())
      op = pesk::AssertOp::create(builder, loc, placeholder(i1), enable,
                                  pickOptionalName());
    else
      op = pesk::AssumeOp::create(builder, loc, placeholder(i1), enable,
                                  pickOptionalName());
    break;
  }
  case 9: {
    SmallVector<Value> conditions;
    for (unsigned size = data.ConsumeIntegralInRange<unsigned>(0, 3); size;
         --size)
      conditions.push_back(placeholder(i1));
    op = pesk::JusticeOp::create(builder, loc, conditions, pickOptionalName());
    break;
  }
  case 10:
    op = pesk::FairnessOp::create(builder, loc, placeholder(i1),
                                  pickOptionalName());
    break;
  default:
    // An op the export cannot write; of clock type, a second clock.
    op = ondo::UnresolvedOp::create(builder, loc,
                                    data.ConsumeBool() ? i1 : clock);
    break;
  }
  ops.push_back(op);
  llvm::append_range(values, op->getResults());
}

ondo::OndoModuleOp ModuleGenerator::generate(ModuleOp parent) {
  SmallVector<ondo::PortInfo> ports;
  unsigned numInputs = data.ConsumeIntegralInRange<unsigned>(0, 5);
  unsigned numOutputs = data.ConsumeIntegralInRange<unsigned>(0, 4);
  for (unsigned i = 0; i < numInputs; ++i)
    ports.push_back(
        {pickName("input_", i), pickType(), ondo::PortDirection::Input, i});
  for (unsigned i = 0; i < numOutputs; ++i)
    ports.push_back({pickName("output_", i), pickType(),
                     ondo::PortDirection::Output, numInputs + i});

  builder.setInsertionPointToEnd(parent.getBody());
  // A comment, which the export writes unless its options give another.
  StringAttr comment;
  if (data.ConsumeBool())
    comment = builder.getStringAttr(data.ConsumeRandomLengthString(16));
  auto module = ondo::OndoModuleOp::create(
      builder, loc, builder.getStringAttr("m"), ports, {}, {}, comment);
  Block *body = module.getBodyBlock();
  llvm::append_range(values, body->getArguments());
  Operation *terminator = body->getTerminator();
  builder.setInsertionPoint(terminator);
  for (unsigned size = data.ConsumeIntegralInRange<unsigned>(0, 24); size;
       --size)
    createOp();

  for (Operation *op : ops)
    for (OpOperand &operand : op->getOpOperands())
      operand.set(pickValue(operand.get().getType()));
  SmallVector<Value> outputs;
  for (Type type : module.getFunctionType().getResults())
    outputs.push_back(pickValue(type));
  terminator->setOperands(outputs);
  for (Operation *op : placeholders)
    op->erase();
  return module;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider provider(data, size);
  MLIRContext context(MLIRContext::Threading::DISABLED);
  loadHardwareDialects(&context);
  fuzz::ErrorRecorder errors(context);
  OwningOpRef<ModuleOp> parent(ModuleOp::create(UnknownLoc::get(&context)));
  ondo::OndoModuleOp module =
      ModuleGenerator(provider, context).generate(*parent);

  if (failed(verify(module))) {
    if (!errors.sawError())
      fuzz::fail("a module failed to verify without an error");
    return 0;
  }

  aiger::ExportAIGEROptions options;
  options.binary = provider.ConsumeBool();
  options.symbolTable = provider.ConsumeBool();
  options.shortHeader = provider.ConsumeBool();
  if (provider.ConsumeBool())
    options.comment = provider.ConsumeRandomLengthString(16);
  std::optional<std::string> exported =
      fuzz::exportModule(module, errors, options);
  if (!exported)
    return 0;

  OwningOpRef<ModuleOp> imported =
      fuzz::importText(context, errors, *exported, fuzz::keepEverything());
  if (!imported)
    fuzz::fail("an exported module does not import", errors.firstError);
  fuzz::checkSameBehaviour(module, fuzz::getHardwareModule(*imported), 128);
  std::optional<std::string> again =
      fuzz::exportModule(fuzz::getHardwareModule(*imported), errors, options);
  if (!again)
    fuzz::fail("an exported module, imported, does not export",
               errors.firstError);
  if (*again != *exported)
    fuzz::fail("an exported module changes through import and export");
  return 0;
}
