//===- PipelineTest.cpp - Imports that make locations on a second thread --===//
//
// With a thread pool, an import makes its gates' locations on the pool while
// it creates the operations. Whatever the pool, the module must print
// exactly as the import without threading prints it, locations included;
// an error halfway through must be reported exactly as without threading;
// and an import that itself runs on the pool's only thread must finish.
//
//===----------------------------------------------------------------------===//

#include "Support/ImportText.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/Threading.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace mlir;

namespace {

/// A thread pool that counts the tasks given to it.
class CountingPool : public llvm::ThreadPoolInterface {
public:
  explicit CountingPool(unsigned threads)
      : pool(llvm::hardware_concurrency(threads)) {}
  void wait() override { pool.wait(); }
  void wait(llvm::ThreadPoolTaskGroup &group) override { pool.wait(group); }
  unsigned getMaxConcurrency() const override {
    return pool.getMaxConcurrency();
  }
  /// The tasks given to the pool, and those of them that have ended.
  std::atomic<unsigned> tasks{0}, ended{0};

private:
  void asyncEnqueue(llvm::unique_function<void()> task,
                    llvm::ThreadPoolTaskGroup *group) override {
    ++tasks;
    auto counted = [this, task = std::move(task)]() mutable {
      task();
      ++ended;
    };
    if (group)
      pool.async(*group, std::move(counted));
    else
      pool.async(std::move(counted));
  }

  llvm::DefaultThreadPool pool;
};

/// What an import gives: the module printed with its locations, and every
/// diagnostic with its location, in the order reported.
struct Outcome {
  bool succeeded = false;
  std::string module;
  std::vector<std::string> diagnostics;

  bool operator==(const Outcome &other) const {
    return succeeded == other.succeeded && module == other.module &&
           diagnostics == other.diagnostics;
  }
};

Outcome import(MLIRContext &context, llvm::StringRef input,
               const varn::aiger::ImportAIGEROptions *options = nullptr) {
  Outcome outcome;
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    std::string text;
    llvm::raw_string_ostream os(text);
    os << diag.getLocation() << ": " << diag;
    outcome.diagnostics.push_back(text);
    return success();
  });
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  outcome.succeeded = succeeded(
      varn::testing::importText(context, input, "circuit", *module, options));
  // A failed construction leaves what it built; that must match too.
  llvm::raw_string_ostream os(outcome.module);
  module->print(os, OpPrintingFlags().enableDebugInfo());
  return outcome;
}

Outcome importWithoutThreads(llvm::StringRef input) {
  MLIRContext context(MLIRContext::Threading::DISABLED);
  return import(context, input);
}

/// A circuit of `numAnds` gates over earlier variables, with latches whose
/// next states are later gates, in either variant. With `undefinedAt` (ASCII
/// only: a binary gate refers to earlier variables, all defined), that
/// gate's second operand names a variable that nothing defines.
std::string generateCircuit(bool binary, unsigned numAnds,
                            unsigned undefinedAt = ~0u) {
  const unsigned numInputs = 50, numLatches = 40;
  unsigned firstGate = numInputs + numLatches + 1;
  // One variable beyond the gates stays undefined.
  unsigned maxVar = firstGate + numAnds;
  std::string text;
  llvm::raw_string_ostream os(text);
  os << (binary ? "aig " : "aag ") << maxVar << ' ' << numInputs << ' '
     << numLatches << " 2 " << numAnds << " 1\n";
  if (!binary)
    for (unsigned i = 1; i <= numInputs; ++i)
      os << 2 * i << '\n';
  for (unsigned l = 0; l < numLatches; ++l) {
    if (!binary)
      os << 2 * (numInputs + 1 + l) << ' ';
    os << 2 * (maxVar - 1 - 3 * l) + l % 2 << '\n';
  }
  os << 2 * (maxVar - 1) + 1 << '\n' << 2 * (firstGate + 5) << '\n';
  os << 2 * (maxVar - 2) << '\n';
  for (unsigned g = 0; g < numAnds; ++g) {
    unsigned var = firstGate + g;
    unsigned rhs0 = 2 * (1 + (var * 7919u) % (var - 1)) + g % 2;
    unsigned rhs1 = g == undefinedAt ? 2 * maxVar
                                     : 2 * (1 + (var * 104729u) % (var - 1)) +
                                           g % 3 % 2;
    if (!binary) {
      os << 2 * var << ' ' << rhs0 << ' ' << rhs1 << '\n';
      continue;
    }
    if (rhs0 < rhs1)
      std::swap(rhs0, rhs1);
    for (unsigned delta : {2 * var - rhs0, rhs0 - rhs1}) {
      for (; delta >= 0x80; delta >>= 7)
        os << char(0x80 | (delta & 0x7f));
      os << char(delta);
    }
  }
  os << "i0 first\nl1 second\no0 out\nc\ngenerated\n";
  return text;
}

struct Circuit {
  const char *name;
  std::string text;
};

class PipelineTest : public testing::TestWithParam<Circuit> {};

