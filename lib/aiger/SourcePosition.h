//===- SourcePosition.h - The byte a diagnostic points at -------*- C++ -*-===//
//
// A diagnostic's location gives the line and column that the source manager
// reports, and the column counts from the last '\n' or '\r' before the
// position. Inside binary data, where such bytes are data, the line and
// column do not tell the byte again. So the reader records the position
// itself in each of its diagnostics, as metadata that nothing prints, and the
// drivers' handler shows the bytes around it.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_SOURCEPOSITION_H
#define VARN_AIGER_SOURCEPOSITION_H

#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/SMLoc.h"

#include <cstdint>

namespace varn {
namespace aiger {

/// Marks the metadata entry that follows as the position.
constexpr llvm::StringLiteral sourcePositionTag = "varn.aiger.position";

/// Records in `diag` that it points at the byte at `loc`.
inline void setSourcePosition(mlir::Diagnostic &diag, llvm::SMLoc loc) {
  auto &metadata = diag.getMetadata();
  metadata.push_back(mlir::DiagnosticArgument(llvm::StringRef(sourcePositionTag)));
  metadata.push_back(mlir::DiagnosticArgument(
      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(loc.getPointer()))));
}

inline void setSourcePosition(mlir::InFlightDiagnostic &diag,
                              llvm::SMLoc loc) {
  if (mlir::Diagnostic *underlying = diag.getUnderlyingDiagnostic())
    setSourcePosition(*underlying, loc);
}

/// The position recorded in `diag`, as an address (which may lie in a buffer
/// that no longer exists), or 0.
inline uintptr_t getSourcePosition(mlir::Diagnostic &diag) {
  auto &metadata = diag.getMetadata();
  using Kind = mlir::DiagnosticArgument::DiagnosticArgumentKind;
  for (size_t i = 0; i + 1 < metadata.size(); ++i)
    if (metadata[i].getKind() == Kind::String &&
        metadata[i].getAsString() == sourcePositionTag &&
        metadata[i + 1].getKind() == Kind::Unsigned)
      return metadata[i + 1].getAsUnsigned();
  return 0;
}

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_SOURCEPOSITION_H
