//===- varn-translate.cpp - Translate between AIGER and hardware IR -------===//
//
// The translation driver: MLIR's translation main, with an output that a
// failed run leaves untouched, diagnostics that show a window of long
// lines, and the progress of long work on a terminal.
//
//===----------------------------------------------------------------------===//

#include "DisableFree.h"
#include "DriverSupport.h"
#include "InputLoader.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "ProgressMeter.h"
#include "VerifyWhileWriting.h"
#include "aiger/DiagnosticHandler.h"
#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"
#include "aiger/SummarizeAIGER.h"
#include "varn/Dialect/ConcurrentVerifier.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/Timing.h"
#include "mlir/Support/ToolUtilities.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"


using namespace mlir;
using namespace llvm;

namespace {

/// Marks the diagnostics that are not errors as handled, so that the
/// handler below it prints only errors.
class ErrorDiagnosticFilter : public ScopedDiagnosticHandler {
public:
  explicit ErrorDiagnosticFilter(MLIRContext *ctx)
      : ScopedDiagnosticHandler(ctx) {
    setHandler([](Diagnostic &diag) {
      return success(diag.getSeverity() != DiagnosticSeverity::Error);
    });
  }
};

} // namespace

static constexpr const char *toolName = "varn-translate";

using TranslationList = cl::list<const Translation *, bool, TranslationParser>;

using varn::driver::AIGERVariant;
using varn::driver::FileContent;

/// The name of `translation`, one of `translations`.
static StringRef getTranslationName(TranslationList &translations,
                                    const Translation *translation) {
  TranslationParser &parser = translations.getParser();
  for (unsigned i = 0, e = parser.getNumOptions(); i < e; ++i)
    if (static_cast<const cl::OptionValue<const Translation *> &>(
            parser.getOptionValue(i))
            .getValue() == translation)
      return parser.getOption(i);
  return {};
}

/// The name of the last of `translations`, the one that writes the output.
static StringRef getLastTranslationName(TranslationList &translations) {
  return getTranslationName(translations,
                            translations[translations.size() - 1]);
}

/// Whether the translation named `name` reads an AIGER file.
static bool readsAIGER(StringRef name) {
  return name == "import-aiger" || name == "aiger-info";
}

/// Fails, with an error saying how to read it, when `input` is an AIGER
/// file and the first of `translations` reads IR.
static LogicalResult checkInputKind(TranslationList &translations,
                                    const MemoryBuffer &input) {
  StringRef first = getTranslationName(translations, translations[0]);
  if (readsAIGER(first) ||
      varn::driver::classifyInput(input.getBuffer(),
                                  input.getBufferIdentifier()) !=
          varn::driver::InputKind::AIGER)
    return success();
  errs() << toolName << ": error: ";
  StringRef name = input.getBufferIdentifier();
  if (name == "<stdin>")
    errs() << "the standard input";
  else
    errs() << "'" << name << "'";
  errs() << " is an AIGER file, which --" << first
         << " does not read (it reads MLIR IR): --import-aiger imports it, "
            "--aiger-info summarises it, and varn-opt reads it too (varn-opt "
            "FILE -o OUT.aig writes it back as AIGER)\n";
  return failure();
}

/// What `--help` ends with.
static constexpr const char *helpEpilogue = R"(
EXAMPLES:
  varn-translate --import-aiger design.aig -o design.mlir
      AIGER (ASCII or binary) to hardware IR
  varn-translate --export-aiger design.mlir -o design.aig
      hardware IR to AIGER: binary, ASCII with --emit-aiger=aag
  varn-translate --import-aiger design.aig | varn-opt --cse | varn-translate --export-aiger -o smaller.aig
      AIGER to AIGER through IR (varn-opt design.aig --cse -o smaller.aig
      does it in one process, keeping what the default import drops:
      initial values, justice and fairness, the comment section)
  varn-translate --aiger-info design.aig.gz
      a summary of an AIGER file: counts, levels, symbols, comment

