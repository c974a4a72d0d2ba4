//===- PassVerifierTest.cpp - Verifying after each pass, on threads -------===//

#include "PassVerifier.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassManager.h"

#include "gtest/gtest.h"

#include <functional>
#include <string>
#include <vector>

using namespace mlir;

namespace {

constexpr const char *circuit = R"(
ondo.module @m("a": i1) -> ("y": i1) {
^bb0(%a: i1):
  %0 = mavo.aig.and_inv %a, not %a : i1
  ondo.output %0 : i1
}
)";

/// What a test pass does to its hardware module.
enum class Action {
  /// Nothing.
  Keep,
  /// Gives the gate one inversion flag for its two inputs, which the
  /// verifier refuses.
  Break,
  /// Fails with an error of its own, leaving the module broken.
  Fail,
};

/// A pass on hardware modules that records its run in `log` and does
/// `action`.
struct TestPass : PassWrapper<TestPass, OperationPass<ondo::OndoModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestPass)

  TestPass(std::string name, Action action, std::vector<std::string> &log)
      : name(std::move(name)), action(action), log(log) {}
  TestPass(const TestPass &other)
      : PassWrapper(other), name(other.name), action(other.action),
        log(other.log) {}

  void runOnOperation() override {
    log.push_back(name);
    if (action == Action::Keep)
      return;
    getOperation().walk([](mavo::aig::AndInverterOp gate) {
      gate.setInverted(ArrayRef<bool>{true});
    });
    if (action == Action::Fail) {
      getOperation().emitError("gave up");
      signalPassFailure();
    }
  }

  std::string name;
  Action action;
  std::vector<std::string> &log;
};

struct Case {
  const char *name;
  std::vector<Action> passes;
  bool result;
  /// The passes that ran, by index.
  std::vector<std::string> ran;
  std::vector<std::string> errors;
  /// Whether a pass's op was verified with all it holds.
  bool whole;
};

constexpr const char *brokenGate =
    "'mavo.aig.and_inv' op has 1 inversion flags for 2 inputs";

TEST(PassVerifierTest, VerifiesAfterEachPassAsThePassManagerDoes) {
  const Case cases[] = {
      {"valid passes",
       {Action::Keep, Action::Keep},
       true,
       {"0", "1"},
       {},
       true},
      {"no pass but the nested pipeline", {}, true, {}, {}, false},
      {"a pass breaks the module: the next one does not run",
       {Action::Keep, Action::Break, Action::Keep},
       false,
       {"0", "1"},
       {brokenGate},
       false},
      {"the last pass breaks it",
       {Action::Keep, Action::Break},
       false,
       {"0", "1"},
       {brokenGate},
       false},
      {"a pass fails: it is not verified",
       {Action::Fail, Action::Keep},
       false,
       {"0"},
       {"gave up"},
       false},
  };
  for (bool threads : {true, false}) {
    for (const Case &c : cases) {
      std::string name = std::string(c.name) + (threads ? ", threads" : "");
      MLIRContext context;
      context.disableMultithreading(!threads);
      context.printOpOnDiagnostic(false);
      varn::loadHardwareDialects(&context);
      OwningOpRef<ModuleOp> module =
          parseSourceString<ModuleOp>(circuit, &context);
      ASSERT_TRUE(module) << name;
      std::vector<std::string> errors;
      ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
        errors.push_back(diag.str());
        return success();
      });
      std::vector<std::string> ran;
      PassManager pm(&context);
      OpPassManager &nested = pm.nest<ondo::OndoModuleOp>();
      for (auto [index, action] : llvm::enumerate(c.passes))
        nested.addPass(
            std::make_unique<TestPass>(std::to_string(index), action, ran));
      bool whole = !c.whole;
      EXPECT_EQ(
          succeeded(varn::driver::runVerifyingOnThreads(pm, *module, &whole)),
          c.result)
          << name;
      EXPECT_EQ(whole, c.whole) << name;
      EXPECT_EQ(ran, c.ran) << name;
      EXPECT_EQ(errors, c.errors) << name;
    }
  }
}

} // namespace
