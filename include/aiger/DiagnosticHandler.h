//===- DiagnosticHandler.h - Diagnostics that show what they point at -----===//
//
// A diagnostic handler for tools that read AIGER files: it prints what MLIR's
// source manager handler prints, except that a long source line is cut to a
// window around the column instead of being echoed whole, and binary data is
// shown as escaped bytes around the byte a diagnostic points at.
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
/// A source line longer than `maxLineWidth` bytes is shown as a window of at
/// most `windowRadius` bytes on either side of the column, with "..." where
/// it was cut and bytes outside printable ASCII shown as '.', so that a
/// diagnostic stays a few hundred bytes long whatever the line.
///
/// A line that is not text (it holds control bytes other than tabs, or is
/// not UTF-8), such as the AND gates of a binary AIGER file, is shown as the
/// byte offset of the position and the `binaryWindowRadius` bytes on either
/// side of it, across line ends, with "..." where they were cut and every
/// byte outside printable ASCII, and '\', escaped as "\xHH"; the caret
/// stands under the byte itself. The import's diagnostics record that byte
/// beside their location: in binary data the column, which counts from the
/// last '\n' or '\r' byte as the source manager counts, does not tell it.
/// The "file:line:col" of the message stays that of the location.
///
/// Diagnostics on text lines of at most `maxLineWidth` bytes print exactly
/// as with `mlir::SourceMgrDiagnosticHandler`.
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
  /// Text lines of at most this many bytes are shown whole.
  static constexpr unsigned maxLineWidth = 256;
  /// Bytes shown on either side of the column of a longer text line.
  static constexpr unsigned windowRadius = 100;
  /// Bytes shown on either side of the position in binary data.
  static constexpr unsigned binaryWindowRadius = 16;

  WindowedDiagnosticHandler(llvm::SourceMgr &mgr, mlir::MLIRContext *ctx,
                            llvm::raw_ostream &os);
  WindowedDiagnosticHandler(llvm::SourceMgr &mgr, mlir::MLIRContext *ctx);

private:
  /// What a diagnostic shows of its source.
  struct Excerpt;
  Excerpt findExcerpt(mlir::Diagnostic &diag);
  /// Prints one diagnostic, or one of its notes.
  void emit(mlir::Diagnostic &diag, const Excerpt &excerpt,
            bool displaySourceLine);
  void handle(mlir::Diagnostic &diag);
};

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_DIAGNOSTICHANDLER_H
