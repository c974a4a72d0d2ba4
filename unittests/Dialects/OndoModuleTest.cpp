//===- OndoModuleTest.cpp - Building hardware modules ---------------------===//

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace mlir;

namespace {

// Checks how a hardware module is built from a list of ports and how that list is read back. The
// fixture loads the dialects and points a builder into an empty top-level module; the tests then
// create hardware modules there from mixed input and output ports. They follow the ports into
// block arguments, name arrays and terminator operands, and rebuild a module from its own port
// list or from its printed text. Types and attributes are unique within the one shared context, so
// direct comparison between modules is enough.
class OndoModuleTest : public ::testing::Test {
protected:
  OndoModuleTest() : builder(&context), loc(UnknownLoc::get(&context)) {
    context.loadDialect<ondo::OndoDialect, mavo::MavoDialect,
                        rilt::RiltDialect, pesk::PeskDialect>();
    i1 = builder.getI1Type();
    clockType = rilt::ClockType::get(&context);
    top = ModuleOp::create(loc);
    builder.setInsertionPointToStart(top->getBody());
  }

  ondo::PortInfo port(StringRef name, Type type, ondo::PortDirection dir,
                      unsigned argNum) {
    // `argNum` is the position in the whole list, inputs and outputs counted together, so it can
    // differ from the block argument number: the clock below has 5 but becomes argument 3.
    return {builder.getStringAttr(name), type, dir, argNum};
  }

  /// The importer's port order: inputs, outputs, then the clock.
  ondo::OndoModuleOp createImporterShaped(StringRef name) {
    using ondo::PortDirection;
    // Covers awkward names on purpose: one contains a quote and two outputs share a name, so names
    // cannot serve as keys. The clock comes after the outputs, which separates list order from
    // argument order.
    ondo::PortInfo ports[] = {port("en", i1, PortDirection::Input, 0),
                              port("", i1, PortDirection::Input, 1),
                              port("x\"y", i1, PortDirection::Input, 2),
                              port("out", i1, PortDirection::Output, 3),
                              port("out", i1, PortDirection::Output, 4),
                              port("clock", clockType, PortDirection::Input, 5)};
    return ondo::OndoModuleOp::create(builder, loc, builder.getStringAttr(name),
                                      ports, ArrayAttr(),
                                      ArrayRef<NamedAttribute>(), StringAttr());
  }

  static std::vector<std::string> names(ArrayAttr array) {
    std::vector<std::string> result;
    // Keeps order and duplicates; the cast asserts that each element is a string.
    for (Attribute attr : array)
      result.push_back(cast<StringAttr>(attr).str());
    return result;
  }

  // Declared first because the builder and location are initialized from it, and because `top`
  // must be destroyed before it.
  MLIRContext context;
  OpBuilder builder;
  Location loc;
  Type i1, clockType;
  OwningOpRef<ModuleOp> top;
};

TEST_F(OndoModuleTest, InputsBecomeArgumentsInListOrder) {
  ondo::OndoModuleOp hwModule = createImporterShaped("aiger_top");
  Block *body = hwModule.getBodyBlock();
  // Outputs take no block argument. The six ports give four arguments: the inputs at list
  // positions 0, 1 and 2, then the clock from position 5.
  ASSERT_EQ(body->getNumArguments(), 4u);
  EXPECT_EQ(body->getArgument(0).getType(), i1);
  EXPECT_EQ(body->getArgument(1).getType(), i1);
  EXPECT_EQ(body->getArgument(2).getType(), i1);
  EXPECT_EQ(body->getArgument(3).getType(), clockType);
  EXPECT_EQ(names(hwModule.getInputNames()),
            (std::vector<std::string>{"en", "", "x\"y", "clock"}));
  EXPECT_EQ(names(hwModule.getOutputNames()),
            (std::vector<std::string>{"out", "out"}));
  EXPECT_EQ(hwModule.getNumInputPorts(), 4u);
  EXPECT_EQ(hwModule.getNumOutputPorts(), 2u);
  EXPECT_EQ(hwModule.getSymName(), "aiger_top");
}

TEST_F(OndoModuleTest, TerminatorTakesTheOutputs) {
  ondo::OndoModuleOp hwModule = createImporterShaped("m");
  Block *body = hwModule.getBodyBlock();
  // `getTerminator` needs a non-empty block, so this stops the test first if creation added no
  // terminator.
  ASSERT_FALSE(body->empty());
  Operation *terminator = body->getTerminator();
  ASSERT_TRUE(isa<ondo::OutputOp>(terminator));
  EXPECT_EQ(terminator->getNumOperands(), 0u);

  // Without its outputs the module is rejected, and says why.
  std::string message;
  {
    // Scoped to this block so that the handler, which writes to `message`, is gone before the
    // later verification. It keeps only the last diagnostic.
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      message = diag.str();
      return success();
    });
    EXPECT_TRUE(failed(verify(hwModule)));
  }
  EXPECT_EQ(message, "'ondo.output' op has 0 operands for 2 output ports");

  // The gate must come before the terminator: its result has to be defined before it is used, and
  // the terminator has to stay last.
  builder.setInsertionPoint(terminator);
  // One flag per operand: argument 0 is taken as it is and argument 2 is inverted.
  auto gate = mavo::aig::AndInverterOp::create(
      builder, loc, i1, ValueRange{body->getArgument(0), body->getArgument(2)},
      ArrayRef<bool>{false, true});
  // Replaces the empty operand list with one value per output port, matched by position: the gate
  // drives output 0 and argument 1 passes straight to output 1. Two operands for two ports now
  // satisfy the verifier.
  terminator->setOperands({gate.getResult(), body->getArgument(1)});
  EXPECT_TRUE(succeeded(verify(*top)));
  // The terminator made at creation is still the same op, filled in rather than replaced.
  EXPECT_EQ(&body->back(), terminator);
  EXPECT_EQ(terminator->getOperand(0), gate.getResult());
  EXPECT_EQ(terminator->getOperand(1), body->getArgument(1));
}

