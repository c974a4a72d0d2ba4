//===- varn-opt.cpp - Parse, verify and print hardware IR -----------------===//
//
// The opt driver: MLIR's opt main on a stream, with an output that a failed
// run leaves untouched. A whole IR input takes a path of the driver's own
// that does what the opt main does and then leaves the module and its
// context to the operating system. An AIGER input is imported, and an AIGER
// output exported, in the same process: the pass pipeline runs on the
// imported module itself.
//
//===----------------------------------------------------------------------===//

#include "DisableFree.h"
#include "DriverSupport.h"
#include "FileLocations.h"
#include "InputLoader.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "PassVerifier.h"
#include "ProgressMeter.h"
#include "aiger/DiagnosticHandler.h"
#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"
#include "varn/Analysis/Passes.h"
#include "varn/Dialect/BytecodeReaderGuard.h"
#include "varn/Dialect/ConcurrentVerifier.h"
#include "varn/Dialect/MavoPasses.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/Debug/CLOptionsSetup.h"
#include "mlir/Debug/Counter.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Support/Timing.h"
#include "mlir/Support/ToolUtilities.h"
#include "mlir/Tools/ParseUtilities.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Pass/PassRegistry.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/SourceMgr.h"

#include <cstdio>

using namespace mlir;
using namespace llvm;

static constexpr const char *toolName = "varn-opt";

/// MLIR's opt driver verifies the module after parsing it and after each
/// pass. When both are on, the module it prints has just been verified, so
/// the printer is told not to verify it again, unless the command line says
/// otherwise.
static void assumeVerifiedWhenVerified(const MlirOptMainConfig &config) {
  if (!config.shouldVerifyOnParsing() || !config.shouldVerifyPasses())
    return;
  auto &options = cl::getRegisteredOptions();
  auto it = options.find("mlir-print-assume-verified");
  if (it == options.end())
    return;
  auto *assumeVerified = dynamic_cast<cl::opt<bool> *>(it->second);
  if (assumeVerified && assumeVerified->getNumOccurrences() == 0)
    *assumeVerified = true;
}

using varn::driver::FileContent;

/// Runs the pass pipeline of `config` on `op`, as MLIR's opt driver does;
/// `verifyOnThreads` verifies after each pass on threads
/// (`runVerifyingOnThreads`, which sets `verifiedWhole`), for a module that
/// holds one large circuit.
static LogicalResult runPassPipeline(Operation *op,
                                     const MlirOptMainConfig &config,
                                     TimingScope &timing,
                                     bool verifyOnThreads = false,
                                     bool *verifiedWhole = nullptr) {
  PassManager pm(op->getName(), OpPassManager::Nesting::Implicit);
  pm.enableVerifier(config.shouldVerifyPasses());
  if (failed(applyPassManagerCLOptions(pm)))
    return failure();
  pm.enableTiming(timing);
  if (failed(config.setupPassPipeline(pm)))
    return failure();
  if (verifyOnThreads && config.shouldVerifyPasses())
    return varn::driver::runVerifyingOnThreads(pm, op, verifiedWhole);
  return pm.run(op);
}

