//===- ExportAIGER.h - Export hardware IR as AIGER files --------*- C++ -*-===//
//
// Writes one hardware module as a circuit in the AIGER format, binary ("aig")
// or ASCII ("aag"): the inverse of the import.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_EXPORTAIGER_H
#define VARN_AIGER_EXPORTAIGER_H

#include "varn/Dialect/Ondo.h"

#include "llvm/Support/LogicalResult.h"

#include <functional>
#include <string>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace varn {
namespace aiger {

/// Options of one export.
struct ExportAIGEROptions {
  /// The binary variant ("aig"); false writes the ASCII one ("aag").
  bool binary = true;
  /// Write the names of ports, registers and properties as a symbol table.
  bool symbolTable = true;
  /// Text of the comment section, ended by a line end when it has none.
  /// When empty, the module's `comment` attribute, if it has one, is the
  /// comment section's text, byte for byte (as the import keeps it).
  std::string comment;
  /// Write only the property counts up to the last one that is not 0
  /// ("aig M I L O A B C"), as ABC does; by default the header holds all
  /// four of B, C, J and F whenever one of them is not 0, as the published
  /// benchmark files do, and none of them otherwise.
  bool shortHeader = false;
  /// Called as the export goes on, with the share of the work done, for a
  /// caller that shows progress: from 0 to 1/2 while the gates are
  /// numbered, from 1/2 to 1 while they are written, and 1 when an export
  /// succeeds. Empty (the default), nothing is reported.
  std::function<void(double fraction)> progress = nullptr;
  /// Compress the file with gzip, as one member that `gzip -d` and the
  /// import read back.
  bool gzip = false;
  /// Compress the file with xz, as one stream that `xz -d` and the import
  /// read back. At most one of `gzip` and `xz` may be set.
  bool xz = false;
};

/// What an export wrote of a circuit's parts beyond its gates, measured
/// against what its module says the AIGER file it was read from held, for a
/// caller that tells its user what a run from AIGER to AIGER left out.
struct ExportedParts {
  /// Registers written without an initial value of their own: as
  /// uninitialised, or as starting at 0 when no register has one.
  size_t registersWithoutInitialValue = 0;
  /// The justice properties and fairness constraints that the module's
  /// `ondo.aiger_property_counts` counts and the export does not write.
  size_t justiceLeftOut = 0;
  size_t fairnessLeftOut = 0;
  /// Whether a comment section is written.
  bool comment = false;
};

/// Writes `module` to `os` as an AIGER circuit.
///
/// The module must verify. Its i1 input ports become the inputs, in port
/// order; its one clock port is dropped, and every register must be clocked
/// by it. Registers become latches and `mavo.aig.and_inv` ops AND gates,
/// numbered so that each gate comes after its operands; the terminator's
/// operands become the outputs, `pesk.assert` bad states, `pesk.assume`
/// invariant constraints, and `pesk.justice` and `pesk.fairness` the
/// liveness sections. Anything the format cannot hold (an op of another
/// kind, a value that is not i1, a second clock, a combinational cycle, a
/// name the symbol table cannot spell) is an error located at the op, and
/// then nothing at all is written to `os`; so are options that ask for both
/// gzip and xz, an error at the module. After a success, `parts`, when
/// given, tells what was written.
llvm::LogicalResult exportAIGER(ondo::OndoModuleOp module,
                                llvm::raw_ostream &os,
                                const ExportAIGEROptions &options = {},
                                ExportedParts *parts = nullptr);

/// Writes the hardware module that `op` holds, the one named `moduleName`
/// or, when that is empty, the only one, as `exportAIGER` does. When there is
/// no such module, or more than one, reports an error and writes nothing.
llvm::LogicalResult exportAIGER(mlir::Operation *op, llvm::StringRef moduleName,
                                llvm::raw_ostream &os,
                                const ExportAIGEROptions &options = {},
                                ExportedParts *parts = nullptr);

/// Registers the export's command-line options (`--aiger-ascii`,
/// `--aiger-no-names`, `--aiger-module`, `--aiger-comment`, `--aiger-gzip`,
/// `--aiger-xz`, `--aiger-short-header`), in the category "AIGER translation options",
/// for a driver that exports without the translation registry; the
/// translation "export-aiger" registers them too. Later calls do nothing.
void registerExportAIGERCLOptions();

/// The export options the command line sets; registers the options first
/// if they are not yet.
ExportAIGEROptions getExportAIGERCLOptions();

/// The module `--aiger-module` names; empty when it names none.
std::string getExportAIGERCLModuleName();

/// Registers the translation "export-aiger" with MLIR's translation
/// registry, with its command-line options; `progress` becomes the callback
/// of its exports' options (`ExportAIGEROptions::progress`), and `exported`,
/// when set, is told what each successful export wrote. The first call
/// registers it; later calls do nothing.
void registerExportAIGERTranslation(
    std::function<void(double fraction)> progress = nullptr,
    std::function<void(const ExportedParts &parts)> exported = nullptr);

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_EXPORTAIGER_H
