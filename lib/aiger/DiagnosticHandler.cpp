//===- DiagnosticHandler.cpp - Diagnostics that show a window of long lines ===//

#include "aiger/DiagnosticHandler.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Location.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/WithColor.h"

using namespace mlir;
using namespace varn::aiger;

// Prints diagnostics so that a very long source line shows only as a stretch around the reported
// column, with a caret under it. The constructor installs `handle`, which asks `findLongLine`
// about the diagnostic and its notes. If none sits on a long line, the base class prints the whole
// diagnostic; otherwise each part goes through `emit`, which decides again for its own location.
WindowedDiagnosticHandler::WindowedDiagnosticHandler(llvm::SourceMgr &mgr,
                                                     MLIRContext *ctx,
                                                     raw_ostream &os)
    : SourceMgrDiagnosticHandler(mgr, ctx, os) {
  setHandler([this](Diagnostic &diag) { handle(diag); });
}

WindowedDiagnosticHandler::WindowedDiagnosticHandler(llvm::SourceMgr &mgr,
                                                     MLIRContext *ctx)
    : WindowedDiagnosticHandler(mgr, ctx, llvm::errs()) {}

// Returns the line and the zero-based offset of the location in it, or an empty line when there is
// nothing to cut. The line is a view into the source manager's buffer, not a copy.
std::pair<StringRef, size_t>
WindowedDiagnosticHandler::findLongLine(Location loc) {
  auto fileLoc = loc->findInstanceOf<FileLineColLoc>();
  if (!fileLoc || fileLoc.getLine() == 0 || fileLoc.getColumn() == 0)
    return {};
  const llvm::MemoryBuffer *buffer =
      getBufferForFile(fileLoc.getFilename().getValue());
  if (!buffer)
    return {};
  // Buffer IDs start at 1. The loop has no end test, so it relies on `mgr` holding `buffer`.
  unsigned bufferID = 1;
  while (mgr.getMemoryBuffer(bufferID) != buffer)
    ++bufferID;
  SMLoc position = mgr.FindLocForLineAndColumn(bufferID, fileLoc.getLine(),
                                               fileLoc.getColumn());
  if (!position.isValid())
    return {};
  // A line ends at '\n' or '\r', as the source manager shows it.
  StringRef text = buffer->getBuffer();
  size_t column = position.getPointer() - text.data();
  // Looks only at characters before `column`, so a position on the line end still belongs to the
  // line it ends. In "ab\ncdef\n", column 5 gives begin 3, end 7 and offset 2.
  size_t begin = text.find_last_of("\n\r", column);
  begin = begin == StringRef::npos ? 0 : begin + 1;
  size_t end = std::min(text.find_first_of("\n\r", column), text.size());
  if (end - begin <= maxLineWidth)
    return {};
  return {text.slice(begin, end), column - begin};
}

/// The source manager's kind of a diagnostic of `severity`.
static llvm::SourceMgr::DiagKind getDiagKind(DiagnosticSeverity severity) {
  switch (severity) {
  case DiagnosticSeverity::Note:
    return llvm::SourceMgr::DK_Note;
  case DiagnosticSeverity::Warning:
    return llvm::SourceMgr::DK_Warning;
  case DiagnosticSeverity::Error:
    return llvm::SourceMgr::DK_Error;
  case DiagnosticSeverity::Remark:
    return llvm::SourceMgr::DK_Remark;
  }
  llvm_unreachable("unknown diagnostic severity");
}

void WindowedDiagnosticHandler::emit(Location loc, const Twine &message,
                                     DiagnosticSeverity severity,
                                     bool displaySourceLine) {
  auto [line, column] =
      displaySourceLine ? findLongLine(loc) : std::pair<StringRef, size_t>();
  if (line.empty())
    return emitDiagnostic(loc, message, severity, displaySourceLine);

  // Not null here, since a non-empty `line` came from this same lookup.
  auto fileLoc = loc->findInstanceOf<FileLineColLoc>();
  std::string position = (fileLoc.getFilename().getValue() + ":" +
                          Twine(fileLoc.getLine()) + ":" +
                          Twine(fileLoc.getColumn()))
                             .str();
  // The position goes in as the file name, so that no source line is printed with the message.
  llvm::SMDiagnostic(position, getDiagKind(severity), message.str())
      .print(nullptr, os);

  size_t begin = column > windowRadius ? column - windowRadius : 0;
  size_t end = std::min<size_t>(line.size(), column + windowRadius + 1);
  StringRef cutBefore = begin ? "..." : "";
  os << cutBefore;
  // One character per byte, tabs included, keeps the caret aligned.
  for (char c : line.slice(begin, end))
    os << (c >= ' ' && c <= '~' ? c : '.');
  os << (end < line.size() ? "...\n" : "\n");
  // With a radius of 40 and column 100, the window starts at 60 and the caret follows 3 + 40
  // blanks.
  llvm::WithColor(os, llvm::raw_ostream::GREEN, /*Bold=*/true)
      << std::string(cutBefore.size() + column - begin, ' ') << "^\n";
}

void WindowedDiagnosticHandler::handle(Diagnostic &diag) {
  bool anyLongLine = !findLongLine(diag.getLocation()).first.empty() ||
                     llvm::any_of(diag.getNotes(), [&](Diagnostic &note) {
                       return !findLongLine(note.getLocation()).first.empty();
                     });
  if (!anyLongLine)
    return emitDiagnostic(diag);

  // As MLIR's handler does, a note shows its source line only when its
  // location differs from the one before.
  Location loc = diag.getLocation();
  emit(loc, diag.str(), diag.getSeverity(), /*displaySourceLine=*/true);
  for (Diagnostic &note : diag.getNotes()) {
    emit(note.getLocation(), note.str(), note.getSeverity(),
         /*displaySourceLine=*/loc != note.getLocation());
    loc = note.getLocation();
  }
}
