//===- DiagnosticHandler.cpp - Diagnostics that show what they point at ---===//

#include "aiger/DiagnosticHandler.h"
#include "aiger/SourcePosition.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Location.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/ConvertUTF.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/WithColor.h"

using namespace mlir;
using namespace varn::aiger;

struct WindowedDiagnosticHandler::Excerpt {
  enum Kind {
    /// As MLIR's handler shows it: the whole line, or nothing.
    Plain,
    /// A window of the long line `text` around `position`.
    Window,
    /// The bytes of the buffer `text` around `position`, escaped.
    Bytes,
  };
  Kind kind = Plain;
  StringRef text;
  size_t position = 0;
};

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

/// Whether `line` can go to a terminal as it is: UTF-8 without control
/// characters other than tabs.
static bool isText(StringRef line) {
  if (llvm::any_of(line, [](char c) {
        return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f;
      }))
    return false;
  const auto *begin = reinterpret_cast<const llvm::UTF8 *>(line.begin());
  return llvm::isLegalUTF8String(
      &begin, reinterpret_cast<const llvm::UTF8 *>(line.end()));
}

WindowedDiagnosticHandler::Excerpt
WindowedDiagnosticHandler::findExcerpt(Diagnostic &diag) {
  auto fileLoc = diag.getLocation()->findInstanceOf<FileLineColLoc>();
  if (!fileLoc)
    return {};
  const llvm::MemoryBuffer *buffer =
      getBufferForFile(fileLoc.getFilename().getValue());
  if (!buffer)
    return {};
  StringRef text = buffer->getBuffer();

  // The byte the line and column name, as the source manager finds it (and
  // MLIR's handler shows it).
  SMLoc named;
  if (fileLoc.getLine() != 0 && fileLoc.getColumn() != 0) {
    unsigned bufferID = 1;
    while (mgr.getMemoryBuffer(bufferID) != buffer)
      ++bufferID;
    named = mgr.FindLocForLineAndColumn(bufferID, fileLoc.getLine(),
                                        fileLoc.getColumn());
  }

  // The byte the diagnostic recorded, when it lies in this buffer; else the
  // named one.
  size_t position;
  uintptr_t recorded = getSourcePosition(diag);
  uintptr_t start = reinterpret_cast<uintptr_t>(text.data());
  if (recorded >= start && recorded - start <= text.size()) {
    position = recorded - start;
    // After a '\r' data byte the column names another byte, whose line MLIR's
    // handler would show raw: show the recorded byte's surroundings instead.
    if (named.getPointer() != text.data() + position)
      return {Excerpt::Bytes, text, position};
  } else {
    if (!named.isValid())
      return {};
    position = named.getPointer() - text.data();
  }

  // A line ends at '\n' or '\r', as the source manager shows it.
  size_t begin = text.find_last_of("\n\r", position);
  begin = begin == StringRef::npos ? 0 : begin + 1;
  size_t end = std::min(text.find_first_of("\n\r", position), text.size());
  StringRef line = text.slice(begin, end);
  if (!isText(line))
    return {Excerpt::Bytes, text, position};
  if (line.size() > maxLineWidth)
    return {Excerpt::Window, line, position - begin};
  return {};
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

void WindowedDiagnosticHandler::emit(Diagnostic &diag, const Excerpt &excerpt,
                                     bool displaySourceLine) {
  Location loc = diag.getLocation();
  if (!displaySourceLine || excerpt.kind == Excerpt::Plain)
    return emitDiagnostic(loc, diag.str(), diag.getSeverity(),
                          displaySourceLine);

  auto fileLoc = loc->findInstanceOf<FileLineColLoc>();
  std::string position = (fileLoc.getFilename().getValue() + ":" +
                          Twine(fileLoc.getLine()) + ":" +
                          Twine(fileLoc.getColumn()))
                             .str();
  llvm::SMDiagnostic(position, getDiagKind(diag.getSeverity()), diag.str())
      .print(nullptr, os);

  // The shown bytes, "..." where they were cut, and the caret's column.
  StringRef text = excerpt.text;
  size_t radius =
      excerpt.kind == Excerpt::Bytes ? binaryWindowRadius : windowRadius;
  size_t begin = excerpt.position > radius ? excerpt.position - radius : 0;
  size_t end = std::min<size_t>(text.size(), excerpt.position + radius + 1);
  std::string shown;
  if (excerpt.kind == Excerpt::Bytes)
    shown = ("byte " + Twine(excerpt.position) + ": ").str();
  if (begin)
    shown += "...";
  size_t caret = 0;
  for (size_t i = begin; i != end; ++i) {
    if (i == excerpt.position)
      caret = shown.size();
    char c = text[i];
    bool printable = c >= ' ' && c <= '~';
    if (excerpt.kind == Excerpt::Window)
      shown += printable ? c : '.';
    else if (printable && c != '\\')
      shown += c;
    else
      shown += "\\x" + llvm::utohexstr(static_cast<unsigned char>(c),
                                       /*LowerCase=*/true, /*Width=*/2);
  }
  if (excerpt.position == end)
    caret = shown.size();
  if (end < text.size())
    shown += "...";
  os << shown << '\n';
  llvm::WithColor(os, llvm::raw_ostream::GREEN, /*Bold=*/true)
      << std::string(caret, ' ') << "^\n";
}

void WindowedDiagnosticHandler::handle(Diagnostic &diag) {
  Excerpt excerpt = findExcerpt(diag);
  SmallVector<Excerpt> noteExcerpts;
  for (Diagnostic &note : diag.getNotes())
    noteExcerpts.push_back(findExcerpt(note));
  if (excerpt.kind == Excerpt::Plain &&
      llvm::all_of(noteExcerpts, [](const Excerpt &note) {
        return note.kind == Excerpt::Plain;
      }))
    return emitDiagnostic(diag);

  // As MLIR's handler does, a note shows its source line only when its
  // location differs from the one before.
  Location loc = diag.getLocation();
  emit(diag, excerpt, /*displaySourceLine=*/true);
  for (auto [note, noteExcerpt] : llvm::zip(diag.getNotes(), noteExcerpts)) {
    emit(note, noteExcerpt, /*displaySourceLine=*/loc != note.getLocation());
    loc = note.getLocation();
  }
}
