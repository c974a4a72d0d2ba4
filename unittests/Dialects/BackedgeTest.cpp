//===- BackedgeTest.cpp - Placeholders for values defined later -----------===//

#include "Support/Backedge.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <optional>

using namespace mlir;

namespace {

/// A top-level module holding one hardware module with inputs "a", "b" and
/// "clock" and one output, and a builder at the start of its body. Every
/// diagnostic is collected.
class BackedgeTest : public ::testing::Test {
protected:
  BackedgeTest()
      : diagnostics(&context, [this](Diagnostic &diag) {
          messages.push_back(diag.str());
          return success();
        }),
        builder(&context), loc(UnknownLoc::get(&context)) {
    DialectRegistry registry;
    varn::registerHardwareDialects(registry);
    context.appendDialectRegistry(registry);
    context.loadAllAvailableDialects();
    i1 = builder.getI1Type();

    top = ModuleOp::create(loc);
    builder.setInsertionPointToStart(top->getBody());
    ondo::PortInfo ports[] = {
        {builder.getStringAttr("a"), i1, ondo::PortDirection::Input, 0},
        {builder.getStringAttr("b"), i1, ondo::PortDirection::Input, 1},
        {builder.getStringAttr("y"), i1, ondo::PortDirection::Output, 2},
        {builder.getStringAttr("clock"), rilt::ClockType::get(&context),
         ondo::PortDirection::Input, 3}};
    hwModule = ondo::OndoModuleOp::create(builder, loc,
                                          builder.getStringAttr("m"), ports);
    body = hwModule.getBodyBlock();
    builder.setInsertionPointToStart(body);
  }

  /// The placeholders left nothing behind: no `ondo.unresolved`, a module
  /// that verifies, and no diagnostic.
  void expectAllResolved() {
    EXPECT_EQ(countUnresolved(), 0u);
    EXPECT_TRUE(succeeded(verify(*top)));
    EXPECT_TRUE(messages.empty());
  }

  Value a() { return body->getArgument(0); }
  Value b() { return body->getArgument(1); }
  Value clock() { return body->getArgument(2); }

  mavo::aig::AndInverterOp makeGate(ValueRange inputs) {
    SmallVector<bool> inverted(inputs.size(), false);
    return mavo::aig::AndInverterOp::create(builder, loc, i1, inputs,
                                            inverted);
  }

  /// Connects the module's output so that the module can verify.
  void setOutput(Value value) { body->getTerminator()->setOperands(value); }

  size_t countOps() {
    size_t count = 0;
    top->walk([&](Operation *) { ++count; });
    return count;
  }

  size_t countUnresolved() {
    size_t count = 0;
    top->walk([&](ondo::UnresolvedOp) { ++count; });
    return count;
  }

  std::string print() {
    std::string text;
    llvm::raw_string_ostream os(text);
    top->print(os);
    return text;
  }

