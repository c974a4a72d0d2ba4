//===- PrintDiagnostic.h - The C tests' diagnostic handler -------*- C -*-===//
//
// One diagnostic handler for the C API's test programs: each diagnostic as
// "LOCATION: SEVERITY: MESSAGE" on the stream given as the handler's user
// data, SEVERITY being "error" or "other".
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TEST_CAPI_PRINTDIAGNOSTIC_H
#define VARN_TEST_CAPI_PRINTDIAGNOSTIC_H

#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"

#include <stdio.h>

static void printPiece(MlirStringRef piece, void *stream) {
  fwrite(piece.data, 1, piece.length, (FILE *)stream);
}

/// Prints `diagnostic` on `stream` (a `FILE *`), after what the program
/// wrote to the standard output so far.
static MlirLogicalResult printDiagnostic(MlirDiagnostic diagnostic,
                                         void *stream) {
  fflush(stdout);
  mlirLocationPrint(mlirDiagnosticGetLocation(diagnostic), printPiece, stream);
  fprintf((FILE *)stream, ": %s: ",
          mlirDiagnosticGetSeverity(diagnostic) == MlirDiagnosticError
              ? "error"
              : "other");
  mlirDiagnosticPrint(diagnostic, printPiece, stream);
  fprintf((FILE *)stream, "\n");
  fflush((FILE *)stream);
  return mlirLogicalResultSuccess();
}

#endif // VARN_TEST_CAPI_PRINTDIAGNOSTIC_H
