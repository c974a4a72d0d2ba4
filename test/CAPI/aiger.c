//===- aiger.c - The C API on a real circuit, compiled as C ---------------===//

// Imports each file of the corpus through the C API, walks the module with
// MLIR's generic C API, exports it and compares the bytes with the file
// (apart from its comment section, which goes back through the export's
// options); then the same from a memory buffer and through xz, the errors of a broken one
// and of a missing file, and the options.

/* REQUIRES: corpus
   RUN: for f in %{corpus_sample}; do \
   RUN:   varn-capi-test "$f" > %t.out 2>&1 && FileCheck %s < %t.out \
   RUN:   || { echo "FAIL $f"; cat %t.out; exit 1; }; \
   RUN: done
*/

// CHECK: walked: [[GATES:[0-9]+]] gates, [[LATCHES:[0-9]+]] latches, {{[0-9]+}} asserts; header: [[GATES]] gates, [[LATCHES]] latches
// CHECK-NEXT: export: same bytes as the file
// CHECK-NEXT: export with its comment: same bytes as the file
// CHECK-NEXT: buffer: same IR as the file
// CHECK-NEXT: xz: xz magic, same IR as the file
// CHECK-NEXT: import progress: rising from 0 to 1
// CHECK-NEXT: export progress: rising from 0 to 1, same bytes
// CHECK-NEXT: loc("broken.aag":2:1): error: undefined literal in output
// CHECK-NEXT: broken: null module
// CHECK-NEXT: loc("missing.aig":0:0): error: cannot open input file 'missing.aig'
// CHECK-NEXT: missing: null module
// CHECK-NEXT: ascii: aag 3 1 1 1 1
// CHECK-NEXT: ascii: 2
// CHECK-NEXT: ascii: 4 6 1
// CHECK-NEXT: ascii: 6
// CHECK-NEXT: ascii: 6 2 4
// CHECK-NEXT: ascii: i0 en
// CHECK-NEXT: ascii: l0 q
// CHECK-NEXT: ascii: o0 out
// CHECK-NEXT: top: ondo.module @renamed
// CHECK-NEXT: gate at loc("small.aag":5:1)
// CHECK-NEXT: gate at loc("small.aag":0:0)
// CHECK-NEXT: loc("small.aag":1:1): error: header announces 4 inputs, latches, AND gates, outputs and properties, more than the budget of 3
// CHECK-NEXT: budget: null module
// CHECK-NEXT: kept: aag 3 1 2 0 0 0 0 1 1
// CHECK-NEXT: kept: 2
// CHECK-NEXT: kept: 4 2 1
// CHECK-NEXT: kept: 6 4 6
// CHECK-NEXT: kept: 1
// CHECK-NEXT: kept: 5
// CHECK-NEXT: kept: 2
// CHECK-NEXT: kept: c
// CHECK-NEXT: kept: kept
// CHECK-NEXT: loc(unknown): error: expected exactly one 'ondo.module' to export
// CHECK-NEXT: empty: failure, nothing written
// CHECK-NEXT: done

#include "PrintDiagnostic.h"

#include "varn-c/AIGER.h"
#include "varn-c/Dialects.h"

#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/// A growing byte buffer that MLIR's string callbacks append to.
typedef struct {
  char *data;
  size_t size;
  size_t capacity;
} Buffer;

static void append(MlirStringRef piece, void *userData) {
  Buffer *buffer = (Buffer *)userData;
  if (buffer->size + piece.length > buffer->capacity) {
    buffer->capacity = 2 * (buffer->size + piece.length);
    buffer->data = (char *)realloc(buffer->data, buffer->capacity);
  }
  memcpy(buffer->data + buffer->size, piece.data, piece.length);
  buffer->size += piece.length;
}

static int readFile(const char *path, Buffer *buffer) {
  FILE *file = fopen(path, "rb");
  if (!file)
    return 0;
  char chunk[1 << 16];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
    append(mlirStringRefCreate(chunk, n), buffer);
  fclose(file);
  return 1;
}

typedef struct {
  long gates, latches, asserts;
} Counts;

