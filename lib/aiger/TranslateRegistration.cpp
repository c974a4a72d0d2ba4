//===- TranslateRegistration.cpp - The AIGER translations -----------------===//
//
// Registers the import, the summary and the export with MLIR's translation
// registry, and their command-line options in one category. The options are
// function-local statics made when a translation or a driver registers them,
// so that loading the library creates none.
//
//===----------------------------------------------------------------------===//

#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"
#include "aiger/SummarizeAIGER.h"
#include "aiger/TranslateOptions.h"

#include "varn/Dialect/BytecodeReaderGuard.h"
#include "varn/Dialect/ConcurrentVerifier.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Tools/ParseUtilities.h"
#include "mlir/Support/Timing.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/Support/SourceMgr.h"

using namespace mlir;
using namespace varn::aiger;

// Connects the AIGER import, summary and export to MLIR's translation registry, each as a callback
// that runs when the driver selects that translation. Flag values live in two structs of options,
// built on the first call of their accessors, and the callbacks copy them into plain option
// structs once the command line is parsed. The accessors must therefore run before parsing, which
// the import and export registrations see to. An import builds a module, verifies it if asked to
// and hands it to a writer; an export parses IR under a guard, picks one hardware module and
// writes it.
llvm::cl::OptionCategory &varn::aiger::getAIGERTranslationCategory() {
  static llvm::cl::OptionCategory category(
      "AIGER translation options",
      "Options of the translations between AIGER files and hardware IR");
  return category;
}

void varn::aiger::registerImportAIGERTranslation() {
  registerImportAIGERTranslationWithWriter(
      [](OwningOpRef<ModuleOp> module, raw_ostream &output) {
        // Without this flag the printer would verify the module itself before choosing how to
        // print it.
        module->print(output, OpPrintingFlags().assumeVerified());
        return success();
      });
}

