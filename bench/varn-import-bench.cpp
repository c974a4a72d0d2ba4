//===- varn-import-bench.cpp - Time AIGER imports against the MLIR floor --===//
//
// varn-import-bench [--repeat N] [--threads N] [--file-locations]
//                   [--floor | --export] FILE...
//
// For each file prints one line
//   FILE gates=N ops=N threads=N import_s=X verify_s=Y peak_rss_mb=Z
// with the AND gate count of the header, the operations in the imported
// module (every op below the builtin module, the hardware module and its
// terminator included), the median time of `importAIGER` and of
// `varn::verifyConcurrently` (`mlir::verify` with the hardware module's ops
// split over the threads) over N runs, each into a fresh context and module,
// and the process's peak resident set size after the file's runs
// (ru_maxrss; in floor mode less the size of the recorded shape).
//
// With --floor the same operations are made without reading the file: a
// forked child imports the file once and sends back the module's shape
// (ports, and per operation its kind, operands, flags and names); the
// process itself then builds that shape with plain op builders, one new
// FileLineColLoc per operation, no placeholders and no tables. That is what
// MLIR itself costs for the module. Operands that refer to a value made
// later are first bound to a dummy value and set afterwards, as registers'
// inputs must be in any construction.
//
// With --export each run also writes the imported module back as AIGER, in
// the variant of the file, into a string reserved at the file's size, and
// the line gains export_s=E, the median time of `exportAIGER`, and
// export_per_import=R, the ratio of the two medians.
//
// With --file-locations the import locates every operation at the file
// (`ImportAIGEROptions::Locations::File`) instead of at its entry.
//
// With --threads 1 (the default) contexts are made with threading disabled;
// with --threads N each context gets one thread pool of N threads, made once
// for the process (its threads start on first use and then stay), so that
// the import may overlap its work. Peak RSS is the maximum over the
// process's life, so it is meaningful per file only with one file per
// process.
//
//===----------------------------------------------------------------------===//

#include "DisableFree.h"
#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"
#include "varn/Dialect/ConcurrentVerifier.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Support/Timing.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/Threading.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mlir;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(SmallVector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double peakRSSMegabytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

/// The A count of an AIGER header "aag|aig M I L O A ...", or nothing.
std::optional<uint64_t> readGateCount(StringRef buffer) {
  SmallVector<StringRef, 8> fields;
  buffer.take_until([](char c) { return c == '\n'; })
      .split(fields, ' ', /*MaxSplit=*/-1, /*KeepEmpty=*/false);
  uint64_t gates;
  if (fields.size() < 6 || (fields[0] != "aag" && fields[0] != "aig") ||
      fields[5].trim().getAsInteger(10, gates))
    return std::nullopt;
  return gates;
}

/// A context without threading, or one that uses `pool`.
std::unique_ptr<MLIRContext> makeContext(llvm::ThreadPoolInterface *pool) {
  DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  auto context = std::make_unique<MLIRContext>(registry,
                                               MLIRContext::Threading::DISABLED);
  if (pool)
    context->setThreadPool(*pool);
  context->loadAllAvailableDialects();
  return context;
}

size_t countOps(ModuleOp module) {
  size_t count = 0;
  module.getBody()->walk([&](Operation *) { ++count; });
  return count;
}

/// One measured run: the module is built into a fresh context by `build`,
/// then verified and counted. The last run of the process leaves its module
/// and context to the operating system, as the drivers do.
struct RunResult {
  double buildSeconds = 0, verifySeconds = 0, exportSeconds = 0;
  size_t ops = 0;
};

/// Writes the hardware module of `module` as AIGER into a string of
/// `reserve` bytes and records the time in `result`.
LogicalResult measureExport(ModuleOp module, bool binary, size_t reserve,
                            RunResult &result) {
  std::string text;
  text.reserve(reserve);
  llvm::raw_string_ostream os(text);
  varn::aiger::ExportAIGEROptions options;
  options.binary = binary;
  auto hwModule = cast<ondo::OndoModuleOp>(module.getBody()->front());
  Clock::time_point start = Clock::now();
  if (failed(varn::aiger::exportAIGER(hwModule, os, options)))
    return failure();
  result.exportSeconds = secondsSince(start);
  return success();
}

