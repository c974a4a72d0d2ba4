//===- edges.c - The C API refuses what it cannot do, compiled as C -------===//

// An export without a callback to write through, and import options whose
// `locations` holds no value of its enum (as C and ctypes allow), fail with
// an error on the context instead of aborting or reading the enum out of
// range; the context then serves the next call as before.

/* RUN: varn-capi-edges-test 2>&1 | FileCheck %s
*/

// CHECK: loc(unknown): error: cannot export AIGER: the callback to write through is NULL
// CHECK-NEXT: export, no callback: failure
// CHECK-NEXT: loc(unknown): error: cannot export AIGER: the callback to write through is NULL
// CHECK-NEXT: export with options, no callback: failure
// CHECK-NEXT: loc("small.aag":0:0): error: invalid import options: 'locations' is 7, which names no VarnAIGERLocations
// CHECK-NEXT: buffer, locations 7: null module
// CHECK-NEXT: loc("missing.aig":0:0): error: invalid import options: 'locations' is 2, which names no VarnAIGERLocations
// CHECK-NEXT: file, locations 2: null module
// CHECK-NEXT: export: 18 bytes
// CHECK-NEXT: done

#include "PrintDiagnostic.h"

#include "varn-c/AIGER.h"
#include "varn-c/Dialects.h"

#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"

#include <stdio.h>

static void countBytes(MlirStringRef piece, void *userData) {
  *(size_t *)userData += piece.length;
}

int main(void) {
  MlirContext context = mlirContextCreate();
  mlirContextAttachDiagnosticHandler(context, printDiagnostic, stdout, NULL);
  MlirStringRef name = mlirStringRefCreateFromCString("small.aag");
  MlirModule small = varnImportAIGERBuffer(
      context, mlirStringRefCreateFromCString("aag 1 1 0 1 0\n2\n2\n"), name,
      NULL);
  if (mlirModuleIsNull(small))
    return 1;
  MlirOperation op = mlirModuleGetOperation(small);

  printf("export, no callback: %s\n",
         mlirLogicalResultIsFailure(varnExportAIGER(op, true, NULL, NULL))
             ? "failure"
             : "SUCCESS");
  VarnAIGERExportOptions exportOptions;
  varnAIGERExportOptionsInit(&exportOptions);
  printf("export with options, no callback: %s\n",
         mlirLogicalResultIsFailure(
             varnExportAIGERWithOptions(op, &exportOptions, NULL, NULL))
             ? "failure"
             : "SUCCESS");

  VarnAIGERImportOptions importOptions;
  varnAIGERImportOptionsInit(&importOptions);
  importOptions.locations = (VarnAIGERLocations)7;
  MlirModule outOfRange = varnImportAIGERBuffer(
      context, mlirStringRefCreateFromCString("aag 1 1 0 1 0\n2\n2\n"), name,
      &importOptions);
  printf("buffer, locations 7: %s\n",
         mlirModuleIsNull(outOfRange) ? "null module" : "MODULE");
  importOptions.locations = (VarnAIGERLocations)2;
  MlirModule fromFile = varnImportAIGERFile(
      context, mlirStringRefCreateFromCString("missing.aig"), &importOptions);
  printf("file, locations 2: %s\n",
         mlirModuleIsNull(fromFile) ? "null module" : "MODULE");

  size_t size = 0;
  if (mlirLogicalResultIsFailure(varnExportAIGER(op, true, countBytes, &size)))
    return 1;
  printf("export: %zu bytes\n", size);
  mlirModuleDestroy(small);
  mlirContextDestroy(context);
  printf("done\n");
  return 0;
}
