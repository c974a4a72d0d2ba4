//===- AIGER.cpp - C API of the AIGER import and export -------------------===//

#include "varn-c/AIGER.h"
#include "HardwareModule.h"

#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/CAPI/Utils.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <cstring>
#include <optional>
#include <type_traits>

using namespace mlir;
using namespace varn::aiger;

// Translates between the C API's option structs, strings and callbacks and the C++ AIGER importer
// and exporter, and runs both. Import first turns the C options into C++ ones, rejecting an
// unknown locations value, then loads a file or a copied buffer into a source manager and parses
// it into a new module that the caller receives. Export finds the one hardware module in the
// operation and streams the output through the caller's callback. Failures surface as a null
// module or a failed result. The overloads of wrap go from C++ to C, those of unwrap the other
// way.
static VarnAIGERLocations wrap(ImportAIGEROptions::Locations locations) {
  switch (locations) {
  case ImportAIGEROptions::Locations::Entry:
    return VarnAIGERLocationsEntry;
  case ImportAIGEROptions::Locations::File:
    return VarnAIGERLocationsFile;
  }
  llvm_unreachable("unknown kind of locations");
}

/// The integer that `locations` holds. A caller in C (or through ctypes) may
/// store any integer there, and loading one outside the enum as the enum is
/// undefined.
static std::underlying_type_t<VarnAIGERLocations>
getValue(const VarnAIGERLocations &locations) {
  std::underlying_type_t<VarnAIGERLocations> value;
  static_assert(sizeof(value) == sizeof(locations));
  std::memcpy(&value, &locations, sizeof(value));
  return value;
}

/// The kind of locations `value` names, if any.
static std::optional<ImportAIGEROptions::Locations>
unwrapLocations(std::underlying_type_t<VarnAIGERLocations> value) {
  // The comparison is between integers, so a value outside the enum simply matches no case and
  // ends at nullopt.
  switch (value) {
  case VarnAIGERLocationsEntry:
    return ImportAIGEROptions::Locations::Entry;
  case VarnAIGERLocationsFile:
    return ImportAIGEROptions::Locations::File;
  }
  return std::nullopt;
}

/// Sets `options` to `defaults`, which have no progress callback.
static void wrap(const ImportAIGEROptions &defaults,
                 VarnAIGERImportOptions *options) {
  // A static string: the C struct outlives `defaults`.
  options->topName = wrap(StringRef("aiger_top"));
  options->keepInitialValues = defaults.keepInitialValues;
  options->buildLiveness = defaults.buildLiveness;
  options->locations = wrap(defaults.locations);
  options->maxObjects = defaults.maxObjects;
  options->progress = nullptr;
  options->progressUserData = nullptr;
  options->keepComment = defaults.keepComment;
  options->keepHeader = defaults.keepHeader;
}

// The struct is written through without a test, so it must not be null, unlike the options given
// to the import calls.
void varnAIGERImportOptionsInit(VarnAIGERImportOptions *options) {
  wrap(ImportAIGEROptions(), options);
}

void varnAIGERImportOptionsInitKeepEverything(VarnAIGERImportOptions *options) {
  wrap(ImportAIGEROptions::keepEverything(), options);
}

void varnAIGERExportOptionsInit(VarnAIGERExportOptions *options) {
  ExportAIGEROptions defaults;
  options->binary = defaults.binary;
  options->symbolTable = defaults.symbolTable;
  options->comment = wrap(StringRef());
  options->shortHeader = defaults.shortHeader;
  options->progress = nullptr;
  options->progressUserData = nullptr;
  options->gzip = defaults.gzip;
  options->xz = defaults.xz;
}

/// The C callback with its user data as the C++ options' callback.
static std::function<void(double)> unwrap(VarnAIGERProgressCallback callback,
                                          void *userData) {
  // An empty function keeps the absence of a callback testable on the C++ side; a lambda around
  // null would look set and crash when called.
  if (!callback)
    return nullptr;
  return
      [callback, userData](double fraction) { callback(fraction, userData); };
}

/// The C++ options of `c`; a failure, reported at `loc`, when a field of `c`
/// holds a value outside its enum.
static FailureOr<ImportAIGEROptions> unwrap(const VarnAIGERImportOptions *c,
                                            Location loc) {
  ImportAIGEROptions options;
  if (!c)
    return options;
  auto locationsValue = getValue(c->locations);
  std::optional<ImportAIGEROptions::Locations> locations =
      unwrapLocations(locationsValue);
  if (!locations)
    return emitError(loc) << "invalid import options: 'locations' is "
                          << locationsValue
                          << ", which names no VarnAIGERLocations";
  // str() copies the name, so the C++ options do not depend on the caller's memory.
  options.topName = unwrap(c->topName).str();
  options.keepInitialValues = c->keepInitialValues;
  options.buildLiveness = c->buildLiveness;
  options.locations = *locations;
  options.maxObjects = c->maxObjects;
  options.progress = unwrap(c->progress, c->progressUserData);
  options.keepComment = c->keepComment;
  options.keepHeader = c->keepHeader;
  return options;
}

