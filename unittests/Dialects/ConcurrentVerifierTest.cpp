//===- ConcurrentVerifierTest.cpp - Verifying modules on threads ----------===//

#include "varn/Dialect/ConcurrentVerifier.h"

#include "Support/ImportText.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"

#include "gtest/gtest.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace mlir;

namespace {

/// A circuit of `gates` AND gates in a chain over two inputs, every other one
/// with an inverted input: enough ops for the body to be verified in several
/// chunks.
std::string chain(unsigned gates) {
  // The header gives the largest variable, then the counts of inputs, latches, outputs and AND
  // gates. Variables 1 and 2 are the inputs, so the gates take 3 to `gates` + 2, and the last gate
  // drives the output.
  std::string text = "aag " + std::to_string(gates + 2) + " 2 0 1 " +
                     std::to_string(gates) + "\n2\n4\n" +
                     std::to_string(2 * (gates + 2)) + "\n";
  for (unsigned i = 0; i < gates; ++i) {
    // A literal is twice its variable, plus one when inverted, and each gate reads the two
    // variables before its own: gate 0 is "6 4 2", gate 1 is "8 6 5", gate 2 is "10 8 6".
    unsigned var = i + 3;
    text += std::to_string(2 * var) + " " + std::to_string(2 * (var - 1)) +
            " " + std::to_string(2 * (var - 2) + (i & 1)) + "\n";
  }
  return text;
}

// Must stay above the gate indices the cases use, the highest fixed one being 15000, as `gate`
// returns a null op past the end.
constexpr unsigned numGates = 20000;

/// The diagnostics a context reports, from any thread, in order.
class Collector {
public:
  explicit Collector(MLIRContext &context)
      : handler(&context, [this](Diagnostic &diag) {
          // Diagnostics can arrive on several threads, and `messages` is shared between them and
          // `take`.
          std::lock_guard<std::mutex> lock(mutex);
          messages.push_back(diag.str());
          // Success marks the diagnostic as handled, so it is not passed on to handlers registered
          // earlier.
          return success();
        }) {}

  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex);
    // The move leaves the member empty, so the next call returns only what was reported after this
    // one.
    return std::move(messages);
  }

private:
  std::mutex mutex;
  std::vector<std::string> messages;
  // Declared last, so that it is registered once the mutex and the list exist and is removed
  // before they are destroyed.
  ScopedDiagnosticHandler handler;
};

// GoogleTest builds a fixture for each test; the cases inside one test share its context and
// replace `top`.
class ConcurrentVerifierTest : public ::testing::Test {
protected:
  ConcurrentVerifierTest() {
    varn::loadHardwareDialects(&context);
    top = ModuleOp::create(UnknownLoc::get(&context));
  }

  /// Imports the chain into `top` and returns its hardware module.
  ondo::OndoModuleOp importChain() {
    std::string text = chain(numGates);
    EXPECT_TRUE(
        succeeded(varn::testing::importText(context, text, "chain.aag", *top)));
    return cast<ondo::OndoModuleOp>(top->getBody()->back());
  }

  /// The `index`th gate of `module`.
  static mavo::aig::AndInverterOp gate(ondo::OndoModuleOp module,
                                       unsigned index) {
    // Counts only AND gates, in block order, so registers and other ops inserted among them do not
    // shift an index.
    unsigned seen = 0;
    for (auto gate : module.getBodyBlock()->getOps<mavo::aig::AndInverterOp>())
      if (seen++ == index)
        return gate;
    return {};
  }

  static void breakFlags(mavo::aig::AndInverterOp gate) {
    // One flag for a gate of two inputs, a mismatch the verifier has to reject.
    gate.setInverted(ArrayRef<bool>{true});
  }

  /// Adds a register whose initial value is gate 15000 and whose result
  /// feeds gate 0, at the start of `module`: gate 15000 depends on gate 0
  /// through the chain, so the initial value depends on its own register.
  static void addResetCycle(ondo::OndoModuleOp module) {
    OpBuilder builder = OpBuilder::atBlockBegin(module.getBodyBlock());
    Location loc = builder.getUnknownLoc();
    // The chain has no clock input, so an unresolved op supplies the register's clock.
    Value clock = ondo::UnresolvedOp::create(
        builder, loc, rilt::ClockType::get(builder.getContext()));
    auto reg = rilt::CompRegOp::create(builder, loc, gate(module, 1), clock);
    reg.getInitialValueMutable().assign(gate(module, 15000));
    gate(module, 0)->setOperand(0, reg);
  }

  // Declared before `top`, so that the IR is destroyed while its context is still alive.
  MLIRContext context;
  OwningOpRef<ModuleOp> top;
};

