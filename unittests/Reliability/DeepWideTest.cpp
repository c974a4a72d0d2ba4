//===- DeepWideTest.cpp - Circuits a million gates deep or wide -----------===//
//
// A chain of a million gates, each using the one before it (defined before
// or after it in the file), and one gate with a million fan-outs import,
// verify and print without exhausting the stack.
//
//===----------------------------------------------------------------------===//

#include "Support/DeepCircuits.h"
#include "Support/ImportText.h"
#include "varn/Dialect/Mavo.h"
#include "varn/Dialect/Ondo.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <string>

using namespace mlir;

namespace {

using varn::testing::DeepShape;
using varn::testing::numDeepGates;

class DeepWide : public testing::TestWithParam<DeepShape> {};

TEST_P(DeepWide, ImportsVerifiesAndPrints) {
  std::string text = varn::testing::generateDeepCircuit(GetParam());
  MLIRContext context(MLIRContext::Threading::DISABLED);
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  ASSERT_TRUE(succeeded(
      varn::testing::importText(context, text, "generated.aag", *module)));
  ASSERT_TRUE(succeeded(verify(*module)));

  auto hwModule = cast<ondo::OndoModuleOp>(module->getBody()->front());
  unsigned gates = 0;
  hwModule.walk([&](mavo::aig::AndInverterOp op) {
    EXPECT_EQ(op->getNumOperands(), 2u);
    ++gates;
  });
  EXPECT_EQ(gates, numDeepGates);

  // The output is the end of the chain, or the gate everything uses.
  Value output = hwModule.getBodyBlock()->getTerminator()->getOperand(0);
  auto outputGate = output.getDefiningOp<mavo::aig::AndInverterOp>();
  ASSERT_TRUE(outputGate);
  if (GetParam() == DeepShape::FanOut) {
    // Used by every other gate and by the output.
    EXPECT_EQ(size_t(std::distance(output.use_begin(), output.use_end())),
              size_t(numDeepGates));
  } else {
    // Walk the chain back to its start through the first operands.
    unsigned depth = 1;
    for (auto op = outputGate;
         (op = op->getOperand(0).getDefiningOp<mavo::aig::AndInverterOp>()) &&
         op->getNumOperands() == 2;)
      ++depth;
    EXPECT_EQ(depth, numDeepGates);
  }

  size_t printed = 0;
  struct CountingStream : llvm::raw_ostream {
    size_t &count;
    explicit CountingStream(size_t &count) : count(count) { SetUnbuffered(); }
    void write_impl(const char *, size_t size) override { count += size; }
    uint64_t current_pos() const override { return count; }
  } os(printed);
  module->print(os);
  os.flush();
  EXPECT_GT(printed, size_t(numDeepGates) * 20);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepWide,
                         testing::Values(DeepShape::ChainBackward,
                                         DeepShape::ChainForward,
                                         DeepShape::FanOut),
                         [](const testing::TestParamInfo<DeepShape> &info) {
                           switch (info.param) {
                           case DeepShape::ChainBackward:
                             return "ChainBackward";
                           case DeepShape::ChainForward:
                             return "ChainForward";
                           case DeepShape::FanOut:
                             return "FanOut";
                           }
                           return "Unknown";
                         });

} // namespace
