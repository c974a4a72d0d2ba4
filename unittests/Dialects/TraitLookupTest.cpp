//===- TraitLookupTest.cpp - Trait queries through the quick table --------===//

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "mlir/Parser/Parser.h"

#include "gtest/gtest.h"

using namespace mlir;

namespace {

/// Asks `op` at run time, through its registered name, for each of `Traits`
/// and for an ID that is no trait, and compares with the op class's own
/// list, which C++ reads at compile time.
template <typename OpT, template <typename> class Trait>
void expectSameTrait(Operation *op) {
  EXPECT_EQ(op->hasTrait<Trait>(), OpT::template hasTrait<Trait>())
      << op->getName().getStringRef().str() << ", trait "
      << llvm::getTypeName<Trait<OpT>>().str();
}

template <typename OpT, template <typename> class... Traits>
void expectSameTraits(Operation *op) {
  ASSERT_TRUE(isa<OpT>(op));
  (expectSameTrait<OpT, Traits>(op), ...);
  EXPECT_FALSE(op->getName().hasTrait(TypeID::get<int>()));
}

/// The op's own traits and traits that MLIR's passes ask every op about.
template <typename OpT> void expectSameAnswers(Operation *op) {
  expectSameTraits<
      OpT, OpTrait::ZeroRegions, OpTrait::OneResult,
      OpTrait::OneTypedResult<IntegerType>::Impl, OpTrait::ZeroSuccessors,
      OpTrait::VariadicOperands, OpTrait::OpInvariants,
      BytecodeOpInterface::Trait, ConditionallySpeculatable::Trait,
      OpTrait::AlwaysSpeculatableImplTrait, MemoryEffectOpInterface::Trait,
      OpAsmOpInterface::Trait, OpTrait::OneOperand, OpTrait::NOperands<2>::Impl,
      OpTrait::IsTerminator, OpTrait::IsCommutative, OpTrait::ConstantLike,
      OpTrait::HasRecursiveMemoryEffects, OpTrait::IsIsolatedFromAbove,
      OpTrait::SymbolTable, OpTrait::NoTerminator, OpTrait::SingleBlock,
      OpTrait::Elementwise, OpTrait::SameOperandsAndResultType,
      OpTrait::HasParent<ondo::OndoModuleOp>::Impl>(op);
}

TEST(TraitLookupTest, AnswersAsTheOpClassForEveryBusyOp) {
  MLIRContext context;
  context.loadDialect<ondo::OndoDialect, mavo::MavoDialect, rilt::RiltDialect,
                      pesk::PeskDialect>();
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(R"mlir(
    ondo.module @m("a": i1, "clock": !rilt.clock) -> ("o": i1) {
    ^bb0(%a: i1, %clock: !rilt.clock):
      %q = rilt.compreg %g, %clock name "q" : i1
      %g = mavo.aig.and_inv %a, not %q : i1
      ondo.output %g : i1
    }
  )mlir", &context);
  ASSERT_TRUE(module);
  unsigned checked = 0;
  module->walk([&](Operation *op) {
    if (isa<mavo::aig::AndInverterOp>(op))
      expectSameAnswers<mavo::aig::AndInverterOp>(op), ++checked;
    if (isa<rilt::CompRegOp>(op))
      expectSameAnswers<rilt::CompRegOp>(op), ++checked;
  });
  EXPECT_EQ(checked, 2u);
}

} // namespace
