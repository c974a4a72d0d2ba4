//===- Dialects.cpp - C API of the hardware dialects ----------------------===//

#include "varn-c/Dialects.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Registration.h"

// Defines the C handles for the four dialects one by one, and a single call that passes a C
// registry on to the C++ registration of the hardware dialects.
MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(Ondo, ondo, ondo::OndoDialect)
MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(Mavo, mavo, mavo::MavoDialect)
MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(Rilt, rilt, rilt::RiltDialect)
MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(Pesk, pesk, pesk::PeskDialect)

void varnRegisterHardwareDialects(MlirDialectRegistry registry) {
  varn::registerHardwareDialects(*unwrap(registry));
}
