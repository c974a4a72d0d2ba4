//===- TranslateRegistration.cpp - The AIGER translations -----------------===//
//
// Registers the import and the export with MLIR's translation registry, and
// their command-line options in one category. The options are
// function-local statics made when a translation is registered, so that
// loading the library creates none.
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"
#include "aiger/TranslateOptions.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Support/Timing.h"
#include "mlir/Tools/mlir-translate/Translation.h"

using namespace mlir;
using namespace varn::aiger;

llvm::cl::OptionCategory &varn::aiger::getAIGERTranslationCategory() {
  static llvm::cl::OptionCategory category(
      "AIGER translation options",
      "Options of the translations between AIGER files and hardware IR");
  return category;
}

void varn::aiger::registerImportAIGERTranslation() {
  static llvm::cl::opt<std::string> topName(
      "aiger-top-name", llvm::cl::desc("Name of the imported hardware module"),
      llvm::cl::value_desc("name"),
      llvm::cl::init(ImportAIGEROptions().topName),
      llvm::cl::cat(getAIGERTranslationCategory()));
  static llvm::cl::opt<bool> initialValues(
      "aiger-initial-values",
      llvm::cl::desc("Keep the latches' initial values on the registers"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory()));
  static llvm::cl::opt<bool> liveness(
      "aiger-liveness",
      llvm::cl::desc("Build the justice properties and fairness constraints"),
      llvm::cl::init(false), llvm::cl::cat(getAIGERTranslationCategory()));
  using Locations = ImportAIGEROptions::Locations;
  static llvm::cl::opt<Locations> locations(
      "aiger-locations",
      llvm::cl::desc("Where the imported operations are located"),
      llvm::cl::values(
          clEnumValN(Locations::Entry, "entry",
                     "each at the line and column of its entry (default)"),
          clEnumValN(Locations::File, "file",
                     "all at the file, with line and column 0")),
      llvm::cl::init(Locations::Entry),
      llvm::cl::cat(getAIGERTranslationCategory()));
  static TranslateToMLIRRegistration fromAIGER(
      "import-aiger", "import AIGER file",
      std::function<OwningOpRef<Operation *>(llvm::SourceMgr &, MLIRContext *)>(
          [](llvm::SourceMgr &sourceMgr,
             MLIRContext *context) -> OwningOpRef<Operation *> {
            OwningOpRef<ModuleOp> module(
                ModuleOp::create(UnknownLoc::get(context)));
            ImportAIGEROptions options;
            options.topName = topName;
            options.keepInitialValues = initialValues;
            options.buildLiveness = liveness;
            options.locations = locations;
            TimingScope ts;
            if (failed(importAIGER(sourceMgr, context, ts, *module, &options)))
              return {};
            return module;
          }));
}
