//===- varn-soak.cpp - Imports and exports on many threads, for minutes ---===//
//
// A soak test, run by hand (best under the sanitizers), not by the test
// suite:
//
//   varn-soak [--soak-threads=N] [--soak-seconds=S] FILE...
//
// First imports every file on its own, with the default options and with
// everything kept, into a context of its own, and notes what each run gives:
// the printed IR with its locations, or the diagnostics; the binary and the
// ASCII export; and the IR the binary export imports to. Then N threads (8 by
// default) repeat these runs, file after file, into one shared context that
// nothing has used before, for S seconds (180 by default), and compare each
// result with the note. Prints what ran and every difference; exits with 1
// when there was one.
//
//===----------------------------------------------------------------------===//

#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Support/xxhash.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace mlir;

static llvm::cl::list<std::string>
    files(llvm::cl::Positional, llvm::cl::desc("<files>"), llvm::cl::OneOrMore);
static llvm::cl::opt<unsigned>
    numThreads("soak-threads", llvm::cl::desc("Threads"), llvm::cl::init(8));
static llvm::cl::opt<unsigned> seconds("soak-seconds",
                                       llvm::cl::desc("Duration in seconds"),
                                       llvm::cl::init(180));

namespace {

/// What one run gives, as hashes of its texts.
struct Outcome {
  bool imported = false;
  /// The printed IR with locations, or the diagnostics.
  uint64_t result = 0;
  uint64_t binary = 0, ascii = 0;
  /// The IR the binary export imports to.
  uint64_t reimported = 0;

  bool operator==(const Outcome &other) const {
    return imported == other.imported && result == other.result &&
           binary == other.binary && ascii == other.ascii &&
           reimported == other.reimported;
  }
};

/// The diagnostics of the runs on this thread, as the context's handler
/// receives them.
thread_local std::string *diagnostics = nullptr;

uint64_t hash(llvm::StringRef text) { return llvm::xxh3_64bits(text); }

/// Imports `text` under `name` into a new module; null on failure.
OwningOpRef<ModuleOp> import(MLIRContext &context, llvm::StringRef text,
                             llvm::StringRef name,
                             const varn::aiger::ImportAIGEROptions &options) {
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(text, name,
                                       /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  TimingScope ts;
  if (failed(varn::aiger::importAIGER(sourceMgr, &context, ts, *module,
                                      &options)) ||
      failed(verify(*module)))
    return {};
  return module;
}

std::string print(ModuleOp module) {
  std::string text;
  llvm::raw_string_ostream os(text);
  module->print(os, OpPrintingFlags().enableDebugInfo());
  return text;
}

Outcome run(MLIRContext &context, llvm::StringRef text, llvm::StringRef name,
            const varn::aiger::ImportAIGEROptions &options) {
  std::string messages;
  diagnostics = &messages;
  Outcome outcome;
  OwningOpRef<ModuleOp> module = import(context, text, name, options);
  outcome.imported = bool(module);
  if (!module) {
    outcome.result = hash(messages);
    diagnostics = nullptr;
    return outcome;
  }
  outcome.result = hash(print(*module));
  auto hwModule = cast<ondo::OndoModuleOp>(module->getBody()->front());
  std::string binary, ascii;
  llvm::raw_string_ostream binaryStream(binary), asciiStream(ascii);
  varn::aiger::ExportAIGEROptions asciiOptions;
  asciiOptions.binary = false;
  if (succeeded(varn::aiger::exportAIGER(hwModule, binaryStream)))
    outcome.binary = hash(binary);
  if (succeeded(varn::aiger::exportAIGER(hwModule, asciiStream, asciiOptions)))
    outcome.ascii = hash(ascii);
  if (OwningOpRef<ModuleOp> again = import(context, binary, "export", options))
    outcome.reimported = hash(print(*again));
  outcome.result ^= hash(messages);
  diagnostics = nullptr;
  return outcome;
}

/// Collects each diagnostic, with its location, for the thread it comes
/// from.
void collectDiagnostics(MLIRContext &context) {
  context.getDiagEngine().registerHandler([](Diagnostic &diag) {
    if (diagnostics) {
      llvm::raw_string_ostream os(*diagnostics);
      diag.getLocation().print(os);
      os << ": " << diag << '\n';
    }
    return success();
  });
}

} // namespace

int main(int argc, char **argv) {
  llvm::InitLLVM init(argc, argv);
  llvm::cl::ParseCommandLineOptions(argc, argv, "AIGER import/export soak\n");

  std::vector<std::unique_ptr<llvm::MemoryBuffer>> buffers;
  for (const std::string &file : files) {
    auto buffer = llvm::MemoryBuffer::getFile(file, /*IsText=*/false,
                                              /*RequiresNullTerminator=*/false);
    if (!buffer) {
      llvm::errs() << "varn-soak: cannot read " << file << "\n";
      return 2;
    }
    buffers.push_back(std::move(*buffer));
  }
  varn::aiger::ImportAIGEROptions optionSets[2];
  optionSets[1].keepInitialValues = true;
  optionSets[1].buildLiveness = true;
  optionSets[1].keepComment = true;

  // The notes, on a context of their own without threads.
  std::vector<Outcome> expected;
  unsigned numImported = 0;
  {
    MLIRContext context(MLIRContext::Threading::DISABLED);
    collectDiagnostics(context);
    for (const auto &buffer : buffers)
      for (const auto &options : optionSets) {
        expected.push_back(run(context, buffer->getBuffer(),
                               buffer->getBufferIdentifier(), options));
        numImported += expected.back().imported;
      }
  }
  llvm::outs() << "varn-soak: " << buffers.size() << " files, "
               << expected.size() << " runs of which " << numImported
               << " import; " << numThreads << " threads for " << seconds
               << " s\n";
  llvm::outs().flush();

  // A small pool for the context's own tasks, beside the threads here.
  llvm::DefaultThreadPool pool(llvm::hardware_concurrency(2));
  MLIRContext shared(MLIRContext::Threading::DISABLED);
  shared.setThreadPool(pool);
  collectDiagnostics(shared);

  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::atomic<uint64_t> numRuns{0}, numDifferences{0};
  std::mutex outputMutex;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < numThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts at another run and goes through all of them.
      for (size_t i = t * expected.size() / numThreads;
           std::chrono::steady_clock::now() < deadline; ++i) {
        size_t index = i % expected.size();
        const auto &buffer = buffers[index / 2];
        Outcome outcome =
            run(shared, buffer->getBuffer(), buffer->getBufferIdentifier(),
                optionSets[index % 2]);
        ++numRuns;
        if (outcome == expected[index])
          continue;
        ++numDifferences;
        std::lock_guard<std::mutex> lock(outputMutex);
        llvm::outs() << "varn-soak: thread " << t << ": "
                     << buffer->getBufferIdentifier() << " with options set "
                     << index % 2 << " differs from its single run\n";
      }
    });
  for (std::thread &thread : threads)
    thread.join();

  llvm::outs() << "varn-soak: " << numRuns << " runs (each an import, and "
               << "for files that import two exports and a second import), "
               << numDifferences << " differences\n";
  return numDifferences ? 1 : 0;
}