template <typename BuildFn, typename AfterFn>
LogicalResult measureRun(BuildFn build, AfterFn after,
                         llvm::ThreadPoolInterface *pool, bool lastRun,
                         RunResult &result) {
  std::unique_ptr<MLIRContext> context = makeContext(pool);
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&*context)));
  Clock::time_point start = Clock::now();
  if (failed(build(&*context, *module)))
    return failure();
  result.buildSeconds = secondsSince(start);
  start = Clock::now();
  if (failed(varn::verifyConcurrently(*module)))
    return failure();
  result.verifySeconds = secondsSince(start);
  result.ops = countOps(*module);
  if (failed(after(*module)))
    return failure();
  if (lastRun) {
    varn::driver::releaseAtExit(module);
    varn::driver::releaseAtExit(context);
  }
  return success();
}

LogicalResult importFile(llvm::MemoryBufferRef file, MLIRContext *context,
                         ModuleOp module,
                         const varn::aiger::ImportAIGEROptions &options) {
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(file, /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  SourceMgrDiagnosticHandler handler(sourceMgr, context);
  TimingScope ts;
  return varn::aiger::importAIGER(sourceMgr, context, ts, module, &options);
}

//===----------------------------------------------------------------------===//
// The module's shape, for the floor
//===----------------------------------------------------------------------===//

/// A flat record of a hardware module. Values are numbered in order of
/// definition: the body's arguments first, then each operation's result.
enum OpKind : uint32_t { Constant, AndInverter, CompReg, Assert, Assume };
constexpr uint32_t noValue = UINT32_MAX;

class ShapeWriter {
public:
  void word(uint32_t w) { words.push_back(w); }
  void string(StringAttr attr) {
    if (!attr) {
      word(noValue);
      return;
    }
    StringRef s = attr.getValue();
    word(s.size());
    size_t at = words.size();
    words.resize(at + (s.size() + 3) / 4);
    std::memcpy(words.data() + at, s.data(), s.size());
  }
  void value(Value v) { word(v ? numbers.lookup(v) : noValue); }
  void define(Value v) { numbers.try_emplace(v, numbers.size()); }

  LogicalResult write(ondo::OndoModuleOp hwModule);
  std::vector<uint32_t> words;

private:
  llvm::DenseMap<Value, uint32_t> numbers;
};

LogicalResult ShapeWriter::write(ondo::OndoModuleOp hwModule) {
  string(hwModule.getSymNameAttr());
  SmallVector<ondo::PortInfo> ports = hwModule.getPortList();
  word(ports.size());
  for (ondo::PortInfo &port : ports) {
    word(port.isOutput());
    word(isa<rilt::ClockType>(port.type));
    string(port.name);
  }
  Block *body = hwModule.getBodyBlock();
  for (BlockArgument arg : body->getArguments())
    define(arg);
  // Number every result first: operands may refer forward.
  for (Operation &op : *body)
    for (Value result : op.getResults())
      define(result);

  word(body->getOperations().size() - 1);
  for (Operation &op : body->without_terminator()) {
    if (auto constant = dyn_cast<ondo::ConstantOp>(op)) {
      word(Constant);
      word(cast<IntegerAttr>(constant.getValue()).getValue().getZExtValue());
    } else if (auto gate = dyn_cast<mavo::aig::AndInverterOp>(op)) {
      word(AndInverter);
      word(gate.getInputs().size());
      for (auto [input, inverted] :
           llvm::zip(gate.getInputs(), gate.getInverted())) {
        value(input);
        word(inverted);
      }
    } else if (auto reg = dyn_cast<rilt::CompRegOp>(op)) {
      word(CompReg);
      value(reg.getInput());
      value(reg.getClk());
      string(reg.getNameAttr());
    } else if (isa<pesk::AssertOp, pesk::AssumeOp>(op)) {
      word(isa<pesk::AssertOp>(op) ? Assert : Assume);
      value(op.getOperand(0));
      value(op.getNumOperands() > 1 ? op.getOperand(1) : Value());
      string(op.getAttrOfType<StringAttr>("label"));
    } else {
      return op.emitError("no floor for this operation");
    }
  }
  Operation *terminator = body->getTerminator();
  word(terminator->getNumOperands());
  for (Value operand : terminator->getOperands())
    value(operand);
  return success();
}

class ShapeReader {
public:
  explicit ShapeReader(ArrayRef<uint32_t> words) : words(words) {}
  uint32_t word() { return words[pos++]; }
  /// Null for an absent string.
  std::optional<StringRef> string() {
    uint32_t size = word();
    if (size == noValue)
      return std::nullopt;
    StringRef s(reinterpret_cast<const char *>(words.data() + pos), size);
    pos += (size + 3) / 4;
    return s;
  }

private:
  ArrayRef<uint32_t> words;
  size_t pos = 0;
};

/// Imports the file in a child process and returns the module's shape.
LogicalResult readShape(llvm::MemoryBufferRef file,
                        std::vector<uint32_t> &words) {
  int fds[2];
  if (pipe(fds) != 0)
    return failure();
  pid_t pid = fork();
  if (pid < 0)
    return failure();
  if (pid == 0) {
    close(fds[0]);
    std::unique_ptr<MLIRContext> context = makeContext(nullptr);
    OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&*context)));
    ShapeWriter writer;
    if (failed(importFile(file, &*context, *module, {})) ||
        failed(writer.write(cast<ondo::OndoModuleOp>(module->getBody()->front()))))
      _exit(1);
    const char *data = reinterpret_cast<const char *>(writer.words.data());
    size_t left = writer.words.size() * 4;
    while (left) {
      ssize_t n = ::write(fds[1], data, left);
      if (n <= 0)
        _exit(1);
      data += n;
      left -= n;
    }
    _exit(0);
  }
  close(fds[1]);
  std::string bytes;
  char chunk[1 << 16];
  ssize_t n;
  while ((n = ::read(fds[0], chunk, sizeof(chunk))) > 0)
    bytes.append(chunk, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.size() % 4)
    return failure();
  words.resize(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return success();
}