INPUT AND OUTPUT:
  The input is the file named, or the standard input when it is "-" or
  none is named. An AIGER input may be gzip- or xz-compressed: that is told
  by its content, whatever its name. The output goes to the standard output unless
  -o FILE names a file, which a failed run leaves as it was; -o NAME.gz or
  NAME.xz writes AIGER compressed. On a terminal AIGER is written as ASCII
  unless --emit-aiger asks otherwise, and neither bytecode nor compressed
  AIGER at all; a closed pipe ends the run quietly. Exit status 0 on
  success, 1 on any error.
)";

/// Runs the driver, which writes bytecode when `emitBytecode` is set.
/// `outputDiscardable` is set once it is known whether a failed
/// translation's output is thrown away, so that the writer may write
/// before the module is verified; `aigerToAIGER` once it is known whether
/// the run reads and writes AIGER, so that the export says what it left out.
static LogicalResult translateMain(int argc, char **argv,
                                   const cl::opt<bool> &emitBytecode,
                                   varn::driver::ProgressMeter &progress,
                                   bool &outputDiscardable,
                                   bool &aigerToAIGER) {
  cl::opt<std::string> inputFilename(cl::Positional, cl::desc("<input file>"),
                                     cl::init("-"));
  cl::opt<std::string> outputFilename("o", cl::desc("Output filename"),
                                      cl::value_desc("filename"),
                                      cl::init("-"));
  cl::opt<bool> allowUnregisteredDialects(
      "allow-unregistered-dialect",
      cl::desc("Allow operation with no registered dialects "
               "(discouraged: testing only!)"));
  cl::opt<std::string> inputSplitMarker(
      "split-input-file", cl::ValueOptional,
      cl::desc("Split the input file into chunks using the given or default "
               "marker and process each chunk independently"),
      cl::init(""));
  cl::opt<SourceMgrDiagnosticVerifierHandler::Level> verifyDiagnostics(
      "verify-diagnostics", cl::ValueOptional,
      cl::desc("Check that emitted diagnostics match expected-* lines on the "
               "corresponding line"),
      cl::values(
          clEnumValN(SourceMgrDiagnosticVerifierHandler::Level::All, "all",
                     "Check all diagnostics (expected, unexpected, "
                     "near-misses)"),
          clEnumValN(SourceMgrDiagnosticVerifierHandler::Level::All, "",
                     "Check all diagnostics (expected, unexpected, "
                     "near-misses)"),
          clEnumValN(SourceMgrDiagnosticVerifierHandler::Level::OnlyExpected,
                     "only-expected", "Check only expected diagnostics")));
  cl::opt<bool> errorDiagnosticsOnly(
      "error-diagnostics-only",
      cl::desc("Filter all non-error diagnostics "
               "(discouraged: testing only!)"));
  cl::opt<std::string> outputSplitMarker(
      "output-split-marker",
      cl::desc("Split marker to use for merging the ouput"), cl::init(""));
  TranslationList translationsRequested("",
                                        cl::desc("Translations to perform"));
  cl::opt<AIGERVariant> emitAIGER(
      "emit-aiger", cl::desc("The variant of AIGER that --export-aiger writes"),
      cl::values(clEnumValN(AIGERVariant::Binary, "aig",
                            "binary (the default, except on a terminal)"),
                 clEnumValN(AIGERVariant::Ascii, "aag",
                            "ASCII, as --aiger-ascii")));
  cl::opt<bool> noProgress(
      "no-progress",
      cl::desc("Show no progress on stderr, not even for long work on a "
               "terminal"));
  cl::opt<unsigned> progressDelay(
      "progress-delay-ms", cl::Hidden, cl::init(1000),
      cl::desc("How long work runs before its progress is shown"));
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  registerTranslationCLOptions();
  registerDefaultTimingManagerCLOptions();
  cl::extrahelp epilogue(helpEpilogue);
  cl::ParseCommandLineOptions(argc, argv, "AIGER translation driver\n");
  if (translationsRequested.empty()) {
    TranslationParser &parser = translationsRequested.getParser();
    errs() << toolName << ": error: no translation named; one of";
    for (unsigned i = 0, e = parser.getNumOptions(); i < e; ++i)
      errs() << (i ? ", --" : " --") << parser.getOption(i);
    errs() << " (see --help)\n";
    return failure();
  }
  progress.enable(!noProgress, inputFilename,
                  std::chrono::milliseconds(progressDelay));
  // `--split-input-file` without a value splits at the default marker.
  if (inputSplitMarker.getNumOccurrences() && inputSplitMarker.empty())
    inputSplitMarker = kDefaultSplitMarker;

  DefaultTimingManager tm;
  applyDefaultTimingManagerCLOptions(tm);
  TimingScope timing = tm.getRootScope();

  // The last translation says what the output holds, the first what the
  // input holds.
  bool aigerOutput =
      getLastTranslationName(translationsRequested) == "export-aiger";
  bool aigerInput = readsAIGER(
      getTranslationName(translationsRequested, translationsRequested[0]));
  varn::driver::OutputRequest request;
  request.content = aigerOutput ? FileContent::AIGER : FileContent::IR;
  if (emitAIGER.getNumOccurrences())
    request.emitAIGER = emitAIGER;
  request.asciiFlag = !varn::aiger::getExportAIGERCLOptions().binary;
  // Bytecode is the imported module's form; the summary is text whatever
  // the flag. An export asked for bytecode is refused by the table.
  request.bytecode =
      emitBytecode &&
      getLastTranslationName(translationsRequested) != "aiger-info";
  request.splitInput = !inputSplitMarker.empty();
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
  if (aigerOutput) {
    varn::driver::setExportFormat(*format);
    aigerToAIGER = aigerInput;
    if (aigerInput)
      varn::driver::keepEverythingForAIGEROutput();
  }
  std::unique_ptr<MemoryBuffer> input = varn::driver::openInput(
      toolName, inputFilename, translationsRequested[0]->getInputAlignment());
  if (!input ||
      failed(varn::driver::checkNotReplacingInput(
          toolName, *output, inputFilename,
          aigerInput ? FileContent::AIGER : FileContent::IR, format->content)))
    return failure();
  if (failed(checkInputKind(translationsRequested, *input)))
    return failure();
  // Under `--verify-diagnostics` the output is kept when the diagnostics are
  // the expected ones, whether the translation fails or not.
  outputDiscardable =
      output->discardsUnkept() && !verifyDiagnostics.getNumOccurrences();

  // Runs the translations one after the other over one chunk of the input,
  // each in a context of its own; the last one writes to `os`.
  auto processBuffer = [&](std::unique_ptr<MemoryBuffer> ownedBuffer,
                           raw_ostream &os) -> LogicalResult {
    std::string dataIn, dataOut;
    for (size_t i = 0, e = translationsRequested.size(); i < e; ++i) {
      raw_string_ostream dataStream(dataOut);
      raw_ostream &stream = i == e - 1 ? os : dataStream;
      const Translation *translation = translationsRequested[i];
      TimingScope translationTiming =
          timing.nest(translation->getDescription());

      auto context = std::make_unique<MLIRContext>();
      context->allowUnregisteredDialects(allowUnregisteredDialects);
      context->printOpOnDiagnostic(!verifyDiagnostics.getNumOccurrences());
      auto sourceMgr = std::make_shared<SourceMgr>();
      sourceMgr->AddNewSourceBuffer(std::move(ownedBuffer), SMLoc());

      LogicalResult result = success();
      if (verifyDiagnostics.getNumOccurrences()) {
        // Whether the translation fails does not count, only whether its
        // diagnostics are the expected ones.
        SourceMgrDiagnosticVerifierHandler handler(*sourceMgr, context.get(),
                                                   verifyDiagnostics);
        (void)(*translation)(sourceMgr, os, context.get());
        result = handler.verify();
      } else if (errorDiagnosticsOnly) {
        varn::aiger::WindowedDiagnosticHandler handler(*sourceMgr,
                                                       context.get());
        ErrorDiagnosticFilter filter(context.get());
        result = (*translation)(sourceMgr, stream, context.get());
      } else {
        varn::aiger::WindowedDiagnosticHandler handler(*sourceMgr,
                                                       context.get());
        // The progress line goes before a diagnostic is printed.
        ScopedDiagnosticHandler eraseProgress(context.get(), [&](Diagnostic &) {
          progress.erase();
          return failure();
        });
        // The first translation may be given a file of another kind.
        std::optional<varn::driver::InputKindNote> note;
        if (i == 0 &&
            !readsAIGER(getTranslationName(translationsRequested, translation)))
          note.emplace(context.get(), inputFilename);
        result = (*translation)(sourceMgr, stream, context.get());
      }
      progress.erase();
      if (failed(result))
        return failure();
      // The last translation of a whole input is the process's last work:
      // its context is left to the operating system.
      if (i == e - 1 && inputSplitMarker.empty())
        varn::driver::releaseAtExit(context);
      if (i < e - 1) {
        dataIn = dataOut;
        dataOut.clear();
        ownedBuffer = MemoryBuffer::getMemBuffer(dataIn);
      }
    }
    return success();
  };

  if (failed(splitAndProcessBuffer(std::move(input), processBuffer,
                                   output->os(), inputSplitMarker,
                                   outputSplitMarker)))
    return failure();
  return output->keep();
}

