//===- RoundTripFuzzer.cpp - libFuzzer harness for import then export -----===//
//
// Imports each input with everything kept that the options can keep
// (initial values, liveness sections, the comment section) and, when that
// succeeds, requires the module to export in both variants. From the first
// export on, import then export is a fixpoint: the binary file imports and
// exports to itself, and so does the ASCII file of the same module. The
// binary and the ASCII file of one module import to the same IR, and what
// the binary file imports to computes what the input's module does (compared
// on a few assignments of its inputs and registers).
//
//===----------------------------------------------------------------------===//

#include "FuzzSupport.h"

using namespace mlir;
using namespace varn;

namespace {

/// Imports `text`, which an export wrote; it must import.
OwningOpRef<ModuleOp> importExported(MLIRContext &context,
                                     fuzz::ErrorRecorder &errors,
                                     llvm::StringRef text) {
  OwningOpRef<ModuleOp> module =
      fuzz::importText(context, errors, text, fuzz::keepEverything());
  if (!module)
    fuzz::fail("an exported file does not import",
               (errors.firstError + "\n" + text).str());
  return module;
}

std::string exportImported(ModuleOp module, fuzz::ErrorRecorder &errors,
                           const aiger::ExportAIGEROptions &options) {
  std::optional<std::string> bytes =
      fuzz::exportModule(fuzz::getHardwareModule(module), errors, options);
  if (!bytes)
    fuzz::fail("an imported module does not export", errors.firstError);
  return *bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  MLIRContext context(MLIRContext::Threading::DISABLED);
  fuzz::ErrorRecorder errors(context);
  OwningOpRef<ModuleOp> imported =
      fuzz::importText(context, errors, input, fuzz::keepEverything());
  if (!imported)
    return 0;

  aiger::ExportAIGEROptions binary, ascii;
  ascii.binary = false;
  ascii.shortHeader = true;

  // The first exports, of the input's module.
  std::string firstBinary = exportImported(*imported, errors, binary);
  std::string firstAscii = exportImported(*imported, errors, ascii);
  OwningOpRef<ModuleOp> fromAscii = importExported(context, errors, firstAscii);
  if (exportImported(*fromAscii, errors, ascii) != firstAscii)
    fuzz::fail("the exported ASCII file changes through import and export",
               firstAscii);

  OwningOpRef<ModuleOp> fromBinary =
      importExported(context, errors, firstBinary);
  // A few assignments: the module may hold thousands of gates.
  fuzz::checkSameBehaviour(fuzz::getHardwareModule(*imported),
                           fuzz::getHardwareModule(*fromBinary), 8);
  if (exportImported(*fromBinary, errors, binary) != firstBinary)
    fuzz::fail("the exported binary file changes through import and export");

  // The binary file holds each gate's larger input first, so the module it
  // imports to has its gates that way round, and its ASCII file keeps them:
  // both files of that module describe the same IR.
  std::string secondAscii = exportImported(*fromBinary, errors, ascii);
  OwningOpRef<ModuleOp> fromSecondAscii =
      importExported(context, errors, secondAscii);
  if (fuzz::print(*fromSecondAscii) != fuzz::print(*fromBinary))
    fuzz::fail("the binary and the ASCII file of one module import to "
               "different IR",
               secondAscii);
  return 0;
}
