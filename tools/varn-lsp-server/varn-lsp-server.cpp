//===- varn-lsp-server.cpp - Language server of the hardware IR -----------===//

#include "DriverSupport.h"
#include "MessageFilter.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-lsp-server/MlirLspServerMain.h"
#include "llvm/ADT/StringRef.h"

/// Whether MlirLspServerMain, which parses the options itself, reads
/// messages delimited by "// -----" lines: with `--input-style=delimited`
/// or `--lit-test`.
static bool readsDelimitedMessages(int argc, char **argv) {
  bool litTest = false, delimited = false;
  for (int i = 1; i < argc; ++i) {
    llvm::StringRef arg = argv[i];
    if (arg == "--")
      break;
    if (!arg.consume_front("-"))
      continue;
    arg.consume_front("-");
    if (arg == "lit-test" || arg == "lit-test=true" || arg == "lit-test=1")
      litTest = true;
    else if (arg == "lit-test=false" || arg == "lit-test=0")
      litTest = false;
    else if (arg.consume_front("input-style="))
      delimited = arg == "delimited";
    else if (arg == "input-style" && i + 1 < argc)
      delimited = llvm::StringRef(argv[++i]) == "delimited";
  }
  return litTest || delimited;
}

static constexpr const char *toolName = "varn-lsp-server";

int main(int argc, char **argv) {
  varn::driver::installVersionPrinter(toolName);
  // MlirLspServerMain registers its own options after this, which stay.
  varn::driver::hideLibraryOptions();
  mlir::DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  // Messages nested too deep would overflow the stack of the transport's
  // parser: they are dropped before it reads them. (Without a pipe or a
  // thread, the transport reads the input itself.)
  (void)varn::lsp::filterStandardInput(readsDelimitedMessages(argc, argv));
  return mlir::failed(mlir::MlirLspServerMain(argc, argv, registry));
}
