//===- ImportAIGER.h - Import AIGER files into hardware IR ------*- C++ -*-===//
//
// Reads a circuit in the AIGER format, ASCII ("aag") or binary ("aig"), and
// builds one hardware module from it.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_IMPORTAIGER_H
#define VARN_AIGER_IMPORTAIGER_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/OwningOpRef.h"
#include "mlir/Support/LLVM.h"
#include "llvm/Support/LogicalResult.h"

#include <cstdint>
#include <functional>
#include <string>

namespace llvm {
class SourceMgr;
class raw_ostream;
} // namespace llvm

namespace mlir {
class MLIRContext;
class TimingScope;
} // namespace mlir

namespace varn {
namespace aiger {

/// Options of one import.
struct ImportAIGEROptions {
  /// Name of the generated hardware module; empty also means "aiger_top".
  std::string topName = "aiger_top";
  /// Give each register its latch's initial value (its reset): `initial
  /// false` or `initial true` for 0 or 1 (0 when the line has none),
  /// `uninitialized` for a latch whose reset is its own literal, and for any
  /// other literal, a reset function, that literal's value as the
  /// register's initial-value operand (`initial %v`). A reset that depends
  /// on its own latch's first state (its negation, or through gates and
  /// other latches' resets) is then an error that names the latches of the
  /// cycle, found before anything is built; a reset beyond 2M + 1 or to an
  /// undefined variable is an error of the construction. Off, the resets
  /// are read and dropped, and neither checked nor stored.
  bool keepInitialValues = false;
  /// Build a `pesk.justice` per justice property and a `pesk.fairness` per
  /// fairness constraint. Off, both sections are read, draw a warning and
  /// build nothing.
  bool buildLiveness = false;
  /// Where the built operations stand.
  enum class Locations {
    /// Each at the line and column of its entry in the file: its gate,
    /// latch, output or property.
    Entry,
    /// All at the file itself, with line and column 0: one location for
    /// the whole import instead of one per operation, for callers that need
    /// no locations of their own on the gates. Diagnostics about the file
    /// keep their lines and columns.
    File,
  };
  Locations locations = Locations::Entry;
  /// The most inputs, latches, AND gates, outputs and properties together
  /// that a file may announce, checked at its header before anything is
  /// built for them; a larger count is an error. 0 sets no bound. For
  /// services that import untrusted files: binary inputs take no bytes, so a
  /// header of a few bytes may otherwise announce millions of them.
  uint64_t maxObjects = 0;
  /// Called from the importing thread as the import goes on, with the share
  /// of the work done, for a caller that shows progress: from 0 to 1/2 while
  /// the AND gates are read, from 1/2 to 1 while they are built, and 1 when
  /// an import succeeds. Empty (the default), nothing is reported. The
  /// import itself prints nothing.
  std::function<void(double fraction)> progress = nullptr;
  /// Keep the text of the comment section, everything after its line "c"
  /// byte for byte, as the hardware module's `comment` attribute. Off, the
  /// comment section is skipped.
  bool keepComment = false;
  /// Record the header's property counts B, C, J and F, as many as it
  /// writes, as the hardware module's attribute `ondo.aiger_property_counts`:
  /// an export then writes its header in the same form when that form holds
  /// the module's counts. The justice properties and fairness constraints
  /// that the import does not build are then left to the writer to report,
  /// from the counts, instead of a warning of the import.
  bool keepHeader = false;