/// Builds the recorded module into `module` with one new location per
/// operation. Kept out of line so that profilers can single it out.
LLVM_ATTRIBUTE_NOINLINE void buildFloor(ArrayRef<uint32_t> words,
                                        StringRef filename,
                                        MLIRContext *context, ModuleOp module) {
  ShapeReader in(words);
  OpBuilder builder(context);
  builder.setInsertionPointToStart(module.getBody());
  Type i1 = builder.getI1Type();
  StringAttr file = builder.getStringAttr(filename);
  unsigned nextLoc = 0;
  auto newLoc = [&]() {
    unsigned k = nextLoc++;
    return FileLineColLoc::get(file, k / 64 + 1, k % 64 + 1);
  };

  StringAttr name = builder.getStringAttr(*in.string());
  SmallVector<ondo::PortInfo> ports(in.word());
  for (auto [index, port] : llvm::enumerate(ports)) {
    port.dir = in.word() ? ondo::PortDirection::Output
                         : ondo::PortDirection::Input;
    port.type = in.word() ? Type(rilt::ClockType::get(context)) : i1;
    port.name = builder.getStringAttr(*in.string());
    port.argNum = index;
  }
  auto hwModule = ondo::OndoModuleOp::create(builder, builder.getUnknownLoc(),
                                             name, ports);
  Block *body = hwModule.getBodyBlock();
  builder.setInsertionPointToStart(body);

  SmallVector<Value> values(body->getArguments());
  Block dummyBlock;
  Value dummy = dummyBlock.addArgument(i1, builder.getUnknownLoc());
  struct Fixup {
    Operation *op;
    unsigned operand;
    uint32_t value;
  };
  SmallVector<Fixup> fixups;
  auto operand = [&](uint32_t number) -> Value {
    if (number == noValue)
      return {};
    return number < values.size() ? values[number] : dummy;
  };
  auto noteForward = [&](Operation *op, unsigned index, uint32_t number) {
    if (number != noValue && number >= values.size())
      fixups.push_back({op, index, number});
  };
  // The few distinct inversion-flag lists are made once, as a careful
  // client of MLIR would.
  llvm::DenseMap<unsigned, DenseBoolArrayAttr> flagCache;
  auto flags = [&](ArrayRef<bool> inverted) {
    if (inverted.size() > 2)
      return builder.getDenseBoolArrayAttr(inverted);
    unsigned key = inverted.size();
    for (bool bit : inverted)
      key = key << 1 | bit;
    DenseBoolArrayAttr &attr = flagCache[key];
    if (!attr)
      attr = builder.getDenseBoolArrayAttr(inverted);
    return attr;
  };
  auto label = [&](std::optional<StringRef> s) {
    return s ? builder.getStringAttr(*s) : StringAttr();
  };

  uint32_t numOps = in.word();
  values.reserve(values.size() + numOps);
  for (uint32_t i = 0; i < numOps; ++i) {
    uint32_t kind = in.word();
    switch (kind) {
    case Constant: {
      uint32_t bit = in.word();
      values.push_back(ondo::ConstantOp::create(
          builder, newLoc(), i1, builder.getIntegerAttr(i1, bit)));
      break;
    }
    case AndInverter: {
      uint32_t n = in.word();
      SmallVector<uint32_t, 2> numbers;
      SmallVector<Value, 2> inputs;
      SmallVector<bool, 2> inverted;
      for (uint32_t k = 0; k < n; ++k) {
        numbers.push_back(in.word());
        inputs.push_back(operand(numbers.back()));
        inverted.push_back(in.word());
      }
      auto gate = mavo::aig::AndInverterOp::create(builder, newLoc(), i1,
                                                   inputs, flags(inverted));
      for (auto [k, number] : llvm::enumerate(numbers))
        noteForward(gate, k, number);
      values.push_back(gate);
      break;
    }
    case CompReg: {
      uint32_t input = in.word(), clock = in.word();
      auto reg = rilt::CompRegOp::create(builder, newLoc(), operand(input),
                                         operand(clock));
      if (std::optional<StringRef> regName = in.string())
        reg.setNameAttr(builder.getStringAttr(*regName));
      noteForward(reg, 0, input);
      values.push_back(reg);
      break;
    }
    default: {
      uint32_t property = in.word(), enable = in.word();
      StringAttr propertyLabel = label(in.string());
      Location loc = newLoc();
      Operation *op =
          kind == Assert
              ? pesk::AssertOp::create(builder, loc, operand(property),
                                       operand(enable), propertyLabel)
                    .getOperation()
              : pesk::AssumeOp::create(builder, loc, operand(property),
                                       operand(enable), propertyLabel)
                    .getOperation();
      noteForward(op, 0, property);
      break;
    }
    }
  }
  for (Fixup &fixup : fixups)
    fixup.op->setOperand(fixup.operand, values[fixup.value]);
  SmallVector<Value> outputs;
  for (uint32_t n = in.word(); n; --n)
    outputs.push_back(operand(in.word()));
  body->getTerminator()->setOperands(outputs);
}

} // namespace