  MLIRContext context;
  std::vector<std::string> messages;
  ScopedDiagnosticHandler diagnostics;
  OpBuilder builder;
  Location loc;
  Type i1;
  OwningOpRef<ModuleOp> top;
  ondo::OndoModuleOp hwModule;
  Block *body = nullptr;
};

TEST_F(BackedgeTest, ForwardReferencesUseTheValueSetLater) {
  {
    varn::BackedgeBuilder placeholders(builder, loc);
    varn::Backedge later = placeholders.get(i1);
    varn::Backedge copy = later;
    // Two users of the placeholder, built before its value exists, and a
    // register whose input is a placeholder too.
    auto user = makeGate({a(), later});
    auto inverter = mavo::aig::AndInverterOp::create(
        builder, loc, i1, ValueRange{copy}, ArrayRef<bool>{true});
    EXPECT_EQ(user.getInputs()[1], inverter.getInputs()[0]);
    auto def = makeGate({a(), b()});
    later.setValue(def.getResult());

    EXPECT_EQ(user.getInputs()[1], def.getResult());
    EXPECT_EQ(inverter.getInputs()[0], def.getResult());
    EXPECT_EQ(Value(later), def.getResult());
    EXPECT_EQ(Value(copy), def.getResult());
    setOutput(inverter.getResult());
  }
  expectAllResolved();
}

TEST_F(BackedgeTest, FeedbackThroughARegister) {
  {
    varn::BackedgeBuilder placeholders(builder, loc);
    varn::Backedge state = placeholders.get(i1);
    auto gate = makeGate({a(), state});
    auto reg = rilt::CompRegOp::create(builder, loc, gate.getResult(), clock());
    state.setValue(reg.getResult());
    EXPECT_EQ(gate.getInputs()[1], reg.getResult());
    // A handle read after it was set yields the register.
    EXPECT_EQ(Value(state).getDefiningOp<rilt::CompRegOp>(), reg);
    setOutput(gate.getResult());
  }
  EXPECT_TRUE(succeeded(verify(*top)));
  EXPECT_EQ(countUnresolved(), 0u);
}

TEST_F(BackedgeTest, HandleSetBeforeReadingCreatesNoIR) {
  size_t before = countOps();
  {
    varn::BackedgeBuilder placeholders(builder, loc);
    varn::Backedge edge = placeholders.get(i1);
    varn::Backedge copy = edge;
    edge.setValue(b());
    EXPECT_EQ(Value(edge), b());
    EXPECT_EQ(Value(copy), b());
    // The value is the one given, not a stand-in for it.
    EXPECT_TRUE(b().use_empty());
    EXPECT_EQ(countOps(), before);
  }
  EXPECT_EQ(countOps(), before);
  EXPECT_TRUE(messages.empty());
}

TEST_F(BackedgeTest, UnusedPlaceholdersLeaveNothingBehind) {
  size_t before = countOps();
  {
    varn::BackedgeBuilder placeholders(builder, loc);
    // Never read; read but never used; used, then resolved.
    placeholders.get(i1);
    Value readOnly = placeholders.get(i1);
    EXPECT_TRUE(readOnly);
    varn::Backedge resolved = placeholders.get(i1);
    auto user = makeGate({resolved});
    resolved.setValue(a());
    // A register input that is replaced directly, as the importer does.
    Value input = placeholders.get(i1);
    auto reg = rilt::CompRegOp::create(builder, loc, input, clock());
    reg->setOperand(reg.getODSOperandIndexAndLength(0).first, user.getResult());
    setOutput(reg.getResult());
  }
  EXPECT_EQ(countOps(), before + 2);
  expectAllResolved();
}

TEST_F(BackedgeTest, StillUsedPlaceholdersBecomeUnresolvedOps) {
  {
    varn::BackedgeBuilder placeholders(builder, loc);
    varn::Backedge first = placeholders.get(i1);
    varn::Backedge second = placeholders.get(i1);
    auto gate = makeGate({first, second, first});
    auto reg = rilt::CompRegOp::create(builder, loc,
                                       Value(placeholders.get(i1)), clock());
    setOutput(gate.getResult());
    (void)reg;
  }
  // One op per placeholder, whatever its number of uses.
  EXPECT_EQ(countUnresolved(), 3u);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(succeeded(verify(*top)));
  for (Operation &op : *body)
    for (Value operand : op.getOperands())
      EXPECT_TRUE(operand.getParentBlock() == body)
          << "operand defined outside the module";

  // The partial module prints, reads back, and can be erased.
  std::string text = print();
  EXPECT_NE(text.find("ondo.unresolved : i1"), std::string::npos) << text;
  OwningOpRef<ModuleOp> reparsed = parseSourceString<ModuleOp>(text, &context);
  ASSERT_TRUE(reparsed);
  EXPECT_TRUE(succeeded(verify(*reparsed)));
  hwModule->erase();
  EXPECT_TRUE(top->getBody()->empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(BackedgeTest, SecondSetValueRebindsTheHandle) {
  {
    varn::BackedgeBuilder placeholders(builder, loc);
    varn::Backedge edge = placeholders.get(i1);
    auto early = makeGate({edge});
    edge.setValue(a());
    auto middle = makeGate({edge});
    edge.setValue(b());
    auto late = makeGate({edge});
    // Uses redirected by the first call keep the first value.
    EXPECT_EQ(early.getInputs()[0], a());
    EXPECT_EQ(middle.getInputs()[0], a());
    EXPECT_EQ(late.getInputs()[0], b());
    EXPECT_EQ(Value(edge), b());

    varn::Backedge unread = placeholders.get(i1);
    unread.setValue(a());
    unread.setValue(b());
    EXPECT_EQ(Value(unread), b());

    // A null value changes nothing.
    edge.setValue(Value());
    EXPECT_EQ(Value(edge), b());
    setOutput(late.getResult());
  }
  expectAllResolved();
}

TEST_F(BackedgeTest, SettingAPlaceholderToItselfEnds) {
  {
    varn::BackedgeBuilder placeholders(builder, loc);
    varn::Backedge self = placeholders.get(i1);
    auto user = makeGate({self});
    self.setValue(self);
    // Two placeholders set to each other.
    varn::Backedge x = placeholders.get(i1);
    varn::Backedge y = placeholders.get(i1);
    auto other = makeGate({x, y});
    x.setValue(y);
    y.setValue(x);
    setOutput(makeGate({user, other}).getResult());
  }
  // Nothing gave them a real value: they stay unresolved, and valid.
  EXPECT_EQ(countUnresolved(), 2u);
  EXPECT_TRUE(succeeded(verify(*top)));
  EXPECT_TRUE(messages.empty());
}

TEST_F(BackedgeTest, DefaultHandleIsNull) {
  varn::Backedge none;
  EXPECT_FALSE(none);
  EXPECT_FALSE(Value(none));
  none.setValue(a());
  EXPECT_FALSE(Value(none));

  varn::BackedgeBuilder placeholders(builder, loc);
  varn::Backedge some = placeholders.get(i1);
  EXPECT_TRUE(some);
  EXPECT_TRUE(Value(some));
  EXPECT_EQ(Value(some).getType(), i1);
}

} // namespace
