//===- PlaceholderBench.cpp - Cost of a placeholder against a bare op -----===//
//
// Per item, in batches of 4096 so that set-up and disposal are included:
//   - a placeholder made, read (which gives it a value in the IR) and set;
//   - a placeholder made and set without being read;
//   - a bare operation without operands (ondo.unresolved, ondo.constant)
//     created and erased.
// All in a context with threading disabled, at one shared location.
//
//===----------------------------------------------------------------------===//

#include "Support/Backedge.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"

#include <benchmark/benchmark.h>

using namespace mlir;

namespace {

constexpr int batch = 4096;

/// A context with the dialects loaded and a module whose body receives ops.
struct Fixture {
  Fixture()
      : context(MLIRContext::Threading::DISABLED), builder(&context),
        loc(UnknownLoc::get(&context)) {
    context.getOrLoadDialect<ondo::OndoDialect>();
    module = ModuleOp::create(loc);
    builder.setInsertionPointToStart(module->getBody());
    i1 = builder.getI1Type();
    // Values that setValue gives the placeholders.
    target = ondo::ConstantOp::create(builder, loc, i1,
                                      builder.getIntegerAttr(i1, 0));
  }
  MLIRContext context;
  OpBuilder builder;
  Location loc;
  OwningOpRef<ModuleOp> module;
  Type i1;
  Value target;
};

void setItemCounters(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations() * batch);
  state.counters["time_per_item"] = benchmark::Counter(
      double(state.iterations()) * batch,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// A placeholder's life in the importer: made, read by a use before its
/// definition exists (or not at all), then set.
template <bool read>
void placeholder(benchmark::State &state) {
  Fixture f;
  for (auto _ : state) {
    varn::BackedgeBuilder placeholders(f.builder, f.loc);
    for (int i = 0; i < batch; ++i) {
      varn::Backedge edge = placeholders.get(f.i1);
      if (read) {
        Value value = edge;
        benchmark::DoNotOptimize(value);
      }
      edge.setValue(f.target);
      benchmark::DoNotOptimize(edge);
    }
  }
  setItemCounters(state);
}

template <typename CreateFn>
void bareOps(benchmark::State &state, CreateFn create) {
  Fixture f;
  SmallVector<Operation *> ops(batch);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      ops[i] = create(f);
    for (Operation *op : ops)
      op->erase();
  }
  setItemCounters(state);
}

void bareUnresolvedOp(benchmark::State &state) {
  bareOps(state, [](Fixture &f) -> Operation * {
    return ondo::UnresolvedOp::create(f.builder, f.loc, f.i1);
  });
}

void bareConstantOp(benchmark::State &state) {
  bareOps(state, [](Fixture &f) -> Operation * {
    return ondo::ConstantOp::create(f.builder, f.loc, f.i1,
                                    f.builder.getIntegerAttr(f.i1, 1));
  });
}

} // namespace

BENCHMARK(placeholder<true>)->Name("placeholderGetReadSet");
BENCHMARK(placeholder<false>)->Name("placeholderGetSet");
BENCHMARK(bareUnresolvedOp);
BENCHMARK(bareConstantOp);
BENCHMARK_MAIN();
