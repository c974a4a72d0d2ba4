//===- varn-c/Dialects.h - C API of the hardware dialects ---------*- C -*-===//

#ifndef VARN_C_DIALECTS_H
#define VARN_C_DIALECTS_H

#include "mlir-c/IR.h"

#ifdef __cplusplus
extern "C" {
#endif

/// mlirGetDialectHandle__ondo__() and the others: register or load a dialect
/// through MLIR's generic dialect handle functions.
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(Ondo, ondo);
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(Mavo, mavo);
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(Rilt, rilt);
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(Pesk, pesk);

/// Adds the four hardware dialects to `registry`.
MLIR_CAPI_EXPORTED void
varnRegisterHardwareDialects(MlirDialectRegistry registry);

#ifdef __cplusplus
}
#endif

#endif // VARN_C_DIALECTS_H