// Unlike the import version this has no failure path: fields are copied without a check, and null
// yields the C++ defaults.
static ExportAIGEROptions unwrap(const VarnAIGERExportOptions *c) {
  ExportAIGEROptions options;
  if (!c)
    return options;
  options.binary = c->binary;
  options.symbolTable = c->symbolTable;
  options.comment = unwrap(c->comment).str();
  options.shortHeader = c->shortHeader;
  // The user data pointer is captured as it is, so what it points to must stay valid until the
  // export ends.
  options.progress = unwrap(c->progress, c->progressUserData);
  options.gzip = c->gzip;
  options.xz = c->xz;
  return options;
}

/// Imports the main buffer of `sourceMgr` into a new builtin module.
static MlirModule importMainBuffer(MLIRContext *ctx, llvm::SourceMgr &sourceMgr,
                                   const ImportAIGEROptions &options) {
  // The owning reference erases the partly built module if the import fails; release hands a
  // finished one to the C caller, who then owns it.
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(ctx)));
  TimingScope ts;
  if (failed(importAIGER(sourceMgr, ctx, ts, *module, &options)))
    return MlirModule{nullptr};
  return wrap(module.release());
}

MlirModule varnImportAIGERFile(MlirContext context, MlirStringRef filename,
                               const VarnAIGERImportOptions *options) {
  MLIRContext *ctx = unwrap(context);
  // Line and column 0 stand for the file as a whole. The location is built first because both an
  // invalid option and a failed open are reported at it.
  Location fileLoc = FileLineColLoc::get(ctx, unwrap(filename), 0, 0);
  FailureOr<ImportAIGEROptions> cppOptions = unwrap(options, fileLoc);
  if (failed(cppOptions))
    return MlirModule{nullptr};
  std::string message;
  std::unique_ptr<llvm::MemoryBuffer> file =
      openInputFile(unwrap(filename), &message);
  if (!file) {
    emitError(fileLoc) << message;
    return MlirModule{nullptr};
  }
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(std::move(file), llvm::SMLoc());
  return importMainBuffer(ctx, sourceMgr, *cppOptions);
}

MlirModule varnImportAIGERBuffer(MlirContext context, MlirStringRef buffer,
                                 MlirStringRef bufferName,
                                 const VarnAIGERImportOptions *options) {
  MLIRContext *ctx = unwrap(context);
  FailureOr<ImportAIGEROptions> cppOptions =
      unwrap(options, FileLineColLoc::get(ctx, unwrap(bufferName), 0, 0));
  if (failed(cppOptions))
    return MlirModule{nullptr};
  llvm::SourceMgr sourceMgr;
  // The copy is null-terminated, as LLVM's memory buffers require by default, while a C string
  // reference carries a length and need not be.
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(unwrap(buffer), unwrap(bufferName)),
      llvm::SMLoc());
  return importMainBuffer(ctx, sourceMgr, *cppOptions);
}

ondo::OndoModuleOp varn::capi::getHardwareModule(Operation *op,
                                                 StringRef purpose) {
  if (auto module = dyn_cast<ondo::OndoModuleOp>(op))
    return module;
  auto outer = dyn_cast<ModuleOp>(op);
  if (!outer) {
    emitError(op->getLoc()) << "expected an 'ondo.module' or a module "
                               "holding one";
    return {};
  }
  auto modules = outer.getOps<ondo::OndoModuleOp>();
  // getOps sees the direct children of the body, not modules nested deeper. Emptiness is tested
  // first because advancing an end iterator is not allowed. One child passes, while none or two
  // give the error, without counting past the second.
  if (modules.empty() || std::next(modules.begin()) != modules.end()) {
    emitError(op->getLoc())
        << "expected exactly one 'ondo.module' to " << purpose;
    return {};
  }
  return *modules.begin();
}

MlirLogicalResult
varnExportAIGERWithOptions(MlirOperation module,
                           const VarnAIGERExportOptions *options,
                           MlirStringCallback callback, void *userData) {
  Operation *op = unwrap(module);
  // Tested before the stream exists, since the stream would call a null pointer when it first
  // writes out its buffer.
  if (!callback) {
    emitError(op->getLoc()) << "cannot export AIGER: the callback to write "
                               "through is NULL";
    return mlirLogicalResultFailure();
  }
  ondo::OndoModuleOp hwModule = varn::capi::getHardwareModule(op, "export");
  if (!hwModule)
    return mlirLogicalResultFailure();
  detail::CallbackOstream os(callback, userData);
  // The stream calls back on every write unless it has a buffer.
  os.SetBufferSize(1 << 16);
  LogicalResult result = exportAIGER(hwModule, os, unwrap(options));
  // Up to 65536 bytes may still sit in the buffer, so they are pushed out before the result is
  // returned, even on failure; a failed export can thus have delivered partial output.
  os.flush();
  return wrap(result);
}

MlirLogicalResult varnExportAIGER(MlirOperation module, bool ascii,
                                  MlirStringCallback callback, void *userData) {
  VarnAIGERExportOptions options;
  // Starting from the defaults gives the fields not set here valid values; ascii being true makes
  // binary false.
  varnAIGERExportOptionsInit(&options);
  options.binary = !ascii;
  return varnExportAIGERWithOptions(module, &options, callback, userData);
}