/// Imports or parses the input held by `sourceMgr`, runs the pass pipeline
/// on it and writes the result as `output`, AIGER as the export's options
/// say. `fileLocationsFirst` imports with one location for the file, and
/// again with a location per entry if an error then names no line
/// (`runWithFileLocations`).
static LogicalResult runPipeline(SourceMgr &sourceMgr, MLIRContext &context,
                                 StringRef inputName, bool aigerInput,
                                 FileContent output, bool fileLocationsFirst,
                                 const MlirOptMainConfig &config,
                                 varn::driver::ProgressMeter &progress,
                                 raw_ostream &os) {
  DefaultTimingManager tm;
  applyDefaultTimingManagerCLOptions(tm);
  TimingScope timing = tm.getRootScope();

  varn::aiger::ImportAIGEROptions options =
      varn::aiger::getImportAIGERCLOptions();
  options.progress = progress.callback();
  // What an AIGER-to-AIGER run's output left out, and whether the import
  // kept a comment, for the warning that names it.
  std::optional<std::pair<varn::aiger::ExportedParts, bool>> leftOut;
  auto attempt = [&](varn::aiger::ImportAIGEROptions::Locations locations) {
    options.locations = locations;
    // The passes take an imported module as the import built it: the module
    // is verified after them, and before it is written only when no pass
    // verified it whole (its one hardware module with all it holds).
    bool verifyAfterPasses = aigerInput && config.shouldVerifyPasses();
    TimingScope loadTiming =
        timing.nest(aigerInput ? "import AIGER file" : "Parser");
    OwningOpRef<ModuleOp> module = varn::driver::loadCircuit(
        sourceMgr, &context, options, inputName, !verifyAfterPasses);
    if (!module)
      return failure();
    loadTiming.stop();
    // Whether the import kept a comment; it puts the hardware module first.
    Block *top = module->getBody();
    auto imported = aigerInput && !top->empty()
                        ? dyn_cast<ondo::OndoModuleOp>(top->front())
                        : ondo::OndoModuleOp();
    bool importedComment = imported && imported.getCommentAttr();

    bool verifiedWhole = false;
    if (failed(runPassPipeline(*module, config, timing,
                               /*verifyOnThreads=*/aigerInput, &verifiedWhole)))
      return failure();
    if (verifyAfterPasses && !verifiedWhole) {
      TimingScope verifierTiming = timing.nest("Verifier");
      if (failed(varn::verifyConcurrently(*module)))
        return failure();
    }

    TimingScope outputTiming = timing.nest("Output");
    LogicalResult written = success();
    if (output == FileContent::IR) {
      if (config.shouldEmitBytecode())
        written = varn::driver::writeBytecode(*module, os);
      else
        module->print(os);
    } else {
      varn::aiger::ExportAIGEROptions exportOptions =
          varn::aiger::getExportAIGERCLOptions();
      exportOptions.progress = progress.callback();
      varn::aiger::ExportedParts parts;
      written = varn::aiger::exportAIGER(
          *module, varn::aiger::getExportAIGERCLModuleName(), os,
          exportOptions, &parts);
      if (succeeded(written) && aigerInput)
        leftOut = {parts, importedComment};
    }
    if (succeeded(written))
      varn::driver::releaseAtExit(module);
    return written;
  };
  LogicalResult result =
      fileLocationsFirst ? varn::driver::runWithFileLocations(context, attempt)
                         : attempt(options.locations);
  // After the run's own diagnostics, which `runWithFileLocations` reports
  // at its end.
  if (succeeded(result) && leftOut) {
    progress.erase();
    varn::driver::warnLeftOut(toolName, leftOut->first, leftOut->second);
  }
  return result;
}

/// Runs the pipeline on an AIGER input, or with an AIGER output, with the
/// diagnostics `config` asks for.
static LogicalResult
runWithAIGER(std::unique_ptr<MemoryBuffer> input, StringRef inputName,
             bool aigerInput, FileContent output, bool fileLocationsFirst,
             DialectRegistry &registry, const MlirOptMainConfig &config,
             varn::driver::ProgressMeter &progress, raw_ostream &os) {
  MLIRContext context(registry);
  context.allowUnregisteredDialects(config.shouldAllowUnregisteredDialects());
  SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(std::move(input), SMLoc());
  if (!config.shouldVerifyDiagnostics()) {
    varn::aiger::WindowedDiagnosticHandler handler(sourceMgr, &context);
    // The progress line goes before a diagnostic is printed.
    ScopedDiagnosticHandler eraseProgress(&context, [&](Diagnostic &) {
      progress.erase();
      return failure();
    });
    LogicalResult result =
        runPipeline(sourceMgr, context, inputName, aigerInput, output,
                    fileLocationsFirst, config, progress, os);
    progress.erase();
    return result;
  }
  // Whether the run fails does not count, only whether its diagnostics are
  // the expected ones.
  context.printOpOnDiagnostic(false);
  SourceMgrDiagnosticVerifierHandler handler(sourceMgr, &context,
                                             config.verifyDiagnosticsLevel());
  (void)runPipeline(sourceMgr, context, inputName, aigerInput, output,
                    /*fileLocationsFirst=*/false, config, progress, os);
  return handler.verify();
}

