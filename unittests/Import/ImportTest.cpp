//===- ImportTest.cpp - The import entry point and its caller's module ----===//

#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Mavo.h"
#include "varn/Dialect/Ondo.h"
#include "varn/Dialect/Pesk.h"
#include "varn/Dialect/Rilt.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

using namespace mlir;
using varn::aiger::ImportAIGEROptions;

namespace {

/// The worked example: en, q and out around one gate.
constexpr llvm::StringLiteral workedExample =
    "aag 3 1 1 1 1\n2\n4 6\n6\n6 2 5\n"
    "i0 en\nl0 q\no0 out\nc\n";

/// Imports `text` into `module`, collecting the error messages and the file
/// names of their locations.
struct Importer {
  // Declared first so that it is destroyed last: the handler below unregisters from this context
  // in its destructor. Modules made with makeModule also live in it, so the tests declare them
  // after the Importer.
  MLIRContext context;
  std::vector<std::string> errors;
  // Runs parallel to `errors`: the handler appends one entry to both for an error, so equal
  // indexes belong together.
  std::vector<std::string> errorFiles;
  ScopedDiagnosticHandler handler{
      &context, [this](Diagnostic &diag) {
        // Returning success marks a warning or remark as handled, so it is dropped here and not
        // passed on to another handler.
        if (diag.getSeverity() != DiagnosticSeverity::Error)
          return success();
        errors.push_back(diag.str());
        // An error without a file location is recorded under a placeholder, which makes a test
        // that compares file names fail instead of skipping the entry.
        auto loc = dyn_cast<FileLineColLoc>(diag.getLocation());
        errorFiles.push_back(loc ? loc.getFilename().str() : "not a file");
        return success();
      }};

  OwningOpRef<ModuleOp> makeModule() {
    return ModuleOp::create(UnknownLoc::get(&context));
  }

  // Errors accumulate over several runs on one Importer; a test that needs a fresh list clears it
  // itself. The source manager dies on return, but locations keep their file name in the context,
  // so they can still be read from the module afterwards.
  LogicalResult run(ModuleOp module, StringRef text,
                    const ImportAIGEROptions *options = nullptr,
                    StringRef bufferName = "test.aag") {
    llvm::SourceMgr sourceMgr;
    // The copy ends in a null byte whatever `text` points to, and `bufferName` is where the file
    // name in the locations comes from.
    sourceMgr.AddNewSourceBuffer(
        llvm::MemoryBuffer::getMemBufferCopy(text, bufferName), SMLoc());
    TimingScope ts;
    return varn::aiger::importAIGER(sourceMgr, &context, ts, module, options);
  }
};

std::string print(Operation *op, OpPrintingFlags flags = {}) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os, flags);
  return text;
}

// Names come in body order, which the tests use to check where the import inserts. Every top-level
// operation must have a string `sym_name`, since the attribute is read unchecked. The returned
// references point into attributes owned by the context, so they outlive an erased operation.
std::vector<StringRef> symbolNames(ModuleOp module) {
  std::vector<StringRef> names;
  for (Operation &op : *module.getBody())
    names.push_back(op.getAttrOfType<StringAttr>("sym_name").getValue());
  return names;
}

