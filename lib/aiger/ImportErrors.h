//===- ImportErrors.h - Errors that tell how an import failed ---*- C++ -*-===//
//
// The messages of the errors that say more than where a file is wrong: at
// which stage the import failed, or that a check of an option failed. The
// importer reports them, and the project's own tools tell failures apart by
// them.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_IMPORTERRORS_H
#define VARN_AIGER_IMPORTERRORS_H

#include "llvm/ADT/StringRef.h"

namespace varn {
namespace aiger {

/// Errors of the construction, which comes after the hardware module has
/// been created: a literal that nothing defines.
constexpr llvm::StringLiteral undefinedGateOperandError =
    "failed to get operand values for AND gate";
constexpr llvm::StringLiteral undefinedNextStateError =
    "undefined literal in latch next state";
constexpr llvm::StringLiteral undefinedOutputError =
    "undefined literal in output";
constexpr llvm::StringLiteral undefinedBadStateError =
    "undefined literal in bad state";
constexpr llvm::StringLiteral undefinedConstraintError =
    "undefined literal in invariant constraint";
constexpr llvm::StringLiteral undefinedJusticeError =
    "undefined literal in justice property";
constexpr llvm::StringLiteral undefinedFairnessError =
    "undefined literal in fairness constraint";

/// Resolved only when the options keep initial values.
constexpr llvm::StringLiteral undefinedInitialValueError =
    "undefined literal in latch initial value";
/// Checked only when the options keep initial values; the latches follow.
constexpr llvm::StringLiteral resetCycleError =
    "latch resets form a cycle through ";

/// Every error of the construction. Any other error of an import is one of
/// reading, which leaves the caller's module unchanged.
constexpr llvm::StringLiteral constructionErrors[] = {
    undefinedGateOperandError, undefinedNextStateError,
    undefinedInitialValueError, undefinedOutputError,
    undefinedBadStateError,    undefinedConstraintError,
    undefinedJusticeError,     undefinedFairnessError};

/// Every error of a check that only the options make, but for the reset
/// cycles, whose message starts with `resetCycleError`.
constexpr llvm::StringLiteral optionErrors[] = {
    undefinedInitialValueError, undefinedJusticeError, undefinedFairnessError};

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_IMPORTERRORS_H
