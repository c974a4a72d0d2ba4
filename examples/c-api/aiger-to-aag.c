//===- aiger-to-aag.c - Import, count the ops, export as ASCII ------------===//
//
// Usage: aiger-to-aag IN OUT
// Imports the AIGER file IN through the C API, prints how many operations of
// each kind the module holds, and writes it to OUT as ASCII AIGER.

#include "varn-c/AIGER.h"
#include "varn-c/Dialects.h"

#include "mlir-c/IR.h"

#include <stdio.h>
#include <string.h>

enum { MaxKinds = 16 };

typedef struct {
  MlirStringRef names[MaxKinds];
  long counts[MaxKinds];
  int size;
} Tally;

static MlirWalkResult tally(MlirOperation op, void *userData) {
  Tally *t = (Tally *)userData;
  MlirStringRef name = mlirIdentifierStr(mlirOperationGetName(op));
  int i = 0;
  while (i < t->size && !mlirStringRefEqual(t->names[i], name))
    ++i;
  if (i == t->size && t->size < MaxKinds)
    t->names[t->size++] = name;
  if (i < t->size)
    ++t->counts[i];
  return MlirWalkResultAdvance;
}

static void writeToFile(MlirStringRef piece, void *userData) {
  fwrite(piece.data, 1, piece.length, (FILE *)userData);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: aiger-to-aag IN OUT\n");
    return 2;
  }
  MlirContext context = mlirContextCreate();
  MlirDialectRegistry registry = mlirDialectRegistryCreate();
  varnRegisterHardwareDialects(registry);
  mlirContextAppendDialectRegistry(context, registry);
  mlirDialectRegistryDestroy(registry);

  // Without a handler of the caller's, errors are printed to stderr.
  MlirModule module = varnImportAIGERFile(
      context, mlirStringRefCreateFromCString(argv[1]), NULL);
  if (mlirModuleIsNull(module)) {
    mlirContextDestroy(context);
    return 1;
  }
  Tally t;
  memset(&t, 0, sizeof t);
  mlirOperationWalk(mlirModuleGetOperation(module), tally, &t,
                    MlirWalkPreOrder);
  for (int i = 0; i < t.size; ++i)
    printf("%8ld %.*s\n", t.counts[i], (int)t.names[i].length,
           t.names[i].data);

  int status = 1;
  FILE *out = fopen(argv[2], "wb");
  if (!out) {
    perror(argv[2]);
  } else {
    MlirLogicalResult written = varnExportAIGER(
        mlirModuleGetOperation(module), /*ascii=*/true, writeToFile, out);
    status = fclose(out) != 0 || mlirLogicalResultIsFailure(written);
  }
  mlirModuleDestroy(module);
  mlirContextDestroy(context);
  return status;
}