TEST(Import, ModuleName) {
  struct Case {
    const char *what;
    // Keeps two cases apart that both end in the default name: no options record at all, and a
    // record whose name is empty.
    std::optional<std::string> topName; // none: null options
    const char *expected;
  };
  const Case cases[] = {
      {"null options", std::nullopt, "aiger_top"},
      {"empty name", std::string(), "aiger_top"},
      {"given name", std::string("my top.v2"), "my top.v2"},
      {"default record", std::string("aiger_top"), "aiger_top"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Importer importer;
    OwningOpRef<ModuleOp> module = importer.makeModule();
    // Lives outside the `if` because the import gets a pointer into it; without a value that
    // pointer is null.
    std::optional<ImportAIGEROptions> options;
    if (c.topName)
      options = ImportAIGEROptions{*c.topName};
    ASSERT_TRUE(succeeded(
        importer.run(*module, workedExample, options ? &*options : nullptr)));
    EXPECT_EQ(symbolNames(*module), std::vector<StringRef>{c.expected});
    EXPECT_TRUE(succeeded(verify(*module)));
  }
}

TEST(Import, ExistingOperationsStayAfterTheNewModule) {
  Importer importer;
  // A new context does not know this dialect, and the parser below needs it before it can read
  // `ondo.module`.
  importer.context.loadDialect<ondo::OndoDialect>();
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
      "ondo.module @first() -> () {\n  ondo.output\n}\n"
      "ondo.module @second() -> () {\n  ondo.output\n}\n",
      &importer.context);
  ASSERT_TRUE(module);
  ASSERT_TRUE(succeeded(importer.run(*module, workedExample)));
  // The new module goes to the front of the body, and the two parsed ones keep their order behind
  // it.
  EXPECT_EQ(symbolNames(*module),
            (std::vector<StringRef>{"aiger_top", "first", "second"}));
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST(Import, TwoImportsInOneContext) {
  Importer importer;
  OwningOpRef<ModuleOp> first = importer.makeModule();
  OwningOpRef<ModuleOp> second = importer.makeModule();
  ImportAIGEROptions options{"other"};
  ASSERT_TRUE(succeeded(importer.run(*first, workedExample)));
  // Two inputs (2 and 4), no latch, and gate 6 = 2 AND 4 as the output. The missing latch is what
  // tells this circuit from the worked example in the register checks below.
  ASSERT_TRUE(succeeded(
      importer.run(*second, "aag 3 2 0 1 1\n2\n4\n6\n6 2 4\n", &options)));
  EXPECT_TRUE(importer.errors.empty());
  EXPECT_EQ(symbolNames(*first), std::vector<StringRef>{"aiger_top"});
  EXPECT_EQ(symbolNames(*second), std::vector<StringRef>{"other"});
  EXPECT_TRUE(succeeded(verify(*first)));
  EXPECT_TRUE(succeeded(verify(*second)));
  // Each module holds its own circuit.
  EXPECT_NE(print(*first).find("rilt.compreg"), std::string::npos);
  EXPECT_EQ(print(*second).find("rilt.compreg"), std::string::npos);
  // Inputs without a symbol are named by position counted from 0, so the second one is input_1.
  EXPECT_NE(print(*second).find("\"input_1\": i1"), std::string::npos);
}

/// A file that fails while it is read, at any stage, or because it defines a
/// literal twice, leaves the caller's module as it was, locations included.
/// Every error is located in the buffer, or in "<unknown>" when the buffer
/// has no name.
TEST(Import, FailureBeforeConstructionLeavesModuleUnchanged) {
  struct Case {
    const char *stage;
    // Passed on as a C string, so a case, the binary one included, must not contain a zero byte.
    const char *text;
    const char *firstError;
    StringRef bufferName = "test.aag";
  };
  // Each text breaks at one stage. The first header has four numbers instead of five, and 5 is
  // odd, an inverted literal, so it cannot name a latch. In the binary case gate 0 is 6 with
  // deltas 2 and 2, hence 4 and 2; gate 1 then starts with 0x84, whose high bit announces another
  // byte, but the buffer ends.
  const Case cases[] = {
      {"header", "aag 1 1 0 1\n", "expected number"},
      {"latches", "aag 3 1 1 0 0\n2\n5 2\n",
       "invalid latch current state literal"},
      {"ASCII gates", "aag 2 1 0 0 1\n2\n4 2 3 9\n", "expected newline"},
      // Gate 0 reads, gate 1 is cut short after its first byte.
      {"binary gates", "aig 4 2 0 1 2\n8\n\x02\x02\x84",
       "failed to parse binary AND gate deltas"},
      {"symbol table", "aag 1 1 0 1 0\n2\n2\ni0 a\no0 b\tc\n",
       "expected newline"},
      {"definitions", "aag 2 1 1 0 0\n2\n2 0\n", "literal 2 is defined twice"},
      {"unnamed buffer", "aag 1 1 0 0\r\n", "expected number", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stage);
    Importer importer;
    importer.context.loadDialect<ondo::OndoDialect>();
    // Naming the source gives the kept operations file locations of their own, so the printed
    // comparison would also show a changed location.
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
        "ondo.module @kept() -> () {\n  ondo.output\n}\n", &importer.context,
        "caller.mlir");
    ASSERT_TRUE(module);
    OpPrintingFlags withLocations;
    withLocations.enableDebugInfo();
    std::string before = print(*module, withLocations);
    EXPECT_TRUE(failed(importer.run(*module, c.text, nullptr, c.bufferName)));
    // Stops here if nothing was reported, since front() on an empty vector is undefined.
    ASSERT_FALSE(importer.errors.empty());
    EXPECT_EQ(importer.errors.front(), c.firstError);
    std::string expectedFile =
        c.bufferName.empty() ? "<unknown>" : c.bufferName.str();
    for (const std::string &file : importer.errorFiles)
      EXPECT_EQ(file, expectedFile);
    EXPECT_EQ(print(*module, withLocations), before);
  }
}