TEST_P(PipelineTest, SameOutcomeWithAnyPool) {
  const std::string &input = GetParam().text;
  Outcome reference = importWithoutThreads(input);
  for (unsigned threads : {1u, 2u, 4u}) {
    CountingPool pool(threads);
    {
      MLIRContext context(MLIRContext::Threading::DISABLED);
      context.setThreadPool(pool);
      Outcome outcome = import(context, input);
      EXPECT_TRUE(outcome == reference)
          << "with " << threads << " threads: "
          << (outcome.module == reference.module ? "" : "another module; ")
          << (outcome.diagnostics == reference.diagnostics
                  ? ""
                  : "other diagnostics");
    }
    EXPECT_GE(pool.tasks.load(), 1u)
        << "the import never used the pool of " << threads << " threads";
  }
}

// 30000 gates make eight chunks of locations; the errors lie in the first,
// in the middle and in the last. 150000 gates make 37 chunks, more than the
// ring of locations holds: the last chunks take the room of the first ones;
// the error lies in one of the last chunks.
INSTANTIATE_TEST_SUITE_P(
    Circuits, PipelineTest,
    testing::Values(Circuit{"Ascii", generateCircuit(false, 30000)},
                    Circuit{"Binary", generateCircuit(true, 30000)},
                    Circuit{"ErrorEarly", generateCircuit(false, 30000, 3)},
                    Circuit{"ErrorHalfway",
                            generateCircuit(false, 30000, 15000)},
                    Circuit{"ErrorLast", generateCircuit(false, 30000, 29999)},
                    Circuit{"BeyondTheRing", generateCircuit(true, 150000)},
                    Circuit{"ErrorBeyondTheRing",
                            generateCircuit(false, 150000, 140000)}),
    [](const testing::TestParamInfo<Circuit> &info) {
      return std::string(info.param.name);
    });

TEST(PipelineCircuits, ReferencesBehaveAsIntended) {
  // The fixtures above are only worth something if they build, or fail at
  // the gate they are meant to fail at.
  Outcome clean = importWithoutThreads(generateCircuit(true, 30000));
  EXPECT_TRUE(clean.succeeded);
  EXPECT_TRUE(clean.diagnostics.empty());
  Outcome broken = importWithoutThreads(generateCircuit(false, 30000, 15000));
  EXPECT_FALSE(broken.succeeded);
  ASSERT_EQ(broken.diagnostics.size(), 1u);
  // The gate lines start after the header, inputs, latches and outputs.
  EXPECT_EQ(broken.diagnostics[0],
            "loc(\"circuit\":" + std::to_string(2 + 50 + 40 + 3 + 15000) +
                ":1): failed to get operand values for AND gate");
}

// The pool's only thread is busy for as long as the import lasts: it runs
// the import itself, or it waits for the import to end while the import runs
// here (an LLVM pool's future is deferred: waiting for it runs the task on
// the waiting thread). Either way the location task cannot start before the
// import has ended, so the import must make every chunk itself and not wait
// for that task.
TEST(Pipeline, ImportWhileThePoolsOnlyThreadIsBusy) {
  std::string input = generateCircuit(false, 30000);
  Outcome reference = importWithoutThreads(input);
  for (bool waitHere : {false, true}) {
    SCOPED_TRACE(waitHere ? "the import runs here"
                          : "the import runs on the pool");
    CountingPool pool(1);
    Outcome outcome;
    {
      MLIRContext context(MLIRContext::Threading::DISABLED);
      context.setThreadPool(pool);
      auto future = pool.async([&] { outcome = import(context, input); });
      if (waitHere)
        future.wait();
      // Waits from outside the pool, running nothing itself.
      pool.wait();
    }
    EXPECT_TRUE(outcome == reference);
    if (!waitHere) {
      EXPECT_EQ(pool.tasks.load(), 2u) << "the import and its location task";
    }
  }
}

// An importing thread slower than the location task: the task fills the
// ring of locations and ends rather than hold a thread of the pool, and the
// import starts it again once half the ring is free.
TEST(Pipeline, LocationTaskStartsAgainAfterAFullRing) {
  // 37 chunks of locations, five more than the ring holds.
  std::string input = generateCircuit(true, 150000);
  Outcome reference = importWithoutThreads(input);
  CountingPool pool(2);
  // Where the gates start to be built, waits for the task to end: with
  // chunks left, it ends only at a full ring.
  varn::aiger::ImportAIGEROptions options;
  options.progress = [&](double fraction) {
    for (unsigned ms = 0; fraction == 0.5 && !pool.ended && ms < 60000; ++ms)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  Outcome outcome;
  {
    MLIRContext context(MLIRContext::Threading::DISABLED);
    context.setThreadPool(pool);
    outcome = import(context, input, &options);
  }
  EXPECT_TRUE(outcome == reference);
  EXPECT_EQ(pool.tasks.load(), 2u)
      << "the location task was not started again after a full ring";
}

} // namespace
