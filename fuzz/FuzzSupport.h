//===- FuzzSupport.h - Steps the fuzz targets share -------------*- C++ -*-===//
//
// What the fuzz targets share: the import budget, the import options of the
// round trip and the export, a diagnostic recorder, import, export and print
// steps that abort with a message when an import or export breaks its
// contract, and an evaluator that compares what two modules compute.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_FUZZ_FUZZSUPPORT_H
#define VARN_FUZZ_FUZZSUPPORT_H

#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Support/Timing.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace varn {
namespace fuzz {

/// Bounds what a header of a few bytes can make one import build (binary
/// inputs take no bytes), so that no input takes long.
constexpr uint64_t importBudget = 1u << 16;

[[noreturn]] inline void fail(const char *what, llvm::StringRef detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  if (!detail.empty())
    std::fprintf(stderr, "%.*s\n", int(detail.size()), detail.data());
  std::abort();
}

/// The import that keeps everything the format can carry, under the budget,
/// except the header's form: files that say the same with a short and with a
/// long header must import to the same IR.
inline aiger::ImportAIGEROptions keepEverything() {
  aiger::ImportAIGEROptions options =
      aiger::ImportAIGEROptions::keepEverything();
  options.keepHeader = false;
  options.maxObjects = importBudget;
  return options;
}

/// Swallows every diagnostic and keeps the first error's message.
class ErrorRecorder {
public:
  explicit ErrorRecorder(mlir::MLIRContext &context)
      : handler(&context, [this](mlir::Diagnostic &diag) {
          if (diag.getSeverity() == mlir::DiagnosticSeverity::Error &&
              firstError.empty())
            firstError = diag.str().empty() ? "(empty message)" : diag.str();
          return mlir::success();
        }) {}

  bool sawError() const { return !firstError.empty(); }
  void clear() { firstError.clear(); }