/// An undefined output literal fails after the gates were built: the partial
/// module stays first in the caller's module and can be printed and erased.
/// It does not verify, since its outputs were never connected.
TEST(Import, FailureInConstructionLeavesPartialModule) {
  Importer importer;
  importer.context.loadDialect<ondo::OndoDialect>();
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
      "ondo.module @kept() -> () {\n  ondo.output\n}\n", &importer.context);
  ASSERT_TRUE(module);
  // The header admits variables up to 3. Gate 4 = 2 AND NOT 2 is built, but output 6 is variable
  // 3, which is in range and defined by nothing, so the failure comes only when the outputs are
  // connected.
  ASSERT_TRUE(failed(importer.run(*module, "aag 3 1 0 1 1\n2\n6\n4 2 3\n")));
  EXPECT_EQ(importer.errors,
            std::vector<std::string>{"undefined literal in output"});
  ASSERT_EQ(symbolNames(*module),
            (std::vector<StringRef>{"aiger_top", "kept"}));

  auto partial = cast<ondo::OndoModuleOp>(module->getBody()->front());
  unsigned gates = 0;
  partial.walk([&](mavo::aig::AndInverterOp) { ++gates; });
  EXPECT_EQ(gates, 1u);
  // The terminator already exists but has no operands, although the module declares one output;
  // the verifier complains about this mismatch below.
  EXPECT_EQ(partial.getBodyBlock()->getTerminator()->getNumOperands(), 0u);

  std::string text = print(partial);
  EXPECT_NE(text.find("aiger_top"), std::string::npos);
  EXPECT_NE(text.find("mavo.aig.and_inv"), std::string::npos);

  // Drops the import's error so that the count below covers the verifier's alone.
  importer.errors.clear();
  EXPECT_TRUE(failed(verify(partial)));
  ASSERT_EQ(importer.errors.size(), 1u);
  EXPECT_NE(importer.errors[0].find("'ondo.output' op has 0 operands"),
            std::string::npos)
      << importer.errors[0];

  // Erasing unlinks the operation from the caller's module and frees it, so `partial` must not be
  // used after this.
  partial.erase();
  EXPECT_EQ(symbolNames(*module), std::vector<StringRef>{"kept"});
  EXPECT_TRUE(succeeded(verify(*module)));
}