/// Whether MLIR's opt main would do no more with this run on `input` than
/// `runIR`: the input is taken whole, and no option asks for what only the
/// opt main does (expected diagnostics, IRDL dialects, round trips,
/// reproducers, remarks, filtered diagnostics, debug counters, which report
/// once more as its context goes). It also reports the `expected-*`
/// comments of the input that no diagnostic matched, whatever the options,
/// so an input that may hold one is left to it.
static bool isPlainIRRun(const MlirOptMainConfig &config,
                         const MemoryBuffer &input) {
  return config.inputSplitMarker().empty() &&
         !config.shouldVerifyDiagnostics() && config.getIrdlFile().empty() &&
         !config.shouldVerifyRoundtrip() && !config.shouldRunReproducer() &&
         config.getReproducerFilename().empty() &&
         !config.shouldEmitRemarks() &&
         config.getDiagnosticVerbosityLevel() ==
             VerbosityLevel::ErrorsWarningsAndRemarks &&
         config.shouldShowNotes() && !tracing::DebugCounter::isActivated() &&
         !input.getBuffer().contains("expected-");
}

/// Parses the IR held by `sourceMgr`, runs the pass pipeline on it and
/// writes it, each step as MLIR's opt main takes it; the top-level op is
/// then left to the operating system.
static LogicalResult parseRunAndWriteIR(
    const std::shared_ptr<SourceMgr> &sourceMgr, MLIRContext &context,
    const MlirOptMainConfig &config, raw_ostream &os) {
  DefaultTimingManager tm;
  applyDefaultTimingManagerCLOptions(tm);
  TimingScope timing = tm.getRootScope();

  // Parsing on one thread spares the uniquing its locks.
  bool threading = context.isMultithreadingEnabled();
  context.disableMultithreading();
  // Resources of dialects that are not loaded are written out as they came.
  // The parser does not verify: the module is verified below, on threads.
  FallbackAsmResourceMap fallbackResources;
  ParserConfig parserConfig(&context, /*verifyAfterParse=*/false,
                            &fallbackResources);
  const MemoryBuffer &input =
      *sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  TimingScope parserTiming = timing.nest("Parser");
  OwningOpRef<Operation *> op;
  {
    varn::driver::InputKindNote note(&context, input.getBufferIdentifier());
    op = varn::readGuarded(parserConfig, input, [&] {
      return parseSourceFileForTool(sourceMgr, parserConfig,
                                    !config.shouldUseExplicitModule());
    });
  }
  parserTiming.stop();
  if (!op)
    return failure();
  context.enableMultithreading(threading);
  if (config.shouldVerifyOnParsing()) {
    TimingScope verifierTiming = timing.nest("Verifier");
    if (failed(varn::verifyConcurrently(op.get())))
      return failure();
  }

  if (failed(runPassPipeline(op.get(), config, timing)))
    return failure();

  TimingScope outputTiming = timing.nest("Output");
  LogicalResult written = success();
  if (config.shouldEmitBytecode()) {
    // A version, and resources (of dialects that are not loaded, or elided),
    // are left to MLIR's writer.
    std::optional<int64_t> version = config.bytecodeVersionToEmit();
    if (!version && !config.shouldElideResourceDataFromBytecode() &&
        fallbackResources.getPrinters().empty()) {
      written = varn::driver::writeBytecode(op.get(), os);
    } else {
      BytecodeWriterConfig writerConfig(fallbackResources);
      if (version)
        writerConfig.setDesiredBytecodeVersion(*version);
      if (config.shouldElideResourceDataFromBytecode())
        writerConfig.setElideResourceDataFlag();
      written = varn::driver::writeBytecode(op.get(), os, &writerConfig);
    }
  } else if (config.bytecodeVersionToEmit()) {
    written = emitError(UnknownLoc::get(&context))
              << "bytecode version while not emitting bytecode";
  } else {
    AsmState asmState(op.get(), OpPrintingFlags(), /*locationMap=*/nullptr,
                      &fallbackResources);
    op.get()->print(os, asmState);
    os << '\n';
  }
  varn::driver::releaseAtExit(op);
  return written;
}

/// Runs a whole IR input with IR output as MLIR's opt main does, in a
/// context that is then left to the operating system, as the process ends
/// after it. Only for a run that `isPlainIRRun` accepts.
static LogicalResult runIR(std::unique_ptr<MemoryBuffer> input,
                           DialectRegistry &registry,
                           const MlirOptMainConfig &config, raw_ostream &os) {
  auto context = std::make_unique<MLIRContext>(registry);
  context->allowUnregisteredDialects(config.shouldAllowUnregisteredDialects());
  auto sourceMgr = std::make_shared<SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(input), SMLoc());
  LogicalResult result = success();
  {
    tracing::InstallDebugHandler debugHandler(*context,
                                              config.getDebugConfig());
    SourceMgrDiagnosticHandler handler(*sourceMgr, context.get());
    result = parseRunAndWriteIR(sourceMgr, *context, config, os);
  }
  varn::driver::releaseAtExit(context);
  return result;
}

