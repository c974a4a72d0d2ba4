//===- ImportAIGERFuzzer.cpp - libFuzzer harness for the AIGER import -----===//
//
// Feeds each input, unterminated so that the sanitizers see any read past its
// end, through the two ways in, both under an import budget: the library call
// into a module that already holds an operation, and the registered
// translation; then through the library call once more with every option
// that adds to the import on. It aborts when an import fails without a
// located error (for a compressed input, an error about the stream is
// located at the file as a whole), when a reading failure changes the
// caller's module, when a successful import leaves anything but one verified
// hardware module, when the two ways disagree, or when the options change
// whether the file imports for any other reason than the checks they add.
//
//===----------------------------------------------------------------------===//

#include "FuzzSupport.h"
#include "aiger/ImportAIGER.h"
#include "aiger/ImportErrors.h"
#include "varn/Dialect/Ondo.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Support/Timing.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace mlir;

namespace {

constexpr llvm::StringLiteral bufferName = "fuzz.aig";
/// The name the importer gives the text of a compressed input.
constexpr llvm::StringLiteral decompressedName = "fuzz.aig (decompressed)";

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

/// Whether `loc` is a line and column of the input or of its decompressed
/// text, or, for a compressed input, the input as a whole.
bool isInInput(FileLineColLoc loc, bool compressed) {
  bool hasPosition = loc.getLine() >= 1 && loc.getColumn() >= 1;
  if (loc.getFilename() == decompressedName)
    return compressed && hasPosition;
  return loc.getFilename() == bufferName &&
         (hasPosition ||
          (compressed && loc.getLine() == 0 && loc.getColumn() == 0));
}

/// Swallows every diagnostic, remembering whether an error was located in
/// the input and whether an error was located anywhere else.
class DiagnosticRecorder {
public:
  DiagnosticRecorder(MLIRContext &context, llvm::StringRef input)
      : handler(&context, [this, compressed = varn::aiger::isCompressedAIGER(
                                     input)](Diagnostic &diag) {
          if (diag.getSeverity() != DiagnosticSeverity::Error)
            return success();
          lastError = diag.str();
          auto loc = dyn_cast<FileLineColLoc>(diag.getLocation());
          if (loc && isInInput(loc, compressed))
            sawLocatedError = true;
          else
            sawUnlocatedError = true;
          return success();
        }) {}

  bool sawLocatedError = false;
  bool sawUnlocatedError = false;
  std::string lastError;

private:
  ScopedDiagnosticHandler handler;
};

/// Whether `message` reports a failure of the construction, which comes
/// after the hardware module has been created.
bool isConstructionError(llvm::StringRef message) {
  return llvm::is_contained(varn::aiger::constructionErrors, message);
}

/// Whether `message` reports a check that only the options make.
bool isOptionError(llvm::StringRef message) {
  return llvm::is_contained(varn::aiger::optionErrors, message) ||
         message.starts_with(varn::aiger::resetCycleError);
}

std::unique_ptr<llvm::SourceMgr> makeSourceMgr(llvm::StringRef input) {
  auto sourceMgr = std::make_unique<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(input, bufferName,
                                       /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  return sourceMgr;
}

std::string print(Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os);
  return text;
}

/// The library call. Returns whether it succeeded; `lastError` receives the
/// last error reported.
bool fuzzLibraryCall(llvm::StringRef input,
                     const varn::aiger::ImportAIGEROptions &options,
                     std::string &lastError) {
  MLIRContext context(MLIRContext::Threading::DISABLED);
  DiagnosticRecorder diagnostics(context, input);
  auto sourceMgr = makeSourceMgr(input);

  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  OpBuilder builder = OpBuilder::atBlockEnd(module->getBody());
  ModuleOp::create(builder, UnknownLoc::get(&context), "existing");
  std::string before = print(*module);

  TimingScope ts;
  bool imported = succeeded(
      varn::aiger::importAIGER(*sourceMgr, &context, ts, *module, &options));
  lastError = diagnostics.lastError;
  Block *body = module->getBody();
  auto hwModule = dyn_cast<ondo::OndoModuleOp>(body->front());
  size_t numOps = body->getOperations().size();
  if (numOps != (hwModule ? 2u : 1u))
    fail("the import left other operations than one hardware module");

  if (!imported) {
    if (!diagnostics.sawLocatedError)
      fail("the import failed without a located error");
    // Only a construction failure leaves a hardware module, the partial one,
    // first in the body; apart from it, nothing may change.
    if (bool(hwModule) != isConstructionError(diagnostics.lastError))
      fail("a reading failure created a module, or a construction failure "
           "did not");
    if (hwModule)
      hwModule.erase();
    if (print(*module) != before)
      fail("a failed import changed the caller's module");
    return false;
  }

  if (diagnostics.sawLocatedError || diagnostics.sawUnlocatedError)
    fail("the import succeeded with an error");
  if (!hwModule)
    fail("the import succeeded without a hardware module");
  if (failed(verify(*module)))
    fail("a successful import built a module that does not verify");
  llvm::raw_null_ostream os;
  module->print(os);
  return true;
}

/// The registered translation, with the budget that the library calls get.
const Translation &getImportTranslation() {
  static const Translation *translation = [] {
    varn::aiger::registerImportAIGERTranslation();
    std::string budget =
        "--aiger-max-objects=" + std::to_string(varn::fuzz::importBudget);
    const char *args[] = {"fuzzer", budget.c_str()};
    if (!llvm::cl::ParseCommandLineOptions(2, args, "", &llvm::errs()))
      fail("the translation has no budget option");
    llvm::cl::opt<const Translation *, false, TranslationParser> option(
        "fuzz-translation");
    const Translation *result = nullptr;
    if (option.getParser().parse(option, "fuzz-translation", "import-aiger",
                                 result))
      fail("the translation is not registered");
    option.removeArgument();
    return result;
  }();
  return *translation;
}

/// The registered translation, as the translation driver runs it. Returns
/// whether it succeeded.
bool fuzzTranslation(llvm::StringRef input) {
  MLIRContext context(MLIRContext::Threading::DISABLED);
  DiagnosticRecorder diagnostics(context, input);
  std::shared_ptr<llvm::SourceMgr> sourceMgr = makeSourceMgr(input);
  std::string output;
  llvm::raw_string_ostream os(output);
  bool translated = succeeded(getImportTranslation()(sourceMgr, os, &context));
  if (!translated && !diagnostics.sawLocatedError)
    fail("the translation failed without a located error");
  if (translated && (diagnostics.sawLocatedError ||
                     diagnostics.sawUnlocatedError || output.empty()))
    fail("the translation succeeded with an error or without output");
  return translated;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  varn::aiger::ImportAIGEROptions defaults;
  defaults.maxObjects = varn::fuzz::importBudget;
  std::string error;
  bool imported = fuzzLibraryCall(input, defaults, error);
  if (imported != fuzzTranslation(input))
    fail("the library call and the translation disagree");

  varn::aiger::ImportAIGEROptions everything = defaults;
  everything.keepInitialValues = true;
  everything.buildLiveness = true;
  everything.keepComment = true;
  bool importedWithOptions = fuzzLibraryCall(input, everything, error);
  if (importedWithOptions && !imported)
    fail("a file that fails to import imports with the options");
  if (!importedWithOptions && imported && !isOptionError(error))
    fail("the options made a file fail for a reason of its own");
  return 0;
}