int main(int argc, char **argv) {
  InitLLVM initLLVM(argc, argv, /*InstallPipeSignalExitHandler=*/false);
  varn::driver::setUpDriver(toolName);
  static cl::opt<bool> emitBytecode(
      "emit-bytecode",
      cl::desc("Write the module of --import-aiger as MLIR bytecode"),
      cl::init(false));
  // The import hands over the module it built, and the writer verifies it
  // once: while writing it when a failed run's output is discarded, else
  // before. The process ends soon after writing it, so the module is left to
  // the operating system. Progress is shown on stderr when it is a terminal
  // and the work is long.
  varn::driver::ProgressMeter progress(toolName);
  auto showProgress = [&progress](double fraction) {
    progress.update(fraction);
  };
  bool outputDiscardable = false;
  varn::aiger::registerImportAIGERTranslationWithWriter(
      [&outputDiscardable](OwningOpRef<ModuleOp> module,
                           raw_ostream &output) -> LogicalResult {
        auto write = [&]() -> LogicalResult {
          if (emitBytecode)
            return varn::driver::writeBytecode(*module, output);
          module->print(output, OpPrintingFlags().assumeVerified());
          return success();
        };
        LogicalResult written = success();
        if (outputDiscardable)
          written = varn::driver::verifyWhileWriting(*module, write);
        else if (failed(varn::verifyConcurrently(*module)) ||
                 failed(write()))
          written = failure();
        varn::driver::releaseAtExit(module);
        return written;
      },
      showProgress, varn::aiger::ImportedModuleVerification::ByWriter);
  varn::aiger::registerAIGERInfoTranslation();
  // A run from AIGER to AIGER runs no passes: only options leave out a part
  // of the circuit.
  bool aigerToAIGER = false;
  varn::aiger::registerExportAIGERTranslation(
      showProgress, [&](const varn::aiger::ExportedParts &parts) {
        if (!aigerToAIGER)
          return;
        progress.erase();
        varn::driver::warnLeftOut(toolName, parts, /*importedComment=*/false);
      });
  LogicalResult result = translateMain(argc, argv, emitBytecode, progress,
                                       outputDiscardable, aigerToAIGER);
  return succeeded(result) ? 0 : 1;
}