static MlirWalkResult count(MlirOperation op, void *userData) {
  Counts *counts = (Counts *)userData;
  MlirIdentifier name = mlirOperationGetName(op);
  // An and_inv of one operand is an inverter or a buffer, not a gate.
  if (mlirStringRefEqual(mlirIdentifierStr(name),
                         mlirStringRefCreateFromCString("mavo.aig.and_inv")))
    counts->gates += mlirOperationGetNumOperands(op) == 2;
  else if (mlirStringRefEqual(mlirIdentifierStr(name),
                              mlirStringRefCreateFromCString("rilt.compreg")))
    ++counts->latches;
  else if (mlirStringRefEqual(mlirIdentifierStr(name),
                              mlirStringRefCreateFromCString("pesk.assert")))
    ++counts->asserts;
  return MlirWalkResultAdvance;
}

/// Whether `exported` is `file` without its comment section.
static int sameApartFromComment(const Buffer *file, const Buffer *exported) {
  if (exported->size > file->size ||
      memcmp(file->data, exported->data, exported->size) != 0)
    return 0;
  size_t rest = file->size - exported->size;
  return rest == 0 ||
         (rest >= 2 && memcmp(file->data + exported->size, "c\n", 2) == 0);
}

static int sameBytes(const Buffer *a, const Buffer *b) {
  return a->size == b->size && memcmp(a->data, b->data, a->size) == 0;
}

static MlirWalkResult printIfGate(MlirOperation op, void *userData) {
  (void)userData;
  if (!mlirStringRefEqual(mlirIdentifierStr(mlirOperationGetName(op)),
                          mlirStringRefCreateFromCString("mavo.aig.and_inv")))
    return MlirWalkResultAdvance;
  Buffer text = {NULL, 0, 0};
  mlirLocationPrint(mlirOperationGetLocation(op), append, &text);
  printf("gate at %.*s\n", (int)text.size, text.data);
  free(text.data);
  return MlirWalkResultAdvance;
}

/// Prints the location of each gate of `module`.
static void printGateLocation(MlirModule module) {
  mlirOperationWalk(mlirModuleGetOperation(module), printIfGate, NULL,
                    MlirWalkPreOrder);
}

/// The reports of a progress callback: the last one, and whether they rose.
typedef struct {
  double last;
  int rising;
} Progress;

static void onProgress(double fraction, void *userData) {
  Progress *progress = (Progress *)userData;
  if (fraction < progress->last || fraction < 0 || fraction > 1)
    progress->rising = 0;
  // The first report is 0, or the only one 1 (a file without gates).
  if (progress->last < 0 && fraction != 0 && fraction != 1)
    progress->rising = 0;
  progress->last = fraction;
}

static const char *describe(const Progress *progress) {
  return progress->rising && progress->last == 1 ? "rising from 0 to 1"
                                                  : "NOT RISING FROM 0 TO 1";
}