  /// The options that keep everything an AIGER file can carry, for a caller
  /// that writes the circuit back as AIGER or simulates it: the latches'
  /// initial values (`keepInitialValues`), the justice properties and
  /// fairness constraints (`buildLiveness`), the comment section
  /// (`keepComment`) and the header's form (`keepHeader`); names are always
  /// kept. The other options are the defaults.
  static ImportAIGEROptions keepEverything();
};

/// Whether `data` starts with the magic bytes of a compressed format that
/// `importAIGER` decompresses (gzip or xz).
bool isCompressedAIGER(llvm::StringRef data);

/// Imports the AIGER file held by the main buffer of `sourceMgr` and inserts
/// the resulting hardware module at the start of `module`'s body.
///
/// A main buffer that holds a gzip stream (first bytes 1F 8B) or an xz
/// stream (first bytes FD 37 7A 58 5A 00), whatever its name, is
/// decompressed first, into a new buffer of `sourceMgr` named as the file
/// without ".gz" or ".xz" (or with " (decompressed)" added), which is then
/// read as the file would be; it stays in `sourceMgr`, so that diagnostic
/// handlers show its lines.
///
/// Loads the dialects the module uses into `context`. Every problem in the
/// file is reported as an error located in the main buffer (or in its
/// decompressed text), through the context's diagnostic handler, and makes
/// the import fail; an error about a compressed stream itself is located at
/// the file, with line and column 0. A failure while reading, a literal
/// defined twice, and a cycle of AND gates leave `module` unchanged. A
/// failure while building leaves the partly built hardware module in `module`, for
/// the caller to keep or erase: it prints, but need not verify (outputs not
/// reached yet are left unconnected).
/// `ts` is accepted for the translation interface and records nothing; a
/// null `options` means the defaults.
///
/// Threads: imports may run at the same time on several threads, each with
/// its own `sourceMgr`, `module` and `options`, into one shared `context`,
/// also a fresh one: the dialects are loaded by
/// `varn::loadHardwareDialects` (varn/Dialect/Dialects.h), which serialises
/// the loading. The shared context must have multithreading enabled (the
/// default), no other thread may load dialects into it while the imports
/// run, and each `module` belongs to its import until the call returns.
/// Diagnostics reach the context's handler from the importing threads, one
/// at a time. Callers that load other dialects as well
/// can call `varn::loadHardwareDialects` or register the dialects with
/// `varn::registerHardwareDialects` up front.
llvm::LogicalResult importAIGER(llvm::SourceMgr &sourceMgr,
                                mlir::MLIRContext *context,
                                mlir::TimingScope &ts, mlir::ModuleOp module,
                                const ImportAIGEROptions *options);

/// Writes a module that the translation "import-aiger" has imported (and
/// verified, unless the writer verifies: `ImportedModuleVerification`) to the
/// translation's output. It owns the module.
using ImportedModuleWriter = std::function<llvm::LogicalResult(
    mlir::OwningOpRef<mlir::ModuleOp> module, llvm::raw_ostream &output)>;

/// Registers the import's command-line options (`--aiger-top-name`,
/// `--aiger-initial-values`, `--aiger-liveness`, `--aiger-locations`,
/// `--aiger-max-objects`, `--aiger-keep-comment`, `--aiger-keep-header`),
/// in the category "AIGER translation options", for a driver that imports
/// without the translation registry; the translation "import-aiger"
/// registers them too. Later calls do nothing.
void registerImportAIGERCLOptions();

/// The import options the command line sets; registers the options first
/// if they are not yet.
ImportAIGEROptions getImportAIGERCLOptions();

/// Gives the import's command-line options that the command line does not
/// set the values of `defaults` (its `progress` aside), for a driver whose
/// run calls for another import than the default one: one that writes
/// AIGER again imports with `ImportAIGEROptions::keepEverything()`.
/// Registers the options first if they are not yet.
void setImportAIGERCLDefaults(const ImportAIGEROptions &defaults);

/// Registers the translation "import-aiger" with MLIR's translation
/// registry: it imports the file, verifies the module once, and prints it
/// without verifying it again. The first call registers it; later calls do
/// nothing.
void registerImportAIGERTranslation();
/// The same, handing each verified module to `writeModule` instead of
/// printing it: a driver that can also write bytecode, say, passes a writer
/// of its own; and a driver that shows progress passes the callback of its
/// imports' options (`ImportAIGEROptions::progress`).
void registerImportAIGERTranslationWithWriter(
    ImportedModuleWriter writeModule,
    std::function<void(double fraction)> progress = nullptr);

/// Who verifies the module that the translation "import-aiger" hands to its
/// writer.
enum class ImportedModuleVerification {
  /// The translation, before it calls the writer.
  BeforeWriting,
  /// The writer, which may verify while it writes (a driver whose output a
  /// failed run discards does): the translation fails when the writer does.
  ByWriter,
};

/// The same, with the module verified as `verification` says.
void registerImportAIGERTranslationWithWriter(
    ImportedModuleWriter writeModule,
    std::function<void(double fraction)> progress,
    ImportedModuleVerification verification);

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_IMPORTAIGER_H