  std::string firstError;

private:
  mlir::ScopedDiagnosticHandler handler;
};

/// Imports `text` into a new top-level module; null when the import fails,
/// which it may only do with an error. A module it returns has verified and
/// holds one hardware module.
inline mlir::OwningOpRef<mlir::ModuleOp>
importText(mlir::MLIRContext &context, ErrorRecorder &errors,
           llvm::StringRef text, const aiger::ImportAIGEROptions &options) {
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(text, "fuzz.aig",
                                       /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  mlir::OwningOpRef<mlir::ModuleOp> module(
      mlir::ModuleOp::create(mlir::UnknownLoc::get(&context)));
  mlir::TimingScope ts;
  errors.clear();
  if (failed(aiger::importAIGER(sourceMgr, &context, ts, *module, &options))) {
    if (!errors.sawError())
      fail("an import failed without an error");
    return {};
  }
  if (errors.sawError())
    fail("an import succeeded with an error", errors.firstError);
  if (failed(mlir::verify(*module)))
    fail("an imported module does not verify");
  return module;
}

inline ondo::OndoModuleOp getHardwareModule(mlir::ModuleOp module) {
  return mlir::cast<ondo::OndoModuleOp>(module.getBody()->front());
}

/// Exports `module`; none when the export fails, which it may only do with
/// an error and without writing anything.
inline std::optional<std::string>
exportModule(ondo::OndoModuleOp module, ErrorRecorder &errors,
             const aiger::ExportAIGEROptions &options) {
  std::string bytes;
  llvm::raw_string_ostream os(bytes);
  errors.clear();
  if (failed(aiger::exportAIGER(module, os, options))) {
    if (!errors.sawError())
      fail("an export failed without an error");
    if (!bytes.empty())
      fail("a failed export wrote to its stream");
    return std::nullopt;
  }
  if (errors.sawError())
    fail("an export succeeded with an error", errors.firstError);
  return bytes;
}

/// The i1 values of a module that exports, for one assignment of its i1
/// inputs and its registers' states.
class Evaluator {
public:
  Evaluator(ondo::OndoModuleOp module, uint64_t assignment) {
    unsigned bit = 0;
    for (mlir::BlockArgument arg : module.getBodyBlock()->getArguments())
      if (arg.getType().isInteger(1))
        known[arg] = assignment >> (bit++ % 64) & 1;
    module.walk([&](rilt::CompRegOp reg) {
      known[reg] = assignment >> (bit++ % 64) & 1;
    });
  }

  /// Without recursion: an imported module may hold long chains of gates.
  bool operator()(mlir::Value value) {
    llvm::SmallVector<mlir::Value> stack{value};
    while (!stack.empty()) {
      mlir::Value top = stack.back();
      if (known.count(top)) {
        stack.pop_back();
        continue;
      }
      if (auto constant = top.getDefiningOp<ondo::ConstantOp>()) {
        known[top] = !mlir::cast<mlir::IntegerAttr>(constant.getValue())
                          .getValue()
                          .isZero();
        continue;
      }
      // The export rejects every other op, and the import and the export
      // every cycle.
      auto gate = top.getDefiningOp<mavo::aig::AndInverterOp>();
      size_t numPending = stack.size();
      for (mlir::Value input : gate.getInputs())
        if (!known.count(input))
          stack.push_back(input);
      if (stack.size() != numPending)
        continue;
      bool result = true;
      for (auto [input, inverted] :
           llvm::zip(gate.getInputs(), gate.getInverted()))
        result &= known[input] != inverted;
      known[top] = result;
    }
    return known[value];
  }

private:
  llvm::DenseMap<mlir::Value, bool> known;
};

/// What a module that exports computes, in the order the export writes it:
/// outputs, registers' next states and initial values, then each property's
/// values (an enabled assertion or assumption holds where it is not enabled).
inline std::vector<int> getBehaviour(ondo::OndoModuleOp module,
                                     uint64_t assignment) {
  Evaluator evaluate(module, assignment);
  std::vector<int> behaviour;
  for (mlir::Value output :
       module.getBodyBlock()->getTerminator()->getOperands())
    behaviour.push_back(evaluate(output));
  bool anyInitialValue = false;
  module.walk([&](rilt::CompRegOp reg) {
    anyInitialValue |= reg.getInitialAttr() || reg.getInitialValue();
  });
  // A reset function has the value of its operand; a register marked
  // uninitialised may start at either value (-1); one with neither an
  // initial value nor the mark starts at 0, unless another register has an
  // initial value, which makes it uninitialised.
  module.walk([&](rilt::CompRegOp reg) {
    behaviour.push_back(evaluate(reg.getInput()));
    if (mlir::Value value = reg.getInitialValue()) {
      behaviour.push_back(evaluate(value));
      return;
    }
    mlir::BoolAttr initial = reg.getInitialAttr();
    bool uninitialized = reg.getUninitialized() || anyInitialValue;
    behaviour.push_back(initial ? initial.getValue() : -int(uninitialized));
  });
  auto holds = [&](mlir::Value property, mlir::Value enable) {
    return (enable && !evaluate(enable)) || evaluate(property);
  };
  // Sections as the file holds them: kind, then index within the kind.
  std::vector<int> sections[4];
  module.walk([&](mlir::Operation *op) {
    if (auto assertOp = mlir::dyn_cast<pesk::AssertOp>(op))
      sections[0].push_back(
          holds(assertOp.getProperty(), assertOp.getEnable()));
    else if (auto assume = mlir::dyn_cast<pesk::AssumeOp>(op))
      sections[1].push_back(holds(assume.getProperty(), assume.getEnable()));
    else if (auto justice = mlir::dyn_cast<pesk::JusticeOp>(op)) {
      sections[2].push_back(-2 - int(justice.getConditions().size()));
      for (mlir::Value condition : justice.getConditions())
        sections[2].push_back(evaluate(condition));
    } else if (auto fairness = mlir::dyn_cast<pesk::FairnessOp>(op))
      sections[3].push_back(evaluate(fairness.getCondition()));
  });
  for (const std::vector<int> &section : sections) {
    behaviour.push_back(-10 - int(section.size()));
    llvm::append_range(behaviour, section);
  }
  return behaviour;
}

/// Aborts unless `actual`, imported from an export of `expected`, computes
/// what `expected` does for `numAssignments` (at most 256) assignments of the
/// inputs and registers: all of them for up to log2(numAssignments) of those.
inline void checkSameBehaviour(ondo::OndoModuleOp expected,
                               ondo::OndoModuleOp actual,
                               unsigned numAssignments) {
  for (uint64_t i = 0; i < numAssignments; ++i) {
    uint64_t assignment = i | (i * 0x9e3779b97f4a7c15ull) << 8;
    if (getBehaviour(expected, assignment) != getBehaviour(actual, assignment))
      fail("a module imported from its export computes something else");
  }
}

/// The module's text without locations.
inline std::string print(mlir::Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os);
  return text;
}

} // namespace fuzz
} // namespace varn

#endif // VARN_FUZZ_FUZZSUPPORT_H