namespace {
/// The import's command-line options.
struct ImportCLOptions {
  // The default comes from a default-constructed options struct, so the flag and callers of the
  // import function share one default name.
  llvm::cl::opt<std::string> topName{
      "aiger-top-name", llvm::cl::desc("Name of the imported hardware module"),
      llvm::cl::value_desc("name"),
      llvm::cl::init(ImportAIGEROptions().topName),
      llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> initialValues{
      "aiger-initial-values",
      llvm::cl::desc("Keep the latches' initial values on the registers"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> liveness{
      "aiger-liveness",
      llvm::cl::desc("Build the justice properties and fairness constraints"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> keepComment{
      "aiger-keep-comment",
      llvm::cl::desc("Keep the comment section on the module's comment "
                     "attribute"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> keepHeader{
      "aiger-keep-header",
      llvm::cl::desc("Record the header's form (its property counts) on the "
                     "module, for the export to write it back so"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory())};
  using Locations = ImportAIGEROptions::Locations;
  llvm::cl::opt<Locations> locations{
      "aiger-locations",
      llvm::cl::desc("Where the imported operations are located"),
      llvm::cl::values(
          clEnumValN(Locations::Entry, "entry",
                     "each at the line and column of its entry (default)"),
          clEnumValN(Locations::File, "file",
                     "all at the file, with line and column 0")),
      llvm::cl::init(Locations::Entry),
      llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<uint64_t> maxObjects{
      "aiger-max-objects",
      llvm::cl::desc("Reject a file whose header announces more than N "
                     "inputs, latches, AND gates, outputs and properties "
                     "together (0: no bound)"),
      llvm::cl::value_desc("N"), llvm::cl::init(0),
      llvm::cl::cat(getAIGERTranslationCategory())};
};
} // namespace

// The first call constructs the options, which adds them to LLVM's global command-line parser;
// later calls return the same object. If that first call came after parsing, the flags would have
// been rejected as unknown.
static ImportCLOptions &importCLOptions() {
  static ImportCLOptions options;
  return options;
}

// The call matters only for its side effect of constructing the options, so repeating it does
// nothing more.
void varn::aiger::registerImportAIGERCLOptions() { (void)importCLOptions(); }

// Copies the flags as they stand at the time of the call, so it gives the user's values only after
// parsing. `progress` has no flag and is left for the caller to fill in.
ImportAIGEROptions varn::aiger::getImportAIGERCLOptions() {
  ImportCLOptions &cl = importCLOptions();
  ImportAIGEROptions options;
  options.topName = cl.topName;
  options.keepInitialValues = cl.initialValues;
  options.buildLiveness = cl.liveness;
  options.locations = cl.locations;
  options.maxObjects = cl.maxObjects;
  options.keepComment = cl.keepComment;
  options.keepHeader = cl.keepHeader;
  return options;
}

/// Sets `option` to `value` unless the command line gives it.
template <typename Option, typename Value>
static void setUnlessGiven(Option &option, const Value &value) {
  // Counts how often the flag appeared on the command line, not whether its value differs from the
  // default: `--aiger-liveness=false` counts as given and wins over a default of true. `setValue`
  // does not raise the count, so a later call can still replace a default set here.
  if (!option.getNumOccurrences())
    option.setValue(value);
}

// Lets a driver put its own defaults in place of the built-in ones while explicit flags still win.
// With a `maxObjects` default of 1000, no flag gives 1000, and `--aiger-max-objects=0` gives 0,
// which means no bound. `defaults.progress` has no flag behind it and is not taken over.
void varn::aiger::setImportAIGERCLDefaults(
    const ImportAIGEROptions &defaults) {
  ImportCLOptions &cl = importCLOptions();
  setUnlessGiven(cl.topName, defaults.topName);
  setUnlessGiven(cl.initialValues, defaults.keepInitialValues);
  setUnlessGiven(cl.liveness, defaults.buildLiveness);
  setUnlessGiven(cl.locations, defaults.locations);
  setUnlessGiven(cl.maxObjects, defaults.maxObjects);
  setUnlessGiven(cl.keepComment, defaults.keepComment);
  setUnlessGiven(cl.keepHeader, defaults.keepHeader);
}

// For writers that expect a module already verified: it is checked before `writeModule` sees it.
void varn::aiger::registerImportAIGERTranslationWithWriter(
    ImportedModuleWriter writeModule,
    std::function<void(double fraction)> progress) {
  registerImportAIGERTranslationWithWriter(
      std::move(writeModule), std::move(progress),
      ImportedModuleVerification::BeforeWriting);
}

// The registration is a function-local static, so only the first call takes effect: its writer,
// progress function and verification mode stay for the whole process, and the arguments of later
// calls are dropped. The other import registration with a writer and a progress function ends up
// here too and shares that static.
void varn::aiger::registerImportAIGERTranslationWithWriter(
    ImportedModuleWriter writeModule,
    std::function<void(double fraction)> progress,
    ImportedModuleVerification verification) {
  // Must come before the command line is parsed; the callback below reads the values only when it
  // runs.
  registerImportAIGERCLOptions();
  // Verified once, here or by the writer, the module need not be verified
  // again by the printer.
  static TranslateRegistration fromAIGER(
      "import-aiger", "import AIGER file",
      [writeModule = std::move(writeModule), progress = std::move(progress),
       verification](const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                     raw_ostream &output,
                     MLIRContext *context) -> LogicalResult {
        // Starts as an empty module that the import fills. The owning reference frees it on each
        // early return below.
        OwningOpRef<ModuleOp> module(
            ModuleOp::create(UnknownLoc::get(context)));
        // Read here and not at registration, when the flags have not been parsed yet.
        ImportAIGEROptions options = getImportAIGERCLOptions();
        options.progress = progress;
        // A default-constructed scope has no timer behind it, so nothing is timed.
        TimingScope ts;
        if (failed(importAIGER(*sourceMgr, context, ts, *module, &options)))
          return failure();
        // In any other mode the module goes to the writer unchecked, and the writer must verify it
        // before printing it as verified.
        if (verification == ImportedModuleVerification::BeforeWriting &&
            failed(varn::verifyConcurrently(*module)))
          return failure();
        // Ownership passes to the writer, whose result becomes that of the translation.
        return writeModule(std::move(module), output);
      });
}

void varn::aiger::registerAIGERInfoTranslation() {
  static TranslateRegistration info(
      "aiger-info",
      "summarise an AIGER file: counts, levels, named symbols, comment; "
      "reports what the import reports, also a literal defined twice, an "
      "undefined literal and a combinational cycle",
      [](const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
         raw_ostream &output, MLIRContext *context) {
        // No import options are passed on, as the summary takes only the source, the context and
        // the output.
        return summarizeAIGER(*sourceMgr, context, output);
      });
}

/// The hardware module to export from `op`: the one named `name`, or the only
/// one when `name` is empty.
static ondo::OndoModuleOp findModule(Operation *op, StringRef name) {
  ondo::OndoModuleOp found;
  Operation *second = nullptr;
  // Pre-order reaches a module before its body, which is what lets the skip below keep the walk
  // out of that body.
  op->walk<WalkOrder::PreOrder>([&](Operation *nested) {
    auto candidate = dyn_cast<ondo::OndoModuleOp>(nested);
    if (!candidate)
      return WalkResult::advance();
    if (name.empty() || candidate.getSymName() == name) {
      // Two matches are enough for the error, so the walk stops at the second; `found` keeps the
      // first for the note.
      if (found) {
        second = candidate;
        return WalkResult::interrupt();
      }
      found = candidate;
    }
    // Hardware modules are not searched for further ones inside, whether or not their name
    // matched. Other operations are entered, so a module inside a builtin module is found.
    return WalkResult::skip();
  });
  if (second) {
    // The message is put together in parts and reported when `diag` goes out of scope.
    InFlightDiagnostic diag = emitError(second->getLoc());
    if (name.empty())
      diag << "more than one 'ondo.module' to export; --aiger-module names "
              "the one to export";
    else
      diag << "more than one 'ondo.module' named '" << name << "'";
    diag.attachNote(found.getLoc()) << "the first one is here";
    // `found` still holds the first match here, so a null module is returned explicitly to make
    // the caller fail.
    return {};
  }
  if (!found) {
    InFlightDiagnostic diag = emitError(op->getLoc());
    if (name.empty())
      diag << "no 'ondo.module' to export";
    else
      diag << "no 'ondo.module' named '" << name << "' to export";
  }
  // Null when nothing matched, in which case the error has already been reported.
  return found;
}

LogicalResult varn::aiger::exportAIGER(Operation *op, StringRef moduleName,
                                      raw_ostream &os,
                                      const ExportAIGEROptions &options,
                                      ExportedParts *parts) {
  // A failed search has reported its own error, so the check below adds none.
  ondo::OndoModuleOp module = findModule(op, moduleName);
  if (!module)
    return failure();
  // Without a name argument this selects the overload for a single hardware module, not this
  // function again.
  return exportAIGER(module, os, options, parts);
}

namespace {
/// The export's command-line options.
struct ExportCLOptions {
  // The options of this struct set no initial value, so the flags start as false and the strings
  // as empty.
  llvm::cl::opt<bool> ascii{
      "aiger-ascii",
      llvm::cl::desc(
          "Export the ASCII variant (aag) instead of the binary one"),
      llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> noNames{
      "aiger-no-names",
      llvm::cl::desc("Export without a symbol table (no port, register or "
                     "property names)"),
      llvm::cl::cat(getAIGERTranslationCategory())};
  // When left empty, `findModule` accepts any name but requires that there be just one module.
  llvm::cl::opt<std::string> moduleName{
      "aiger-module",
      llvm::cl::desc("The ondo.module to export, when the input holds more "
                     "than one"),
      llvm::cl::value_desc("name"),
      llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<std::string> comment{
      "aiger-comment",
      llvm::cl::desc("Text of the exported file's comment section"),
      llvm::cl::value_desc("text"),
      llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> gzip{
      "aiger-gzip",
      llvm::cl::desc("Compress the exported file with gzip (also meant by an "
                     "output name ending in .gz)"),
      llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> xz{
      "aiger-xz",
      llvm::cl::desc("Compress the exported file with xz (also meant by an "
                     "output name ending in .xz)"),
      llvm::cl::cat(getAIGERTranslationCategory())};
  llvm::cl::opt<bool> shortHeader{
      "aiger-short-header",
      llvm::cl::desc("Leave the property counts that are 0 at the end out of "
                     "the exported header"),
      llvm::cl::cat(getAIGERTranslationCategory())};
};
} // namespace

static ExportCLOptions &exportCLOptions() {
  static ExportCLOptions options;
  return options;
}

void varn::aiger::registerExportAIGERCLOptions() { (void)exportCLOptions(); }

ExportAIGEROptions varn::aiger::getExportAIGERCLOptions() {
  ExportCLOptions &cl = exportCLOptions();
  ExportAIGEROptions options;
  // This flag and the next name the exception, so both are inverted: with no flags given, the
  // export is binary and has a symbol table.
  options.binary = !cl.ascii;
  options.symbolTable = !cl.noNames;
  options.comment = cl.comment;
  options.shortHeader = cl.shortHeader;
  options.gzip = cl.gzip;
  options.xz = cl.xz;
  return options;
}

// Kept apart from the export options because the name chooses what to export, not how; it goes to
// `findModule`.
std::string varn::aiger::getExportAIGERCLModuleName() {
  return exportCLOptions().moduleName;
}

/// Whether a translation from IR puts what it parses into a module of its
/// own: unless `--no-implicit-module`, an option of MLIR's translation
/// driver, says otherwise.
static bool parsesIntoImplicitModule() {
  // The option belongs to the driver, so it is looked up by name. The lookup gives null when the
  // running tool does not register it, and the cast passes null through.
  auto *noImplicitModule = dynamic_cast<llvm::cl::opt<bool> *>(
      llvm::cl::getRegisteredOptions().lookup("no-implicit-module"));
  // An absent option or one left at false gives true; only `--no-implicit-module` set to true
  // gives false.
  return !noImplicitModule || !*noImplicitModule;
}

// As with the import, the static registration keeps the callbacks of the first call only. Either
// callback may be empty.
void varn::aiger::registerExportAIGERTranslation(
    std::function<void(double fraction)> progress,
    std::function<void(const ExportedParts &parts)> exported) {
  registerExportAIGERCLOptions();
  // Parses its input as MLIR's registration of a translation from IR does,
  // with a guard on the bytecode reader: a corrupt bytecode file ends in an
  // error.
  static TranslateRegistration toAIGER(
      "export-aiger", "export AIGER file",
      [progress = std::move(progress), exported = std::move(exported)](
          const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
          raw_ostream &os, MLIRContext *context) -> LogicalResult {
        DialectRegistry registry;
        varn::registerHardwareDialects(registry);
        // Has to precede parsing, so that the parser can load the hardware dialects when it meets
        // their operations.
        context->appendDialectRegistry(registry);
        ParserConfig config(context);
        // Held as a plain operation, since without the implicit module the top-level operation
        // need not be a builtin module.
        OwningOpRef<Operation *> op = varn::readGuarded(
            config, *sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID()),
            [&] {
              return parseSourceFileForTool(sourceMgr, config,
                                            parsesIntoImplicitModule());
            });
        if (!op)
          return failure();
        ExportAIGEROptions options = getExportAIGERCLOptions();
        options.progress = progress;
        ExportedParts parts;
        if (failed(exportAIGER(op.get(), getExportAIGERCLModuleName(), os,
                               options, &parts)))
          return failure();
        // Reached only after a successful export. `parts` is local to this run, so the callback
        // must copy whatever it wants to keep.
        if (exported)
          exported(parts);
        return success();
      });
}