/// MLIR's opt main reads bytecode unguarded, so each bytecode chunk of
/// `input` (split as `config` says) is read guarded first, in a context of
/// its own; one that does not read ends the run with its error.
static LogicalResult readBytecodeChunks(const MemoryBuffer &input,
                                        DialectRegistry &registry,
                                        const MlirOptMainConfig &config) {
  // No chunk is bytecode where its magic number is nowhere.
  if (!input.getBuffer().contains("ML\xefR"))
    return success();
  auto readChunk = [&](std::unique_ptr<MemoryBuffer> chunk, raw_ostream &) {
    if (!isBytecode(*chunk))
      return success();
    MLIRContext context(registry);
    context.allowUnregisteredDialects(config.shouldAllowUnregisteredDialects());
    auto sourceMgr = std::make_shared<SourceMgr>();
    MemoryBufferRef chunkRef = *chunk;
    sourceMgr->AddNewSourceBuffer(std::move(chunk), SMLoc());
    SourceMgrDiagnosticHandler handler(*sourceMgr, &context);
    ParserConfig parserConfig(&context, /*verifyAfterParse=*/false);
    return success(bool(varn::readGuarded(parserConfig, chunkRef, [&] {
      return parseSourceFileForTool(sourceMgr, parserConfig,
                                    !config.shouldUseExplicitModule());
    })));
  };
  raw_null_ostream os;
  return splitAndProcessBuffer(
      MemoryBuffer::getMemBuffer(input.getMemBufferRef(),
                                 /*RequiresNullTerminator=*/false),
      readChunk, os, config.inputSplitMarker(), config.outputSplitMarker());
}

/// What `--help` ends with.
static constexpr const char *helpEpilogue = R"(
EXAMPLES:
  varn-opt design.mlir --canonicalize -o smaller.mlir
      hardware IR (text or bytecode) through passes
  varn-opt design.aig --canonicalize --cse -o smaller.aig
      AIGER to AIGER in one process: -o NAME.aig writes binary AIGER,
      NAME.aag ASCII, either with .gz or .xz compressed; --emit-aiger=aig|aag
      chooses the variant for another name or the standard output
  varn-opt design.aag.gz --aig-stats -o /dev/null
      statistics of an AIGER file's gates, without its IR on the terminal
  varn-opt design.aig --emit-bytecode -o design.mlirbc
      AIGER to MLIR bytecode

INPUT AND OUTPUT:
  The input is the file named, or the standard input when it is "-" or
  none is named; it is AIGER (ASCII or binary, also gzip- or
  xz-compressed) or hardware IR, told by its content (or a name ending in
  .aag or .aig, also with .gz or .xz). The output goes to the standard
  output unless -o FILE names a file, which a failed run leaves as it was;
  neither bytecode nor compressed AIGER is written to a terminal, and a
  closed pipe ends the run quietly. Exit status 0 on success, 1 on any
  error.
)";

