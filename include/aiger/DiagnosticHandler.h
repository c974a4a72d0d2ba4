//===- DiagnosticHandler.h - Diagnostics that show a window of long lines -===//
//
// A diagnostic handler for tools that read AIGER files: it prints what MLIR's
// source manager handler prints, except that a long source line is cut to a
// window around the column instead of being echoed whole.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_DIAGNOSTICHANDLER_H
#define VARN_AIGER_DIAGNOSTICHANDLER_H

#include "mlir/IR/Diagnostics.h"

namespace varn {
namespace aiger {

/// Prints each diagnostic of a context as `mlir::SourceMgrDiagnosticHandler`
/// does ("file:line:col: error: message", the source line and a caret under
/// the column, then the notes), for as long as it lives.
///
/// A source line longer than `maxLineWidth` bytes, such as the single line
/// of a binary AIGER file, is shown as a window of at most `windowRadius`
/// bytes on either side of the column, with "..." where it was cut and
/// bytes outside printable ASCII shown as '.', so that a diagnostic stays a
/// few hundred bytes long whatever the line. Diagnostics on shorter lines
/// print exactly as with `mlir::SourceMgrDiagnosticHandler`.
///
/// Install one over the source manager that holds the input before the
/// import, in place of `mlir::SourceMgrDiagnosticHandler`:
///
///   varn::aiger::WindowedDiagnosticHandler diagnostics(sourceMgr, &context);
///   if (failed(varn::aiger::importAIGER(sourceMgr, &context, ts, module,
///                                       &options)))
///     ...
///
/// For `-verify-diagnostics`-style tests, use
/// `mlir::SourceMgrDiagnosticVerifierHandler` as usual.
class WindowedDiagnosticHandler : public mlir::SourceMgrDiagnosticHandler {
public:
  /// Lines of at most this many bytes are shown whole.
  static constexpr unsigned maxLineWidth = 256;
  /// Bytes shown on either side of the column of a longer line.
  static constexpr unsigned windowRadius = 100;

  WindowedDiagnosticHandler(llvm::SourceMgr &mgr, mlir::MLIRContext *ctx,
                            llvm::raw_ostream &os);
  WindowedDiagnosticHandler(llvm::SourceMgr &mgr, mlir::MLIRContext *ctx);

private:
  /// The line of `loc` in the source manager, when it is longer than
  /// `maxLineWidth`, and the offset of the column in it; an empty line
  /// otherwise.
  std::pair<llvm::StringRef, size_t> findLongLine(mlir::Location loc);
  /// Prints one diagnostic, or one of its notes, at `loc`.
  void emit(mlir::Location loc, const llvm::Twine &message,
            mlir::DiagnosticSeverity severity, bool displaySourceLine);
  void handle(mlir::Diagnostic &diag);
};

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_DIAGNOSTICHANDLER_H
