//===- InputLoader.h - How the drivers read a circuit -----------*- C++ -*-===//
//
// The one place where the drivers tell an AIGER file from hardware IR, by
// what it holds rather than by its name, and read either into a module.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_INPUTLOADER_H
#define VARN_TOOLS_INPUTLOADER_H

#include "aiger/ImportAIGER.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OwningOpRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Alignment.h"
#include "llvm/Support/MemoryBuffer.h"

#include <memory>
#include <optional>

namespace llvm {
class SourceMgr;
} // namespace llvm

namespace mlir {
class MLIRContext;
} // namespace mlir

namespace varn {
namespace driver {

/// What an input holds.
enum class InputKind {
  /// An AIGER file, ASCII or binary, plain or compressed.
  AIGER,
  /// Anything else, which a driver reads as MLIR IR, text or bytecode.
  IR,
};

/// Reads the input `name` ("-" for the standard input), aligned to
/// `alignment` when the reader asks for it. Reports a file that cannot be
/// read as one line, "<tool>: error: cannot open input file 'NAME': REASON",
/// and returns null. A driver opens its output first, so that an output
/// that cannot be written fails before a large input is read.
std::unique_ptr<llvm::MemoryBuffer>
openInput(llvm::StringRef toolName, llvm::StringRef name,
          std::optional<llvm::Align> alignment = std::nullopt);

/// Tells what `data`, read from the file `name` ("-" for the standard
/// input), holds. It is AIGER when it starts with an "aag " or "aig " header
/// (after blanks and "//" comment lines, as the import allows), or with the
/// magic bytes of gzip or xz (MLIR reads neither), or when `name` ends in
/// ".aag" or ".aig", either with ".gz" or ".xz", in any case (`F.AIG`,
/// `F.aag.GZ`), whatever it holds, so that a broken header gets the import's
/// error. It is IR otherwise.
InputKind classifyInput(llvm::StringRef data, llvm::StringRef name);

/// Reads the circuit held by the main buffer of `sourceMgr`, read from the
/// file `name` (as given on the command line, for each chunk of a split
/// input too), into a new module: an AIGER input (`classifyInput`) is
/// imported with `options` (see `importAIGER`, which
/// also reads compressed files); IR is parsed, its top level wrapped in a
/// module when it is not one. Either is then verified, unless `verify` is
/// false (for a caller that verifies it before anything reads it but passes
/// that take an imported module as built). Reports every problem
/// through the diagnostic handler of `context` (IR that MLIR's parser
/// rejects draws an `InputKindNote`) and returns null.
mlir::OwningOpRef<mlir::ModuleOp>
loadCircuit(llvm::SourceMgr &sourceMgr, mlir::MLIRContext *context,
            const aiger::ImportAIGEROptions &options, llvm::StringRef name,
            bool verify = true);

/// While it lives, attaches to the first error reported in `context` the
/// note "read as MLIR IR, text or bytecode, since it is not an AIGER file
/// (aag or aig, also compressed)": for the parse of an input that is not
/// AIGER, whose first error may come from a file of another kind altogether
/// (Verilog, say). Nothing is attached for an input named `*.mlir` or
/// `*.mlirbc`, in any case, which is IR by its own account.
class InputKindNote : public mlir::ScopedDiagnosticHandler {
public:
  InputKindNote(mlir::MLIRContext *context, llvm::StringRef name);

private:
  bool attached = false;
};

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_INPUTLOADER_H