/// A gate that refers to a later gate which fails to build, before any
/// register's next state is connected: the dangling references (the later
/// gate, the register's input) are left as `ondo.unresolved`, and with no
/// outputs to connect the partial module verifies.
TEST(Import, FailedForwardReferenceIsUnresolved) {
  Importer importer;
  OwningOpRef<ModuleOp> module = importer.makeModule();
  // Latch 4 has next state 6, gate 6 = 4 AND 8 refers forward to gate 8, and gate 8 = 2 AND 10
  // fails because variable 5 is within the header's maximum but never defined.
  ASSERT_TRUE(
      failed(importer.run(*module, "aag 5 1 1 0 2\n2\n4 6\n6 4 8\n8 2 10\n")));
  EXPECT_EQ(importer.errors, std::vector<std::string>{
                                 "failed to get operand values for AND gate"});
  ASSERT_EQ(symbolNames(*module), std::vector<StringRef>{"aiger_top"});
  auto partial = cast<ondo::OndoModuleOp>(module->getBody()->front());

  unsigned unresolved = 0;
  partial.walk([&](ondo::UnresolvedOp) { ++unresolved; });
  // One stands for gate 8 as an operand of gate 6, the other for the register's next state, which
  // had not been connected yet.
  EXPECT_EQ(unresolved, 2u);
  // Starts out null and is set by the walk, so the assertion below also proves that a register was
  // found.
  rilt::CompRegOp reg;
  partial.walk([&](rilt::CompRegOp op) { reg = op; });
  ASSERT_TRUE(reg);
  EXPECT_TRUE(reg.getInput().getDefiningOp<ondo::UnresolvedOp>());
  mavo::aig::AndInverterOp gate;
  partial.walk([&](mavo::aig::AndInverterOp op) { gate = op; });
  ASSERT_TRUE(gate);
  // Operands keep the order of the file: literal 4 is the register's output, literal 8 the gate
  // that was never built.
  EXPECT_EQ(gate->getOperand(0), reg.getResult());
  EXPECT_TRUE(gate->getOperand(1).getDefiningOp<ondo::UnresolvedOp>());
  EXPECT_TRUE(succeeded(verify(*module)));
  EXPECT_NE(print(*module).find("ondo.unresolved"), std::string::npos);
  partial.erase();
  EXPECT_TRUE(module->getBody()->empty());
}

/// With initial values kept, a cycle of resets is found before anything is
/// built, as a cycle of gates is: the caller's module stays as it was. A
/// reset to a variable nothing defines fails while building, as a next state
/// does: the register is left with its initial value unresolved.
TEST(Import, ResetErrorsFollowThePartialModuleRules) {
  ImportAIGEROptions options;
  options.keepInitialValues = true;
  Importer importer;
  OwningOpRef<ModuleOp> module = importer.makeModule();
  ASSERT_TRUE(failed(importer.run(
      *module, "aag 4 1 2 0 1\n2\n4 2 8\n6 4 4\n8 2 7\n", &options)));
  EXPECT_EQ(importer.errors,
            std::vector<std::string>{
                "latch resets form a cycle through latches 4 and 6"});
  EXPECT_TRUE(module->getBody()->empty());

  importer.errors.clear();
  ASSERT_TRUE(failed(importer.run(
      *module, "aag 4 1 2 0 0\n2\n4 2 1\n6 4 9\n", &options)));
  EXPECT_EQ(importer.errors, std::vector<std::string>{
                                 "undefined literal in latch initial value"});
  ASSERT_EQ(symbolNames(*module), std::vector<StringRef>{"aiger_top"});
  SmallVector<rilt::CompRegOp> registers;
  module->walk([&](rilt::CompRegOp op) { registers.push_back(op); });
  ASSERT_EQ(registers.size(), 2u);
  EXPECT_TRUE(registers[0].getInitialAttr().getValue());
  ASSERT_TRUE(registers[1].getInitialValue());
  EXPECT_TRUE(
      registers[1].getInitialValue().getDefiningOp<ondo::UnresolvedOp>());
  EXPECT_EQ(registers[1].getInput(), registers[0].getResult());
  EXPECT_NE(print(*module).find("ondo.unresolved"), std::string::npos);
}

