//===- ImportText.h - Import AIGER text in unit tests -----------*- C++ -*-===//
//
// How most unit tests feed text to the importer: as the main buffer of a
// source manager of its own, under a given name, without a copy and without a
// terminating null, so that a read past the end shows under the sanitizers.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_UNITTESTS_SUPPORT_IMPORTTEXT_H
#define VARN_UNITTESTS_SUPPORT_IMPORTTEXT_H

#include "aiger/ImportAIGER.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

namespace varn {
namespace testing {

/// Imports `text`, named `name` in its locations, into `module`.
inline llvm::LogicalResult
importText(mlir::MLIRContext &context, llvm::StringRef text,
           llvm::StringRef name, mlir::ModuleOp module,
           const aiger::ImportAIGEROptions *options = nullptr) {
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(text, name,
                                       /*RequiresNullTerminator=*/false),
      llvm::SMLoc());
  mlir::TimingScope ts;
  return aiger::importAIGER(sourceMgr, &context, ts, module, options);
}

} // namespace testing
} // namespace varn

#endif // VARN_UNITTESTS_SUPPORT_IMPORTTEXT_H