static Buffer print(MlirOperation op) {
  Buffer text = {NULL, 0, 0};
  mlirOperationPrint(op, append, &text);
  return text;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: varn-capi-test FILE.aig\n");
    return 2;
  }
  MlirContext context = mlirContextCreate();
  MlirDialectHandle handles[] = {
      mlirGetDialectHandle__ondo__(), mlirGetDialectHandle__mavo__(),
      mlirGetDialectHandle__rilt__(), mlirGetDialectHandle__pesk__()};
  for (size_t i = 0; i < sizeof handles / sizeof handles[0]; ++i)
    mlirDialectHandleLoadDialect(handles[i], context);
  mlirContextAttachDiagnosticHandler(context, printDiagnostic, stderr, NULL);

  Buffer file = {NULL, 0, 0};
  if (!readFile(argv[1], &file)) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  unsigned long m, inputs, latches, outputs, gates;
  if (sscanf(file.data, "aig %lu %lu %lu %lu %lu", &m, &inputs, &latches,
             &outputs, &gates) != 5) {
    fprintf(stderr, "%s: not a binary AIGER file\n", argv[1]);
    return 1;
  }

  MlirModule module = varnImportAIGERFile(
      context, mlirStringRefCreateFromCString(argv[1]), NULL);
  if (mlirModuleIsNull(module))
    return 1;
  MlirOperation moduleOp = mlirModuleGetOperation(module);
  Counts counts = {0, 0, 0};
  mlirOperationWalk(moduleOp, count, &counts, MlirWalkPreOrder);
  printf("walked: %ld gates, %ld latches, %ld asserts; header: %lu gates, "
         "%lu latches\n",
         counts.gates, counts.latches, counts.asserts, gates, latches);

  Buffer exported = {NULL, 0, 0};
  if (mlirLogicalResultIsFailure(
          varnExportAIGER(moduleOp, false, append, &exported)))
    return 1;
  printf("export: %s\n", sameApartFromComment(&file, &exported)
                             ? "same bytes as the file"
                             : "DIFFERENT bytes");

  // The comment section, given back as the export's comment, completes the
  // file.
  VarnAIGERExportOptions exportOptions;
  varnAIGERExportOptionsInit(&exportOptions);
  if (exported.size + 2 < file.size) {
    size_t start = exported.size + 2, end = file.size;
    if (file.data[end - 1] == '\n')
      --end;
    exportOptions.comment =
        mlirStringRefCreate(file.data + start, end - start);
  }
  Buffer whole = {NULL, 0, 0};
  if (mlirLogicalResultIsFailure(varnExportAIGERWithOptions(
          moduleOp, &exportOptions, append, &whole)))
    return 1;
  printf("export with its comment: %s\n",
         sameBytes(&file, &whole) ? "same bytes as the file"
                                  : "DIFFERENT bytes");

  MlirModule fromBuffer = varnImportAIGERBuffer(
      context, mlirStringRefCreate(exported.data, exported.size),
      mlirStringRefCreateFromCString("exported.aig"), NULL);
  if (mlirModuleIsNull(fromBuffer))
    return 1;
  Buffer first = print(moduleOp);
  Buffer second = print(mlirModuleGetOperation(fromBuffer));
  printf("buffer: %s\n",
         sameBytes(&first, &second) ? "same IR as the file" : "DIFFERENT IR");
  fflush(stdout);

  // Compressed with xz, the export reads back as the same IR.
  VarnAIGERExportOptions xzOptions;
  varnAIGERExportOptionsInit(&xzOptions);
  xzOptions.xz = true;
  Buffer compressed = {NULL, 0, 0};
  if (mlirLogicalResultIsFailure(varnExportAIGERWithOptions(
          moduleOp, &xzOptions, append, &compressed)))
    return 1;
  MlirModule fromXz = varnImportAIGERBuffer(
      context, mlirStringRefCreate(compressed.data, compressed.size),
      mlirStringRefCreateFromCString("exported.aig"), NULL);
  if (mlirModuleIsNull(fromXz))
    return 1;
  Buffer third = print(mlirModuleGetOperation(fromXz));
  printf("xz: %s, %s\n",
         compressed.size > 6 && memcmp(compressed.data, "\xfd" "7zXZ", 6) == 0
             ? "xz magic"
             : "NO xz magic",
         sameBytes(&first, &third) ? "same IR as the file" : "DIFFERENT IR");
  mlirModuleDestroy(fromXz);
  free(compressed.data);
  free(third.data);

  // The progress callbacks, with their user data.
  Progress importProgress = {-1, 1};
  VarnAIGERImportOptions reporting;
  varnAIGERImportOptionsInit(&reporting);
  reporting.progress = onProgress;
  reporting.progressUserData = &importProgress;
  MlirModule reported = varnImportAIGERBuffer(
      context, mlirStringRefCreate(exported.data, exported.size),
      mlirStringRefCreateFromCString("exported.aig"), &reporting);
  if (mlirModuleIsNull(reported))
    return 1;
  printf("import progress: %s\n", describe(&importProgress));
  Progress exportProgress = {-1, 1};
  VarnAIGERExportOptions reportingExport;
  varnAIGERExportOptionsInit(&reportingExport);
  reportingExport.progress = onProgress;
  reportingExport.progressUserData = &exportProgress;
  Buffer again = {NULL, 0, 0};
  if (mlirLogicalResultIsFailure(varnExportAIGERWithOptions(
          moduleOp, &reportingExport, append, &again)))
    return 1;
  printf("export progress: %s, %s\n", describe(&exportProgress),
         sameBytes(&again, &exported) ? "same bytes" : "DIFFERENT bytes");
  mlirModuleDestroy(reported);
  free(again.data);

  const char *broken = "aag 2 0 0 1 0\n4\n";
  MlirModule failed =
      varnImportAIGERBuffer(context, mlirStringRefCreateFromCString(broken),
                            mlirStringRefCreateFromCString("broken.aag"), NULL);
  printf("broken: %s\n", mlirModuleIsNull(failed) ? "null module" : "MODULE");
  fflush(stdout);
  MlirModule missing = varnImportAIGERFile(
      context, mlirStringRefCreateFromCString("missing.aig"), NULL);
  printf("missing: %s\n", mlirModuleIsNull(missing) ? "null module" : "MODULE");

  // Options both ways: a module name, the initial values, ASCII.
  const char *example = "aag 3 1 1 1 1\n2\n4 6 1\n6\n6 2 4\ni0 en\nl0 q\n"
                        "o0 out\n";
  VarnAIGERImportOptions importOptions;
  varnAIGERImportOptionsInit(&importOptions);
  importOptions.topName = mlirStringRefCreateFromCString("renamed");
  importOptions.keepInitialValues = true;
  MlirModule small =
      varnImportAIGERBuffer(context, mlirStringRefCreateFromCString(example),
                            mlirStringRefCreateFromCString("small.aag"),
                            &importOptions);
  if (mlirModuleIsNull(small))
    return 1;
  Buffer ascii = {NULL, 0, 0};
  if (mlirLogicalResultIsFailure(varnExportAIGER(
          mlirModuleGetOperation(small), true, append, &ascii)))
    return 1;
  append(mlirStringRefCreate("", 1), &ascii);
  for (char *line = strtok(ascii.data, "\n"); line; line = strtok(NULL, "\n"))
    printf("ascii: %s\n", line);
  Buffer smallText = print(mlirModuleGetOperation(small));
  append(mlirStringRefCreate("", 1), &smallText);
  const char *top = strstr(smallText.data, "ondo.module @");
  printf("top: %.*s\n", top ? (int)strcspn(top, "(") : 0, top ? top : "");
  printGateLocation(small);
  importOptions.locations = VarnAIGERLocationsFile;
  MlirModule fileLocations =
      varnImportAIGERBuffer(context, mlirStringRefCreateFromCString(example),
                            mlirStringRefCreateFromCString("small.aag"),
                            &importOptions);
  if (mlirModuleIsNull(fileLocations))
    return 1;
  printGateLocation(fileLocations);
  fflush(stdout);
  importOptions.maxObjects = 3;
  MlirModule overBudget =
      varnImportAIGERBuffer(context, mlirStringRefCreateFromCString(example),
                            mlirStringRefCreateFromCString("small.aag"),
                            &importOptions);
  printf("budget: %s\n",
         mlirModuleIsNull(overBudget) ? "null module" : "MODULE");
  fflush(stdout);

  // The profile that keeps everything a file carries: an initial value of
  // 1, an uninitialised latch, justice, fairness and the comment come back.
  const char *everySection = "aag 3 1 2 0 0 0 0 1 1\n2\n4 2 1\n6 4 6\n1\n5\n"
                             "2\nc\nkept\n";
  VarnAIGERImportOptions keepAll;
  varnAIGERImportOptionsInitKeepEverything(&keepAll);
  MlirModule kept = varnImportAIGERBuffer(
      context, mlirStringRefCreateFromCString(everySection),
      mlirStringRefCreateFromCString("every-section.aag"), &keepAll);
  if (mlirModuleIsNull(kept))
    return 1;
  Buffer keptAscii = {NULL, 0, 0};
  if (mlirLogicalResultIsFailure(varnExportAIGER(
          mlirModuleGetOperation(kept), true, append, &keptAscii)))
    return 1;
  append(mlirStringRefCreate("", 1), &keptAscii);
  for (char *line = strtok(keptAscii.data, "\n"); line;
       line = strtok(NULL, "\n"))
    printf("kept: %s\n", line);
  fflush(stdout);

  // A builtin module without a hardware module in it.
  MlirModule empty = mlirModuleCreateEmpty(mlirLocationUnknownGet(context));
  Buffer nothing = {NULL, 0, 0};
  MlirLogicalResult result = varnExportAIGER(mlirModuleGetOperation(empty),
                                             false, append, &nothing);
  printf("empty: %s\n", mlirLogicalResultIsFailure(result) && nothing.size == 0
                            ? "failure, nothing written"
                            : "WRITTEN");
  printf("done\n");

  mlirModuleDestroy(empty);
  mlirModuleDestroy(kept);
  mlirModuleDestroy(fileLocations);
  mlirModuleDestroy(small);
  mlirModuleDestroy(fromBuffer);
  mlirModuleDestroy(module);
  mlirContextDestroy(context);
  free(file.data);
  free(exported.data);
  free(whole.data);
  free(first.data);
  free(second.data);
  free(ascii.data);
  free(smallText.data);
  free(nothing.data);
  free(keptAscii.data);
  return 0;
}
