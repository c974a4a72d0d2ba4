//===- HardwareModule.h - The module a C API call works on ------*- C++ -*-===//
//
// What the C API's entry points share: finding the hardware module that an
// operation handed in is or holds.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_CAPI_HARDWAREMODULE_H
#define VARN_CAPI_HARDWAREMODULE_H

#include "varn/Dialect/Dialects.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Compiler.h"

namespace varn {
namespace capi {

/// The hardware module `op` is, or holds as the only one in its body; else
/// an error at `op` ("expected exactly one 'ondo.module' to PURPOSE") and
/// null.
LLVM_LIBRARY_VISIBILITY ondo::OndoModuleOp
getHardwareModule(mlir::Operation *op, llvm::StringRef purpose);

} // namespace capi
} // namespace varn

#endif // VARN_CAPI_HARDWAREMODULE_H