constexpr const char *usage =
    "usage: varn-import-bench [--repeat N] [--threads N] [--file-locations] "
    "[--floor | --export] FILE...\n";

int main(int argc, char **argv) {
  unsigned repeat = 1, threads = 1;
  bool floor = false, exportToo = false;
  varn::aiger::ImportAIGEROptions options;
  SmallVector<StringRef> files;
  for (int i = 1; i < argc; ++i) {
    StringRef arg = argv[i];
    if (arg == "--floor") {
      floor = true;
    } else if (arg == "--export") {
      exportToo = true;
    } else if (arg == "--file-locations") {
      options.locations = varn::aiger::ImportAIGEROptions::Locations::File;
    } else if (arg == "--repeat" && i + 1 < argc) {
      if (StringRef(argv[++i]).getAsInteger(10, repeat) || repeat == 0) {
        llvm::errs() << "varn-import-bench: --repeat needs a positive number\n";
        return 1;
      }
    } else if (arg == "--threads" && i + 1 < argc) {
      if (StringRef(argv[++i]).getAsInteger(10, threads) || threads == 0) {
        llvm::errs() << "varn-import-bench: --threads needs a positive number\n";
        return 1;
      }
    } else if (arg.starts_with("-")) {
      llvm::errs() << usage;
      return 1;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || (floor && exportToo)) {
    llvm::errs() << usage;
    return 1;
  }
  std::optional<llvm::DefaultThreadPool> pool;
  if (threads > 1)
    pool.emplace(llvm::hardware_concurrency(threads));
  llvm::ThreadPoolInterface *contextPool = pool ? &*pool : nullptr;

  for (auto [fileIndex, path] : llvm::enumerate(files)) {
    auto fileOrErr = llvm::MemoryBuffer::getFile(path, /*IsText=*/false,
                                                 /*RequiresNullTerminator=*/false);
    if (!fileOrErr) {
      llvm::errs() << path << ": " << fileOrErr.getError().message() << "\n";
      return 1;
    }
    llvm::MemoryBufferRef file = (*fileOrErr)->getMemBufferRef();
    std::optional<uint64_t> gates = readGateCount(file.getBuffer());
    if (!gates) {
      llvm::errs() << path << ": no AIGER header on the first line\n";
      return 1;
    }

    std::vector<uint32_t> shape;
    if (floor && failed(readShape(file, shape))) {
      llvm::errs() << path << ": the import that records the floor failed\n";
      return 1;
    }

    // The recorded shape is resident during the floor's runs but is no part
    // of what MLIR costs; the import's file buffer, by contrast, is read in
    // place and counts.
    double shapeMegabytes = shape.size() * sizeof(uint32_t) / (1024.0 * 1024);
    SmallVector<double> buildTimes, verifyTimes, exportTimes;
    bool binary = file.getBuffer().starts_with("aig");
    size_t ops = 0;
    for (unsigned run = 0; run < repeat; ++run) {
      RunResult result;
      LogicalResult ok = measureRun(
          [&](MLIRContext *context, ModuleOp module) -> LogicalResult {
            if (!floor)
              return importFile(file, context, module, options);
            buildFloor(shape, file.getBufferIdentifier(), context, module);
            return success();
          },
          [&](ModuleOp module) -> LogicalResult {
            if (!exportToo)
              return success();
            return measureExport(module, binary, file.getBufferSize(), result);
          },
          contextPool, fileIndex + 1 == files.size() && run + 1 == repeat,
          result);
      if (failed(ok)) {
        llvm::errs() << path << ": "
                     << (floor       ? "floor module"
                         : exportToo ? "import or export"
                                     : "import")
                     << " failed\n";
        return 1;
      }
      buildTimes.push_back(result.buildSeconds);
      verifyTimes.push_back(result.verifySeconds);
      exportTimes.push_back(result.exportSeconds);
      ops = result.ops;
    }
    std::printf("%s gates=%llu ops=%zu threads=%u import_s=%.6f verify_s=%.6f "
                "peak_rss_mb=%.1f",
                path.str().c_str(), (unsigned long long)*gates, ops, threads,
                median(buildTimes), median(verifyTimes),
                peakRSSMegabytes() - shapeMegabytes);
    if (exportToo)
      std::printf(" export_s=%.6f export_per_import=%.3f",
                  median(exportTimes),
                  median(exportTimes) / median(buildTimes));
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
