//===- ExportTest.cpp - Export of deep modules and failed exports ---------===//
//
// A chain of a million gates whose ops stand last first exports, without
// exhausting the stack, to the same file as the chain in order, and comes
// back whole through a gzip export; and a failed export writes nothing to
// the stream.
//
//===----------------------------------------------------------------------===//

#include "aiger/ExportAIGER.h"
#include "Support/DeepCircuits.h"
#include "Support/ImportText.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <string>

using namespace mlir;

namespace {

using varn::testing::DeepShape;
using varn::testing::generateDeepCircuit;
constexpr unsigned numGates = varn::testing::numDeepGates;

/// Imports `text` and exports the module as ASCII and as binary.
std::pair<std::string, std::string> importAndExport(const std::string &text) {
  MLIRContext context(MLIRContext::Threading::DISABLED);
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  EXPECT_TRUE(succeeded(
      varn::testing::importText(context, text, "chain.aag", *module)));
  auto hwModule = cast<ondo::OndoModuleOp>(module->getBody()->front());
  std::pair<std::string, std::string> result;
  llvm::raw_string_ostream ascii(result.first), binary(result.second);
  varn::aiger::ExportAIGEROptions options;
  options.binary = false;
  EXPECT_TRUE(succeeded(varn::aiger::exportAIGER(hwModule, ascii, options)));
  EXPECT_TRUE(succeeded(varn::aiger::exportAIGER(hwModule, binary)));
  return result;
}

TEST(ExportAIGER, DeepChainInEitherOrder) {
  std::string inOrder = generateDeepCircuit(DeepShape::ChainBackward);
  auto [asciiInOrder, binaryInOrder] = importAndExport(inOrder);
  auto [asciiLastFirst, binaryLastFirst] =
      importAndExport(generateDeepCircuit(DeepShape::ChainForward));
  // The chain in order is canonical ASCII, so it comes back unchanged; the
  // chain last first is numbered the same.
  EXPECT_EQ(asciiInOrder, inOrder);
  EXPECT_EQ(asciiLastFirst, inOrder);
  EXPECT_EQ(binaryLastFirst, binaryInOrder);
  // Header, output line, then per gate two deltas: the first gate is 4 over
  // 3 and 2 (deltas 1, 1), the second 6 over 4 and 3 (deltas 2, 1).
  std::string header = "aig " + std::to_string(numGates + 1) + " 1 0 1 " +
                       std::to_string(numGates) + "\n" +
                       std::to_string(2 * (numGates + 1)) + "\n";
  EXPECT_EQ(binaryInOrder.substr(0, header.size() + 4),
            header + std::string("\x01\x01\x02\x01", 4));
}

/// The options of an import that keeps everything a file holds.
varn::aiger::ImportAIGEROptions keepAll() {
  varn::aiger::ImportAIGEROptions options;
  options.keepInitialValues = true;
  options.buildLiveness = true;
  options.keepComment = true;
  return options;
}

TEST(ExportAIGER, GzipOfDeepChainReadsBack) {
  // Megabytes of text, so that the stream deflates in many pieces; a
  // comment section without a final line end.
  std::string text = generateDeepCircuit(DeepShape::ChainBackward) +
                     "c\nkept\n\tas it is";
  MLIRContext context(MLIRContext::Threading::DISABLED);
  varn::aiger::ImportAIGEROptions options = keepAll();
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  ASSERT_TRUE(succeeded(varn::testing::importText(context, text, "chain.aag",
                                                  *module, &options)));
  std::string compressed;
  llvm::raw_string_ostream os(compressed);
  varn::aiger::ExportAIGEROptions gzip;
  gzip.binary = false;
  gzip.gzip = true;
  ASSERT_TRUE(succeeded(varn::aiger::exportAIGER(
      cast<ondo::OndoModuleOp>(module->getBody()->front()), os, gzip)));
  EXPECT_TRUE(StringRef(compressed).starts_with("\x1f\x8b"));
  EXPECT_LT(compressed.size(), text.size() / 2);

  OwningOpRef<ModuleOp> again(ModuleOp::create(UnknownLoc::get(&context)));
  ASSERT_TRUE(succeeded(varn::testing::importText(
      context, compressed, "chain.aag.gz", *again, &options)));
  std::string ascii;
  llvm::raw_string_ostream asciiStream(ascii);
  gzip.gzip = false;
  ASSERT_TRUE(succeeded(varn::aiger::exportAIGER(
      cast<ondo::OndoModuleOp>(again->getBody()->front()), asciiStream,
      gzip)));
  EXPECT_TRUE(ascii == text);
}

TEST(ExportAIGER, FailedExportWritesNothing) {
  DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  MLIRContext context(registry);
  // Everything but the last op could be written; the last closes a cycle.
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(R"mlir(
    ondo.module @m("a": i1, "clock": !rilt.clock) -> ("y": i1) {
    ^bb0(%a: i1, %clock: !rilt.clock):
      %q = rilt.compreg %a, %clock name "q" : i1
      %0 = mavo.aig.and_inv %a, not %q : i1
      %1 = mavo.aig.and_inv %2, %0 : i1
      %2 = mavo.aig.and_inv %1, %a : i1
      ondo.output %0 : i1
    }
  )mlir", &context);
  ASSERT_TRUE(module);
  std::string messages;
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    messages += diag.str() + "\n";
  });
  std::string written;
  llvm::raw_string_ostream os(written);
  EXPECT_TRUE(failed(varn::aiger::exportAIGER(
      cast<ondo::OndoModuleOp>(module->getBody()->front()), os)));
  EXPECT_EQ(written, "");
  EXPECT_NE(messages.find("is on a combinational cycle"), std::string::npos)
      << messages;
}

} // namespace
