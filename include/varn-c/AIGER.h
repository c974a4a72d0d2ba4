//===- varn-c/AIGER.h - C API of the AIGER import and export ------*- C -*-===//

#ifndef VARN_C_AIGER_H
#define VARN_C_AIGER_H

#include "mlir-c/IR.h"
#include "mlir-c/Support.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Arguments, as in MLIR's C API: a context or operation passed in must be a
// valid one; a null one (mlirContextIsNull, mlirOperationIsNull) is
// undefined behaviour, as are pointers to options that point at no options.
// What may be NULL:
// - `options` of the imports and exports: the defaults;
// - the `data` of an MlirStringRef whose `length` is 0;
// - a progress callback: nothing is reported;
// - every `userData` and `progressUserData`: they are only passed back.
// The string callback of an export may not be NULL: the export then fails
// with an error on the context and writes nothing. Options with a field
// outside its enum (possible from C, or through ctypes) make the call fail
// the same way.

/// Where an import's operations stand.
typedef enum VarnAIGERLocations {
  /// Each at the line and column of its entry in the file.
  VarnAIGERLocationsEntry,
  /// All at the file itself, with line and column 0 (diagnostics keep their
  /// lines and columns).
  VarnAIGERLocationsFile,
} VarnAIGERLocations;

/// Called as an import or export goes on with the share of the work done,
/// from 0 to 1, and the options' `progressUserData`.
typedef void (*VarnAIGERProgressCallback)(double fraction, void *userData);

/// Options of one import; varnAIGERImportOptionsInit sets the defaults. The
/// strings are only read during the call they are passed to.
typedef struct VarnAIGERImportOptions {
  /// Name of the hardware module; empty also means "aiger_top".
  MlirStringRef topName;
  /// Keep the latches' initial values on the registers, reset functions
  /// included (as ImportAIGEROptions::keepInitialValues does).
  bool keepInitialValues;
  /// Build the justice properties and fairness constraints.
  bool buildLiveness;
  /// Where the built operations stand. Any other value makes the import
  /// fail.
  VarnAIGERLocations locations;
  /// The most inputs, latches, AND gates, outputs and properties a header
  /// may announce together; above it the import fails at the header. 0 sets
  /// no bound.
  uint64_t maxObjects;
  /// Called from the importing thread with the share of the work done (the
  /// gates read up to 1/2, then built up to 1); NULL reports nothing.
  VarnAIGERProgressCallback progress;
  void *progressUserData;
  /// Keep the comment section's text on the module's `comment` attribute.
  bool keepComment;
  /// Record the header's property counts on the module's
  /// `ondo.aiger_property_counts` attribute, for an export in the same form.
  bool keepHeader;
} VarnAIGERImportOptions;

/// Options of one export; varnAIGERExportOptionsInit sets the defaults.
typedef struct VarnAIGERExportOptions {
  /// The binary variant ("aig"); false writes the ASCII one ("aag").
  bool binary;
  /// Write the names of ports, registers and properties.
  bool symbolTable;
  /// Text of the comment section; when empty, the module's `comment`
  /// attribute, if any.
  MlirStringRef comment;
  /// Write the property counts only up to the last one that is not 0.
  bool shortHeader;
  /// Called with the share of the work done (the gates numbered up to 1/2,
  /// then written up to 1); NULL reports nothing.
  VarnAIGERProgressCallback progress;
  void *progressUserData;
  /// Compress the file with gzip.
  bool gzip;
  /// Compress the file with xz (at most one of `gzip` and `xz`).
  bool xz;
} VarnAIGERExportOptions;

/// Sets `options` to the defaults of an import.
MLIR_CAPI_EXPORTED void
varnAIGERImportOptionsInit(VarnAIGERImportOptions *options);

/// Sets `options` to the import that keeps everything an AIGER file can
/// carry (initial values, justice and fairness, the comment section, the
/// header's form; names are always kept), the other options to their
/// defaults: the C++ API's `ImportAIGEROptions::keepEverything()`.
MLIR_CAPI_EXPORTED void
varnAIGERImportOptionsInitKeepEverything(VarnAIGERImportOptions *options);

/// Sets `options` to the defaults of an export.
MLIR_CAPI_EXPORTED void
varnAIGERExportOptionsInit(VarnAIGERExportOptions *options);

/// Imports the AIGER file `filename` (ASCII, binary, either gzip- or
/// xz-compressed) into a new builtin module holding one hardware module.
/// NULL `options` means the defaults. On failure, returns a null module (check with
/// mlirModuleIsNull); the errors, located in the file, go to the context's
/// diagnostic handlers. Options that hold a value outside an enum are such a
/// failure, reported at the file.
MLIR_CAPI_EXPORTED MlirModule
varnImportAIGERFile(MlirContext context, MlirStringRef filename,
                    const VarnAIGERImportOptions *options);

/// Imports the AIGER text in `buffer`, named `bufferName` in locations and
/// diagnostics, as varnImportAIGERFile imports a file.
MLIR_CAPI_EXPORTED MlirModule
varnImportAIGERBuffer(MlirContext context, MlirStringRef buffer,
                      MlirStringRef bufferName,
                      const VarnAIGERImportOptions *options);

/// Writes the hardware module `module` (an `ondo.module`, or a builtin module
/// holding exactly one) as AIGER, binary unless `ascii`, through `callback`
/// in pieces, with `userData`. On failure, the errors go to the context's
/// diagnostic handlers and `callback` has not been called; a NULL `callback`
/// is such a failure.
MLIR_CAPI_EXPORTED MlirLogicalResult
varnExportAIGER(MlirOperation module, bool ascii, MlirStringCallback callback,
                void *userData);

/// varnExportAIGER with all options; NULL `options` means the defaults.
MLIR_CAPI_EXPORTED MlirLogicalResult varnExportAIGERWithOptions(
    MlirOperation module, const VarnAIGERExportOptions *options,
    MlirStringCallback callback, void *userData);

#ifdef __cplusplus
}
#endif

#endif // VARN_C_AIGER_H