/// A file with every section the import drops by default: a latch that
/// starts at 1, an uninitialised one, a justice property, a fairness
/// constraint and a comment.
constexpr llvm::StringLiteral everySection =
    "aag 3 1 2 0 0 0 0 1 1\n2\n4 2 1\n6 4 6\n1\n5\n2\n"
    "i0 en\nl0 one\nl1 free\nj0 live\nf0 fair\nc\nkept\n";

TEST(Import, KeepEverythingKeepsWhatTheDefaultDrops) {
  struct Case {
    const char *what;
    ImportAIGEROptions options;
    bool kept;
  };
  const Case cases[] = {
      {"defaults", ImportAIGEROptions(), false},
      {"keep everything", ImportAIGEROptions::keepEverything(), true},
  };
  const char *keptParts[] = {
      "name \"one\" initial true", "name \"free\" uninitialized",
      "pesk.justice", "\"live\"", "pesk.fairness", "\"fair\"",
      "comment = \"kept\\0A\""};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Importer importer;
    OwningOpRef<ModuleOp> module = importer.makeModule();
    ASSERT_TRUE(succeeded(importer.run(*module, everySection, &c.options)));
    EXPECT_TRUE(succeeded(verify(*module)));
    std::string text = print(*module);
    for (const char *part : keptParts)
      EXPECT_EQ(text.find(part) != std::string::npos, c.kept)
          << part << " in\n" << text;
    // Names are kept either way.
    EXPECT_NE(text.find("\"en\""), std::string::npos) << text;
  }
  // The rest are the defaults.
  ImportAIGEROptions everything = ImportAIGEROptions::keepEverything();
  ImportAIGEROptions defaults;
  EXPECT_EQ(everything.topName, defaults.topName);
  EXPECT_EQ(everything.locations, defaults.locations);
  EXPECT_EQ(everything.maxObjects, defaults.maxObjects);
  EXPECT_FALSE(everything.progress);
}

TEST(Import, LoadsTheFourDialects) {
  const char *names[] = {"ondo", "mavo", "rilt", "pesk"};
  {
    Importer importer;
    for (const char *name : names)
      EXPECT_EQ(importer.context.getLoadedDialect(name), nullptr) << name;
    OwningOpRef<ModuleOp> module = importer.makeModule();
    // An empty circuit needs no gate or register, so this shows that loading the dialects does not
    // depend on which operations get created.
    ASSERT_TRUE(succeeded(importer.run(*module, "aag 0 0 0 0 0\n")));
    for (const char *name : names)
      EXPECT_NE(importer.context.getLoadedDialect(name), nullptr) << name;
  }
  {
    // Dialects loaded before are kept, the others are added.
    Importer importer;
    // The context owns its dialects, so comparing these pointers after the import shows that the
    // same instances are still in place.
    Dialect *rilt = importer.context.getOrLoadDialect<rilt::RiltDialect>();
    Dialect *ondo = importer.context.getOrLoadDialect<ondo::OndoDialect>();
    OwningOpRef<ModuleOp> module = importer.makeModule();
    ASSERT_TRUE(succeeded(importer.run(*module, workedExample)));
    EXPECT_EQ(importer.context.getLoadedDialect("rilt"), rilt);
    EXPECT_EQ(importer.context.getLoadedDialect("ondo"), ondo);
    for (const char *name : names)
      EXPECT_NE(importer.context.getLoadedDialect(name), nullptr) << name;
    EXPECT_TRUE(succeeded(verify(*module)));
  }
}

/// Operations carry the buffer's name; a buffer without one gives
/// "<unknown>".
TEST(Import, LocationFileName) {
  for (StringRef bufferName : {StringRef("circuit.aag"), StringRef()}) {
    Importer importer;
    OwningOpRef<ModuleOp> module = importer.makeModule();
    ASSERT_TRUE(
        succeeded(importer.run(*module, workedExample, nullptr, bufferName)));
    rilt::CompRegOp reg;
    module->walk([&](rilt::CompRegOp op) { reg = op; });
    ASSERT_TRUE(reg);
    auto loc = dyn_cast<FileLineColLoc>(reg.getLoc());
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc.getFilename().getValue(),
              bufferName.empty() ? StringRef("<unknown>") : bufferName);
    // The latch `4 6` is the third line of the worked example, after the header and the input
    // line, and the register is located at its first character.
    EXPECT_EQ(loc.getLine(), 3u);
    EXPECT_EQ(loc.getColumn(), 1u);
  }
}

