//===- ProgressTest.cpp - Progress reports of import and export -----------===//
//
// The progress callbacks of the import and the export: reports that rise
// from 0 to 1 through both stages, one per 65536 gates and stage, from ASCII
// and binary files and to both; 1 only on success; and the same module,
// locations included, and the same file as without a callback.
//
//===----------------------------------------------------------------------===//

#include "Support/ImportText.h"
#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using varn::aiger::ExportAIGEROptions;
using varn::aiger::ImportAIGEROptions;

namespace {

/// Enough gates for a few reports in each stage.
constexpr unsigned numGates = 200000;

/// A chain of `numGates` gates over one input, in file order, as ASCII: gate
/// variable v is the previous one and the inverted input.
std::string generateChain() {
  std::string text;
  llvm::raw_string_ostream os(text);
  unsigned last = numGates + 1;
  os << "aag " << last << " 1 0 1 " << numGates << "\n2\n" << 2 * last << '\n';
  for (unsigned var = 2; var <= last; ++var)
    os << 2 * var << ' ' << 2 * (var - 1) << " 3\n";
  return text;
}

/// Checks that `reports` rise from 0 through both halves to a last 1, one
/// per 65536 gates and stage at most, besides the final one.
void expectRisingReports(const std::vector<double> &reports) {
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), 0.0);
  EXPECT_EQ(reports.back(), 1.0);
  for (size_t i = 1; i < reports.size(); ++i)
    EXPECT_LE(reports[i - 1], reports[i]) << "report " << i;
  auto secondHalf = std::find_if(reports.begin(), reports.end(),
                                 [](double f) { return f >= 0.5; });
  EXPECT_TRUE(secondHalf != reports.begin() && *secondHalf < 1.0)
      << "no report from both stages";
  EXPECT_LE(reports.size(), 2 * (numGates / 65536 + 1) + 1);
}

struct Imported {
  OwningOpRef<ModuleOp> module;
  std::string text;
};

/// Imports `text` (named `name`) with `options` and prints the module with
/// its locations.
Imported import(MLIRContext &context, const std::string &text,
                llvm::StringRef name, const ImportAIGEROptions &options) {
  Imported result{ModuleOp::create(UnknownLoc::get(&context)), ""};
  EXPECT_TRUE(succeeded(varn::testing::importText(context, text, name,
                                                  *result.module, &options)));
  llvm::raw_string_ostream os(result.text);
  result.module->print(os, OpPrintingFlags().enableDebugInfo());
  return result;
}

std::string exportModule(ModuleOp module, ExportAIGEROptions options) {
  std::string file;
  llvm::raw_string_ostream os(file);
  auto hwModule = cast<ondo::OndoModuleOp>(module.getBody()->front());
  EXPECT_TRUE(succeeded(varn::aiger::exportAIGER(hwModule, os, options)));
  return file;
}

TEST(Progress, ImportAndExportReportBothStagesAndChangeNothing) {
  MLIRContext context;
  std::string ascii = generateChain();
  ImportAIGEROptions silent;
  Imported plain = import(context, ascii, "chain.aag", silent);
  std::string binary = exportModule(*plain.module, {});

  std::vector<double> reports;
  ImportAIGEROptions reporting;
  reporting.progress = [&](double fraction) { reports.push_back(fraction); };
  Imported withReports = import(context, ascii, "chain.aag", reporting);
  expectRisingReports(reports);
  EXPECT_EQ(withReports.text, plain.text);

  // The binary variant reads its gates in a loop of its own.
  reports.clear();
  Imported fromBinary = import(context, binary, "chain.aig", reporting);
  expectRisingReports(reports);

  for (bool binaryExport : {false, true}) {
    reports.clear();
    ExportAIGEROptions exportOptions;
    exportOptions.binary = binaryExport;
    std::string file = exportModule(*plain.module, exportOptions);
    exportOptions.progress = reporting.progress;
    EXPECT_EQ(exportModule(*plain.module, exportOptions), file);
    expectRisingReports(reports);
  }
}

TEST(Progress, FailedImportNeverReportsTheEnd) {
  MLIRContext context;
  std::string text = generateChain();
  // The last gate's second operand names a variable that the header admits
  // (M one larger) but nothing defines: the import fails at that gate, the
  // last one it builds.
  unsigned last = numGates + 1;
  std::string header = "aag " + std::to_string(last);
  ASSERT_EQ(text.compare(0, header.size(), header), 0);
  text.replace(0, header.size(), "aag " + std::to_string(last + 1));
  ASSERT_EQ(text.substr(text.size() - 3), " 3\n");
  text.replace(text.size() - 3, 3, " " + std::to_string(2 * (last + 1)) + "\n");

  std::vector<double> reports;
  ImportAIGEROptions options;
  options.progress = [&](double fraction) { reports.push_back(fraction); };
  ScopedDiagnosticHandler quiet(&context,
                                [](Diagnostic &) { return success(); });
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  EXPECT_TRUE(failed(varn::testing::importText(context, text, "broken.aag",
                                               *module, &options)));
  ASSERT_FALSE(reports.empty());
  EXPECT_GE(reports.back(), 0.5) << "the import failed before building";
  EXPECT_LT(reports.back(), 1.0);
}

} // namespace
