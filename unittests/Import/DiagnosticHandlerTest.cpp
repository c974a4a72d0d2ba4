//===- DiagnosticHandlerTest.cpp - The handler that cuts long lines -------===//
//
// On short text lines the windowed handler prints what MLIR's handler prints,
// notes included; on a line of megabytes it prints a few hundred bytes.
//
//===----------------------------------------------------------------------===//

#include "aiger/DiagnosticHandler.h"
#include "aiger/ImportAIGER.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <string>

using namespace mlir;

namespace {

/// What a handler of type `Handler` prints for the import of `text`.
template <typename Handler> std::string importMessages(StringRef text) {
  MLIRContext context;
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBuffer(text, "f.aag"),
                               llvm::SMLoc());
  std::string messages;
  llvm::raw_string_ostream os(messages);
  Handler handler(sourceMgr, &context, os);
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  TimingScope ts;
  (void)varn::aiger::importAIGER(sourceMgr, &context, ts, *module, nullptr);
  return messages;
}

TEST(WindowedDiagnosticHandler, ShortLinesPrintAsMLIRPrintsThem) {
  // An error with a note (a comment section written without its line end),
  // a warning with a note, an error at the end of a line, the same with
  // "\r\n" line ends, and one on a line of UTF-8 text.
  for (StringRef text : {"aag 1 1 0 1 0\n2\n2\ncomment",
                         "aag 1 1 0 0 0 0 0 1 0\n2\n1\n2\n",
                         "aag 1 1 0 1 0\n2\n2 x\n",
                         "aag 1 1 0 1 0\r\n2\r\n2 x\r\n",
                         "aag 1 1 0 1 0\n2\n2 \xc3\xa9\t!\n"}) {
    std::string windowed =
        importMessages<varn::aiger::WindowedDiagnosticHandler>(text);
    EXPECT_FALSE(windowed.empty()) << text.str();
    EXPECT_EQ(windowed, importMessages<SourceMgrDiagnosticHandler>(text));
  }
}

TEST(WindowedDiagnosticHandler, LongLineGivesAWindow) {
  std::string text = "aag 1 1 0 1 0\n2\n2" + std::string(5000000, ' ') + "x\n";
  std::string messages =
      importMessages<varn::aiger::WindowedDiagnosticHandler>(text);
  EXPECT_LT(messages.size(), 1000u);
  // Both errors of the line, each with its window and caret.
  EXPECT_EQ(messages.find("f.aag:3:5000002: error: expected newline\n..."), 0u)
      << messages;
  EXPECT_NE(messages.find(std::string(100, ' ') + "x\n" +
                          std::string(103, ' ') + "^\n"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("f.aag:3:1: error: failed to parse output literal\n"
                          "2" +
                          std::string(100, ' ') + "...\n^\n"),
            std::string::npos)
      << messages;
}

TEST(WindowedDiagnosticHandler, NoteOnALongLineGivesAWindowToo) {
  // A comment section written without its line end: an error after the
  // long identifier, and a note at its start.
  std::string text = "aag 1 1 0 1 0\n2\n2\nc" + std::string(5000, 'o');
  std::string messages =
      importMessages<varn::aiger::WindowedDiagnosticHandler>(text);
  EXPECT_LT(messages.size(), 1000u);
  EXPECT_NE(messages.find("f.aag:4:5002: error: failed to parse symbol "
                          "position\n..."),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("f.aag:4:1: note: a comment section starts with a "
                          "line holding only \"c\"\nc" +
                          std::string(100, 'o') + "...\n^\n"),
            std::string::npos)
      << messages;
}

} // namespace