// Both verifiers run on the same module, and MLIR's answer serves as the expectation: result,
// messages and their order must agree.
TEST_F(ConcurrentVerifierTest, SaysWhatMLIRsVerifierSays) {
  struct Case {
    const char *name;
    std::function<void(ModuleOp, ondo::OndoModuleOp)> mutate;
  };
  const Case cases[] = {
      {"valid", [](auto, auto) {}},
      {"bad gate in the first chunk",
       [](auto, auto module) { breakFlags(gate(module, 10)); }},
      {"bad gate in the last chunk",
       [](auto, auto module) { breakFlags(gate(module, numGates - 10)); }},
      {"two bad gates, the later one in an earlier task",
       [](auto, auto module) {
         // The report must not depend on which bad gate a thread reaches first; gate 100 comes
         // first in the body although it is broken last.
         breakFlags(gate(module, 5000));
         breakFlags(gate(module, 9000));
         breakFlags(gate(module, 100));
       }},
      {"module without its terminator",
       [](auto, auto module) { module.getBodyBlock()->back().erase(); }},
      {"two modules of one name",
       [](auto top, auto module) {
         OpBuilder builder(top.getContext());
         builder.setInsertionPointToEnd(top.getBody());
         builder.clone(*module);
       }},
      {"gate using a value of another module",
       [](auto top, auto module) {
         OpBuilder builder(top.getContext());
         builder.setInsertionPointToEnd(top.getBody());
         auto other = cast<ondo::OndoModuleOp>(builder.clone(*module));
         // Renamed so that a clash of names is not what fails; the only fault left is the operand
         // taken from the sibling module.
         other.setSymName("other");
         gate(other, 7000)->setOperand(0, gate(module, 3)->getResult(0));
       }},
      {"module without a body block",
       [](auto top, auto) {
         OpBuilder builder(top.getContext());
         builder.setInsertionPointToEnd(top.getBody());
         OperationState state(UnknownLoc::get(top.getContext()),
                              ondo::OndoModuleOp::getOperationName());
         // The region is added without a block, which is the fault under test.
         state.addRegion();
         builder.create(state);
       }},
      {"unregistered op in the body",
       [](auto top, auto module) {
         OpBuilder builder(top.getContext());
         builder.setInsertionPoint(gate(module, 12000));
         OperationState state(UnknownLoc::get(top.getContext()), "foo.bar");
         builder.create(state);
       }},
      {"register whose initial value depends on its own, across chunks",
       [](auto, auto module) { addResetCycle(module); }},
      {"reset cycle beside a register without its clock",
       [](auto top, auto module) {
         addResetCycle(module);
         OpBuilder builder(top.getContext());
         builder.setInsertionPoint(gate(module, 14000));
         OperationState state(UnknownLoc::get(top.getContext()),
                              rilt::CompRegOp::getOperationName());
         // Only the input is given, so the clock operand is missing. With the cycle the module has
         // two faults, and both verifiers must report them alike.
         state.addOperands(gate(module, 2).getResult());
         state.addTypes(builder.getI1Type());
         builder.create(state);
       }},
  };
  for (const Case &c : cases) {
    // The previous case left its module broken, so each one starts from a fresh import.
    top = ModuleOp::create(UnknownLoc::get(&context));
    ondo::OndoModuleOp module = importChain();
    c.mutate(*top, module);
    // Created after the import and the mutation, so that it holds only what the verifiers report.
    Collector collector(context);
    bool expected = succeeded(verify(*top));
    std::vector<std::string> expectedMessages = collector.take();
    bool actual = succeeded(varn::verifyConcurrently(*top));
    EXPECT_EQ(actual, expected) << c.name;
    EXPECT_EQ(collector.take(), expectedMessages) << c.name;
    // Only the valid case verifies.
    EXPECT_EQ(expected, c.name == std::string("valid")) << c.name;
  }
}

TEST_F(ConcurrentVerifierTest, PassesOnWhatOtherThreadsSay) {
  for (bool valid : {true, false}) {
    top = ModuleOp::create(UnknownLoc::get(&context));
    ondo::OndoModuleOp module = importChain();
    if (!valid)
      breakFlags(gate(module, numGates - 1));
    Collector collector(context);
    std::atomic<bool> done(false);
    // A plain integer is enough: the other thread alone writes it, and it is read only after the
    // join.
    unsigned sent = 0;
    std::thread other([&] {
      // Testing the flag last guarantees at least one warning, even if verification ends before
      // this thread starts.
      do {
        emitWarning(UnknownLoc::get(&context), "from another thread");
        ++sent;
      } while (!done.load());
    });
    bool verified = succeeded(varn::verifyConcurrently(*top));
    // Must come before the join, or the loop would never end.
    done.store(true);
    other.join();
    EXPECT_EQ(verified, valid);
    std::vector<std::string> messages = collector.take();
    unsigned received = 0;
    for (const std::string &message : messages)
      received += message == "from another thread";
    EXPECT_EQ(received, sent) << (valid ? "valid" : "invalid");
    // Apart from the other thread's warnings, a valid module yields no message and the one bad
    // gate exactly one.
    EXPECT_EQ(messages.size() - received, valid ? 0u : 1u);
  }
}

} // namespace