/// `text` as a gzip stream of one member.
std::string compress(StringRef text) {
  z_stream stream = {};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  // deflateBound gives an upper limit for the whole input, so a single call with Z_FINISH has
  // enough room to reach Z_STREAM_END; the string is cut to the real size afterwards.
  std::string bytes(deflateBound(&stream, text.size()), '\0');
  // zlib's input pointer is not const by default, hence the cast; deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  stream.avail_in = text.size();
  stream.next_out = reinterpret_cast<Bytef *>(bytes.data());
  stream.avail_out = bytes.size();
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  bytes.resize(stream.total_out);
  deflateEnd(&stream);
  return bytes;
}

/// A library caller whose file is gzip-compressed gets the import of its
/// text: the same module, locations included, and diagnostics through its
/// own handler that show the lines of the text. The decompressed buffer
/// stays in the caller's source manager for that.
TEST(Import, GzipFileImportsAsItsText) {
  // Holds plain strings and a count, because the context, module and source manager of an import
  // are gone when the lambda returns.
  struct Result {
    std::string printed, diagnostics;
    unsigned numBuffers;
  };
  auto import = [](StringRef name, StringRef bytes) {
    MLIRContext context;
    llvm::SourceMgr sourceMgr;
    sourceMgr.AddNewSourceBuffer(
        llvm::MemoryBuffer::getMemBufferCopy(bytes, name), SMLoc());
    Result result;
    llvm::raw_string_ostream os(result.diagnostics);
    SourceMgrDiagnosticHandler handler(sourceMgr, &context, os);
    OwningOpRef<ModuleOp> module = ModuleOp::create(UnknownLoc::get(&context));
    TimingScope ts;
    // On failure `printed` stays empty, which the error case below relies on.
    if (succeeded(varn::aiger::importAIGER(sourceMgr, &context, ts, *module,
                                           nullptr))) {
      llvm::raw_string_ostream printed(result.printed);
      module->print(printed, OpPrintingFlags().enableDebugInfo());
    }
    // Counted after the import: 1 is the caller's buffer alone, 2 means the decompressed text was
    // added next to it.
    result.numBuffers = sourceMgr.getNumBuffers();
    return result;
  };

  Result plain = import("design.aag", workedExample);
  Result gzip = import("design.aag.gz", compress(workedExample));
  // Makes sure locations are really printed, as the comparison below would otherwise say nothing
  // about them. That comparison also shows that the .gz ending is dropped from the file name.
  ASSERT_NE(plain.printed.find("loc(\"design.aag\":3:1)"), std::string::npos)
      << plain.printed;
  EXPECT_EQ(gzip.printed, plain.printed);
  EXPECT_EQ(gzip.diagnostics, "");
  EXPECT_EQ(gzip.numBuffers, 2u);

  Result error =
      import("design.aag.gz", compress("aag 3 1 0 1 1\n2\n6\n6 2 9\n"));
  EXPECT_EQ(error.printed, "");
  EXPECT_EQ(error.diagnostics,
            "design.aag:4:1: error: AND gate literal exceeds maximum variable "
            "index\n6 2 9\n^\n");

  Result corrupt = import("design.aag.gz", "\x1f\x8b\x08\x00 not deflate");
  // When decompression fails no second buffer is added, and the error names the compressed file at
  // 0:0 because there is no line of text to point at.
  EXPECT_EQ(corrupt.numBuffers, 1u);
  EXPECT_NE(corrupt.diagnostics.find("design.aag.gz:0:0: error: "),
            std::string::npos)
      << corrupt.diagnostics;
}

} // namespace
