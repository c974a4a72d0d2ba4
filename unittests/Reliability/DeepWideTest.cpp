//===- DeepWideTest.cpp - Circuits a million gates deep or wide -----------===//
//
// A chain of a million gates, each using the one before it (defined before
// or after it in the file), and one gate with a million fan-outs import,
// verify and print without exhausting the stack.
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Mavo.h"
#include "varn/Dialect/Ondo.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <string>

using namespace mlir;

namespace {

constexpr unsigned numGates = 1000000;

enum class Shape { ChainBackward, ChainForward, FanOut };

/// One input (literal 2) and `numGates` gates with variables 2 .. numGates+1.
/// Every gate's second operand is the inverted input (literal 3).
/// ChainBackward: gate k uses gate k-1, in file order.
/// ChainForward: the same chain, but the file lists the gates last first, so
/// every operand is defined later. FanOut: gate 2 is the input and itself,
/// and every other gate uses gate 2. The output is the last gate of the
/// chain, or the first gate for FanOut.
std::string generate(Shape shape) {
  std::string text;
  text.reserve(size_t(numGates) * 24);
  llvm::raw_string_ostream os(text);
  unsigned first = 2, last = numGates + 1;
  os << "aag " << last << " 1 0 1 " << numGates << "\n2\n"
     << 2 * (shape == Shape::FanOut ? first : last) << '\n';
  auto gate = [&](unsigned var) {
    unsigned operand = var == first ? 1 : shape == Shape::FanOut ? first
                                                                 : var - 1;
    os << 2 * var << ' ' << 2 * operand << " 3\n";
  };
  if (shape == Shape::ChainForward)
    for (unsigned var = last; var >= first; --var)
      gate(var);
  else
    for (unsigned var = first; var <= last; ++var)
      gate(var);
  return text;
}

class DeepWide : public testing::TestWithParam<Shape> {};

TEST_P(DeepWide, ImportsVerifiesAndPrints) {
  std::string text = generate(GetParam());
  MLIRContext context(MLIRContext::Threading::DISABLED);
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(text, "generated.aag",
                                       /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  TimingScope ts;
  ASSERT_TRUE(succeeded(
      varn::aiger::importAIGER(sourceMgr, &context, ts, *module, nullptr)));
  ASSERT_TRUE(succeeded(verify(*module)));

  auto hwModule = cast<ondo::OndoModuleOp>(module->getBody()->front());
  unsigned gates = 0;
  hwModule.walk([&](mavo::aig::AndInverterOp op) {
    EXPECT_EQ(op->getNumOperands(), 2u);
    ++gates;
  });
  EXPECT_EQ(gates, numGates);

  // The output is the end of the chain, or the gate everything uses.
  Value output = hwModule.getBodyBlock()->getTerminator()->getOperand(0);
  auto outputGate = output.getDefiningOp<mavo::aig::AndInverterOp>();
  ASSERT_TRUE(outputGate);
  if (GetParam() == Shape::FanOut) {
    // Used by every other gate and by the output.
    EXPECT_EQ(size_t(std::distance(output.use_begin(), output.use_end())),
              size_t(numGates));
  } else {
    // Walk the chain back to its start through the first operands.
    unsigned depth = 1;
    for (auto op = outputGate;
         (op = op->getOperand(0).getDefiningOp<mavo::aig::AndInverterOp>()) &&
         op->getNumOperands() == 2;)
      ++depth;
    EXPECT_EQ(depth, numGates);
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
  EXPECT_GT(printed, size_t(numGates) * 20);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepWide,
                         testing::Values(Shape::ChainBackward,
                                         Shape::ChainForward, Shape::FanOut),
                         [](const testing::TestParamInfo<Shape> &info) {
                           switch (info.param) {
                           case Shape::ChainBackward:
                             return "ChainBackward";
                           case Shape::ChainForward:
                             return "ChainForward";
                           case Shape::FanOut:
                             return "FanOut";
                           }
                           return "Unknown";
                         });

} // namespace