TEST_F(OndoModuleTest, PortListRoundTrip) {
  ondo::OndoModuleOp first = createImporterShaped("first");
  // The clock moves from position 5 of the original list to index 3, and the two outputs move from
  // 3 and 4 to 4 and 5.
  SmallVector<ondo::PortInfo> ports = first.getPortList();
  ASSERT_EQ(ports.size(), 6u);
  // Inputs first, then outputs, numbered in that order.
  const char *expectedNames[] = {"en", "", "x\"y", "clock", "out", "out"};
  for (auto [index, info] : llvm::enumerate(ports)) {
    EXPECT_EQ(info.name.getValue(), expectedNames[index]) << index;
    // Numbers are assigned afresh over the combined list and do not repeat those passed to
    // `create`.
    EXPECT_EQ(info.argNum, index);
    EXPECT_EQ(info.isInput(), index < 4) << index;
    EXPECT_EQ(info.type, index == 3 ? clockType : i1) << index;
  }

  // Rebuilds from the reordered list. Moving the clock ahead of the outputs must not alter the
  // function type or the names, as inputs and outputs each keep their own order.
  auto second = ondo::OndoModuleOp::create(
      builder, loc, builder.getStringAttr("second"), ports);
  EXPECT_EQ(second.getFunctionType(), first.getFunctionType());
  EXPECT_EQ(second.getInputNames(), first.getInputNames());
  EXPECT_EQ(second.getOutputNames(), first.getOutputNames());
  SmallVector<ondo::PortInfo> again = second.getPortList();
  // `zip` stops at the shorter list, so a missing port would go unnoticed without this check.
  ASSERT_EQ(again.size(), ports.size());
  for (auto [x, y] : llvm::zip(ports, again)) {
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.dir, y.dir);
    EXPECT_EQ(x.argNum, y.argNum);
  }
}

TEST_F(OndoModuleTest, NullPortNameIsEmptyAndModulePrintsAndParses) {
  // Both names are null attributes, one on each side, so inputs and outputs are both covered.
  ondo::PortInfo ports[] = {
      {StringAttr(), i1, ondo::PortDirection::Input, 0},
      {StringAttr(), i1, ondo::PortDirection::Output, 1}};
  auto hwModule = ondo::OndoModuleOp::create(builder, loc,
                                             builder.getStringAttr(""), ports);
  EXPECT_EQ(names(hwModule.getInputNames()), std::vector<std::string>{""});
  EXPECT_EQ(names(hwModule.getOutputNames()), std::vector<std::string>{""});
  // One output port needs one operand; the input is wired straight through, so no gate is needed.
  hwModule.getBodyBlock()->getTerminator()->setOperands(
      hwModule.getBodyBlock()->getArgument(0));
  // Must hold before printing, because MLIR prints an op that fails verification in its generic
  // form and the custom syntax would not be exercised.
  ASSERT_TRUE(succeeded(verify(*top)));

  std::string text;
  llvm::raw_string_ostream os(text);
  top->print(os);
  // Parsing into the same context lets the types and attributes below be compared directly with
  // the originals.
  OwningOpRef<ModuleOp> reparsed = parseSourceString<ModuleOp>(text, &context);
  ASSERT_TRUE(reparsed) << text;
  // The text already has a top-level module, which the parser returns without wrapping it in
  // another, so the first op inside is the hardware module.
  auto copy = cast<ondo::OndoModuleOp>(reparsed->getBody()->front());
  EXPECT_EQ(copy.getSymName(), "");
  EXPECT_EQ(copy.getFunctionType(), hwModule.getFunctionType());
  EXPECT_EQ(copy.getInputNames(), hwModule.getInputNames());
  EXPECT_EQ(copy.getOutputNames(), hwModule.getOutputNames());
}

} // namespace
