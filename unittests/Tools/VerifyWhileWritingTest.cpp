//===- VerifyWhileWritingTest.cpp - Verifying beside the writer -----------===//

#include "VerifyWhileWriting.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"

#include "gtest/gtest.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace mlir;

namespace {

constexpr const char *validModule = R"(
ondo.module @m("a": i1) -> ("y": i1) {
^bb0(%a: i1):
  %0 = mavo.aig.and_inv %a, not %a : i1
  ondo.output %0 : i1
}
)";

// The flags of the gate do not match its inputs.
constexpr const char *invalidModule = R"(
ondo.module @m("a": i1) -> ("y": i1) {
^bb0(%a: i1):
  %0 = "mavo.aig.and_inv"(%a, %a) <{inverted = array<i1: true>}> : (i1, i1) -> i1
  ondo.output %0 : i1
}
)";

struct Case {
  const char *name;
  bool threads;
  bool valid;
  bool writeSucceeds;
};

/// What one call did: its result, whether it wrote, and the diagnostics it
/// reported with the threads that reported them.
struct Outcome {
  bool succeeded;
  bool wrote;
  std::vector<std::string> errors;
  std::vector<std::thread::id> reporters;
  bool reportedWhileWriting;
};

Outcome run(const Case &c) {
  MLIRContext context;
  context.disableMultithreading(!c.threads);
  varn::loadHardwareDialects(&context);
  ParserConfig config(&context, /*verifyAfterParse=*/false);
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
      c.valid ? validModule : invalidModule, config);
  EXPECT_TRUE(module) << c.name;
  Outcome outcome{};
  if (!module)
    return outcome;
  std::mutex mutex;
  std::condition_variable reported;
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    std::lock_guard<std::mutex> lock(mutex);
    outcome.errors.push_back(diag.str());
    outcome.reporters.push_back(std::this_thread::get_id());
    reported.notify_all();
    return success();
  });
  outcome.succeeded = succeeded(varn::driver::verifyWhileWriting(*module, [&] {
    outcome.wrote = true;
    // A writer takes longer than the verifier: with threads, the error
    // arrives while it writes.
    if (c.threads && !c.valid) {
      std::unique_lock<std::mutex> lock(mutex);
      outcome.reportedWhileWriting =
          reported.wait_for(lock, std::chrono::seconds(30),
                            [&] { return !outcome.errors.empty(); });
    }
    return success(c.writeSucceeds);
  }));
  return outcome;
}

TEST(VerifyWhileWritingTest, FailsWhenVerifyingOrWritingFails) {
  const Case cases[] = {
      {"valid, threads", true, true, true},
      {"valid, no threads", false, true, true},
      {"valid, write fails", true, true, false},
      {"valid, no threads, write fails", false, true, false},
      {"invalid, threads", true, false, true},
      {"invalid, no threads", false, false, true},
      {"invalid, write fails", true, false, false},
  };
  for (const Case &c : cases) {
    Outcome outcome = run(c);
    EXPECT_EQ(outcome.succeeded, c.valid && c.writeSucceeds) << c.name;
    // Without threads nothing is written before the module verifies.
    EXPECT_EQ(outcome.wrote, c.threads || c.valid) << c.name;
    if (c.valid) {
      EXPECT_TRUE(outcome.errors.empty()) << c.name;
      continue;
    }
    // The verifier's one error, as `mlir::verify` reports it.
    ASSERT_EQ(outcome.errors.size(), 1u) << c.name;
    EXPECT_EQ(outcome.errors[0],
              "'mavo.aig.and_inv' op has 1 inversion flags for 2 inputs")
        << c.name;
    // With threads it came from the pool, beside the writer.
    EXPECT_EQ(outcome.reportedWhileWriting, c.threads) << c.name;
    EXPECT_EQ(outcome.reporters[0] != std::this_thread::get_id(), c.threads)
        << c.name;
  }
}

} // namespace
