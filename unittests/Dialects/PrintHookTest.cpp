//===- PrintHookTest.cpp - Printing the gates' and registers' forms -------===//

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace mlir;

namespace {

/// The scopes of the test: an op name and the default dialect of its region.
struct Scope {
  llvm::StringLiteral opName, defaultDialect;
};
constexpr Scope kScopes[] = {
    {"test.scope_rilt", "rilt"},
    {"test.scope_mavo", "mavo"},
    {"test.scope_mavo_aig", "mavo.aig"},
    {"test.scope_ril", "ril"},
};

/// An op of one block whose ops are printed and parsed with the default
/// dialect of `kScopes[Index]`.
template <unsigned Index>
class ScopeOp
    : public Op<ScopeOp<Index>, OpTrait::OneRegion, OpTrait::ZeroResults,
                OpTrait::ZeroSuccessors, OpTrait::ZeroOperands,
                OpTrait::NoTerminator, OpTrait::SingleBlock,
                OpAsmOpInterface::Trait> {
public:
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(ScopeOp)
  using ScopeOp::Op::Op;
  static StringRef getOperationName() { return kScopes[Index].opName; }
  static ArrayRef<StringRef> getAttributeNames() { return {}; }
  static StringRef getDefaultDialect() {
    return kScopes[Index].defaultDialect;
  }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    return parser.parseRegion(*result.addRegion());
  }
  void print(OpAsmPrinter &printer) {
    printer << ' ';
    printer.printRegion(this->getRegion());
  }
};

class TestDialect : public Dialect {
public:
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestDialect)
  explicit TestDialect(MLIRContext *context)
      : Dialect(getDialectNamespace(), context, TypeID::get<TestDialect>()) {
    addOperations<ScopeOp<0>, ScopeOp<1>, ScopeOp<2>, ScopeOp<3>>();
  }
  static StringRef getDialectNamespace() { return "test"; }
};

/// Gives i1 the alias `!bit`.
struct BitAlias : public OpAsmDialectInterface {
  using OpAsmDialectInterface::OpAsmDialectInterface;
  AliasResult getAlias(Type type, raw_ostream &os) const override {
    if (!type.isSignlessInteger(1))
      return AliasResult::NoAlias;
    os << "bit";
    return AliasResult::FinalAlias;
  }
};

class AliasDialect : public Dialect {
public:
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(AliasDialect)
  explicit AliasDialect(MLIRContext *context)
      : Dialect(getDialectNamespace(), context, TypeID::get<AliasDialect>()) {
    addInterfaces<BitAlias>();
  }
  static StringRef getDialectNamespace() { return "alias"; }
};

std::string print(Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os);
  return text;
}

/// A register and a gate in each scope print with the names MLIR gives any
/// op: without the default dialect only when that is the whole prefix
/// before the name's only dot. The text parses back to itself.
TEST(PrintHookTest, OpNamesUnderADefaultDialect) {
  struct Case {
    StringRef scope, compreg, andInv;
  } cases[] = {
      {"test.scope_rilt", "compreg", "mavo.aig.and_inv"},
      {"test.scope_mavo", "rilt.compreg", "mavo.aig.and_inv"},
      {"test.scope_mavo_aig", "rilt.compreg", "mavo.aig.and_inv"},
      {"test.scope_ril", "rilt.compreg", "mavo.aig.and_inv"},
  };
  MLIRContext context;
  context.loadDialect<TestDialect, mavo::MavoDialect, rilt::RiltDialect>();
  for (const Case &c : cases) {
    std::string source = (c.scope + R"mlir( {
    ^bb0(%a: i1, %clock: !rilt.clock):
      %r = rilt.compreg %a, %clock : i1
      %g = mavo.aig.and_inv %a, not %r : i1
    })mlir")
                             .str();
    std::string expected = ("module {\n  " + c.scope +
                            " {\n  ^bb0(%arg0: i1, %arg1: !rilt.clock):\n"
                            "    %0 = " +
                            c.compreg + " %arg0, %arg1 : i1\n    %1 = " +
                            c.andInv + " %arg0, not %0 : i1\n  }\n}\n")
                               .str();
    OwningOpRef<ModuleOp> module =
        parseSourceString<ModuleOp>(source, &context);
    ASSERT_TRUE(module) << c.scope.str();
    std::string printed = print(*module);
    EXPECT_EQ(printed, expected);
    OwningOpRef<ModuleOp> reparsed =
        parseSourceString<ModuleOp>(printed, &context);
    ASSERT_TRUE(reparsed) << printed;
    EXPECT_EQ(print(*reparsed), printed);
  }
}

/// The gate's forms beside the common one print as MLIR prints any type and
/// attribute: an alias a dialect gives i1 (as it does for the register),
/// another width, a discardable attribute.
TEST(PrintHookTest, GateTypesAndAttributes) {
  MLIRContext context;
  context.loadDialect<TestDialect, AliasDialect, mavo::MavoDialect,
                      rilt::RiltDialect>();
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(R"mlir(
    test.scope_mavo {
    ^bb0(%a: i1, %x: i4, %clock: !rilt.clock):
      %r = rilt.compreg %a, %clock : i1
      %g = mavo.aig.and_inv %a, not %r : i1
      %w = mavo.aig.and_inv %x, not %x {tag = "t"} : i4
    }
  )mlir", &context);
  ASSERT_TRUE(module);
  std::string printed = print(*module);
  EXPECT_EQ(printed, R"mlir(!bit = i1
module {
  test.scope_mavo {
  ^bb0(%arg0: !bit, %arg1: i4, %arg2: !rilt.clock):
    %0 = rilt.compreg %arg0, %arg2 : !bit
    %1 = mavo.aig.and_inv %arg0, not %0 : !bit
    %2 = mavo.aig.and_inv %arg1, not %arg1 {tag = "t"} : i4
  }
}
)mlir");
  OwningOpRef<ModuleOp> reparsed =
      parseSourceString<ModuleOp>(printed, &context);
  ASSERT_TRUE(reparsed) << printed;
  EXPECT_EQ(print(*reparsed), printed);
}

} // namespace
