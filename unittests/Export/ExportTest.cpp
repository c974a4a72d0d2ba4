//===- ExportTest.cpp - Export of deep modules and failed exports ---------===//
//
// A chain of a million gates whose ops stand last first exports, without
// exhausting the stack, to the same file as the chain in order; and a failed
// export writes nothing to the stream.
//
//===----------------------------------------------------------------------===//

#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <string>

using namespace mlir;

namespace {

constexpr unsigned numGates = 1000000;

/// One input and a chain of `numGates` gates, gate k over gate k-1 and the
/// inverted input; the output is the chain's end. With `lastFirst` the file
/// lists the gates from the end of the chain, so that every op of the
/// imported module uses one that stands after it.
std::string generateChain(bool lastFirst) {
  std::string text;
  text.reserve(size_t(numGates) * 24);
  llvm::raw_string_ostream os(text);
  unsigned first = 2, last = numGates + 1;
  os << "aag " << last << " 1 0 1 " << numGates << "\n2\n" << 2 * last << '\n';
  auto gate = [&](unsigned var) {
    os << 2 * var << ' ' << 2 * (var - 1) << " 3\n";
  };
  if (lastFirst)
    for (unsigned var = last; var >= first; --var)
      gate(var);
  else
    for (unsigned var = first; var <= last; ++var)
      gate(var);
  return text;
}

/// Imports `text` and exports the module as ASCII and as binary.
std::pair<std::string, std::string> importAndExport(const std::string &text) {
  MLIRContext context(MLIRContext::Threading::DISABLED);
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(text, "chain.aag",
                                       /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  TimingScope ts;
  EXPECT_TRUE(succeeded(
      varn::aiger::importAIGER(sourceMgr, &context, ts, *module, nullptr)));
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
  std::string inOrder = generateChain(/*lastFirst=*/false);
  auto [asciiInOrder, binaryInOrder] = importAndExport(inOrder);
  auto [asciiLastFirst, binaryLastFirst] =
      importAndExport(generateChain(/*lastFirst=*/true));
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