static LogicalResult optMain(int argc, char **argv) {
  DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  using varn::driver::AIGERVariant;
  cl::opt<AIGERVariant> emitAIGER(
      "emit-aiger",
      cl::desc("Write the result as an AIGER file instead of IR (the "
               "default for -o NAME.aig, NAME.aag and either with .gz or "
               ".xz)"),
      cl::values(clEnumValN(AIGERVariant::Binary, "aig", "the binary variant"),
                 clEnumValN(AIGERVariant::Ascii, "aag", "the ASCII variant")));
  cl::opt<bool> noProgress(
      "no-progress",
      cl::desc("Show no progress on stderr, not even for a long import or "
               "export on a terminal"));
  cl::opt<unsigned> progressDelay(
      "progress-delay-ms", cl::Hidden, cl::init(1000),
      cl::desc("How long an import or export runs before its progress is "
               "shown"));
  varn::aiger::registerImportAIGERCLOptions();
  varn::aiger::registerExportAIGERCLOptions();
  cl::extrahelp epilogue(helpEpilogue);
  // Named references rather than a structured binding: the chunk handler
  // below captures the input's name.
  std::pair<std::string, std::string> files = registerAndParseCLIOptions(
      argc, argv, "Hardware IR optimizer driver\n", registry);
  const std::string &inputFilename = files.first;
  const std::string &outputFilename = files.second;
  varn::driver::ProgressMeter progress(toolName);
  progress.enable(!noProgress, inputFilename,
                  std::chrono::milliseconds(progressDelay));
  MlirOptMainConfig config = MlirOptMainConfig::createFromCLOptions();
  assumeVerifiedWhenVerified(config);
  if (config.shouldShowDialects()) {
    outs() << "Available Dialects: ";
    interleave(registry.getDialectNames(), outs(), ",");
    outs() << "\n";
    return success();
  }
  if (config.shouldListPasses()) {
    printRegisteredPasses();
    return success();
  }
  if (inputFilename == "-" &&
      sys::Process::FileDescriptorIsDisplayed(fileno(stdin)))
    errs() << "(processing input from stdin now, hit ctrl-c/ctrl-d to "
              "interrupt)\n";

  varn::driver::OutputRequest request;
  if (emitAIGER.getNumOccurrences())
    request.emitAIGER = emitAIGER;
  request.asciiFlag = !varn::aiger::getExportAIGERCLOptions().binary;
  request.bytecode = config.shouldEmitBytecode();
  request.splitInput = !config.inputSplitMarker().empty();
  // The output is opened first, so that the table knows whether it is a
  // terminal and an output that cannot be written fails before a large
  // input is read.
  std::unique_ptr<varn::driver::OutputFile> output =
      varn::driver::OutputFile::open(toolName, outputFilename);
  if (!output)
    return failure();
  request.terminal = output->isTerminal();
  std::optional<varn::driver::OutputFormat> format =
      varn::driver::chooseOutputFormat(toolName, outputFilename, request);
  if (!format)
    return failure();
  if (format->content == FileContent::AIGER)
    varn::driver::setExportFormat(*format);
  std::unique_ptr<MemoryBuffer> input =
      varn::driver::openInput(toolName, inputFilename);
  if (!input)
    return failure();
  FileContent inputContent =
      varn::driver::classifyInput(input->getBuffer(), inputFilename);
  bool aigerInput = inputContent == FileContent::AIGER;
  if (failed(varn::driver::checkNotReplacingInput(
          toolName, *output, inputFilename, inputContent, format->content)))
    return failure();
  // Nothing of an AIGER-to-AIGER run shows the ops' locations, unless an
  // error does.
  bool fileLocationsFirst = false;
  if (aigerInput && format->content == FileContent::AIGER) {
    varn::driver::keepEverythingForAIGEROutput();
    fileLocationsFirst = varn::driver::mayImportWithFileLocations(
        config.shouldVerifyDiagnostics());
  }
  if (!aigerInput && format->content == FileContent::IR) {
    if (isPlainIRRun(config, *input)) {
      if (failed(runIR(std::move(input), registry, config, output->os())))
        return failure();
    } else if (failed(readBytecodeChunks(*input, registry, config)) ||
               failed(MlirOptMain(output->os(), std::move(input), registry,
                                  config))) {
      return failure();
    }
    return output->keep();
  }
  // Each chunk of a split input is told apart on its own.
  auto processChunk = [&](std::unique_ptr<MemoryBuffer> chunk,
                          raw_ostream &os) {
    bool chunkIsAIGER =
        varn::driver::classifyInput(chunk->getBuffer(), inputFilename) ==
        varn::driver::InputKind::AIGER;
    return runWithAIGER(std::move(chunk), inputFilename, chunkIsAIGER,
                        format->content, fileLocationsFirst && chunkIsAIGER,
                        registry, config, progress, os);
  };
  const MlirOptMainConfig &markers = config;
  if (failed(splitAndProcessBuffer(std::move(input), processChunk,
                                   output->os(), markers.inputSplitMarker(),
                                   markers.outputSplitMarker())))
    return failure();
  return output->keep();
}

int main(int argc, char **argv) {
  InitLLVM initLLVM(argc, argv, /*InstallPipeSignalExitHandler=*/false);
  varn::driver::setUpDriver(toolName);
  registerTransformsPasses();
  varn::registerAnalysisPasses();
  mavo::registerMavoPasses();
  return asMainReturnCode(optMain(argc, argv));
}
