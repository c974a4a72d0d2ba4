//===- SummarizeAIGER.h - What an AIGER file holds --------------*- C++ -*-===//
//
// A summary of an AIGER file, for people and scripts, read without building
// any IR.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_SUMMARIZEAIGER_H
#define VARN_AIGER_SUMMARIZEAIGER_H

#include "llvm/Support/LogicalResult.h"

namespace llvm {
class SourceMgr;
class raw_ostream;
} // namespace llvm

namespace mlir {
class MLIRContext;
} // namespace mlir

namespace varn {
namespace aiger {

/// Reads the AIGER file held by the main buffer of `sourceMgr` as
/// `importAIGER` does (ASCII or binary, compressed or not), and writes to
/// `os` what it holds, one "NAME VALUE" line each:
///
///   maxvar, inputs, latches, outputs, ands, bad, constraints, justice,
///   fairness   the header's counts;
///   levels     the longest chain of AND gates from an input, a latch or a
///              constant to an output, a latch's next state or a property,
///              in the file as it stands (0 for a file without gates);
///   latches-zero, latches-one, latches-uninitialized,
///   latches-reset-function
///              the latches by initial value: 0 (also when a latch line
///              has none), 1, the latch's own literal, or a reset function
///              (any other literal);
///   symbols-inputs, symbols-latches, symbols-outputs, symbols-bad,
///   symbols-constraints, symbols-justice, symbols-fairness
///              the entries of each kind that the symbol table names;
///
/// then a line "comment" followed by the text of the comment section byte
/// for byte (nothing when the file has none).
///
/// Every problem the import's reader finds is reported as the import reports
/// it, through the diagnostic handler of `context`, and so are the checks of
/// its construction with `--aiger-liveness`: a literal defined twice, a
/// literal used but not defined (by a gate, a latch's next state, an output
/// or a property) and a combinational cycle of AND gates; nothing is written
/// then. `context` gets the dialects the import loads, and no IR.
llvm::LogicalResult summarizeAIGER(llvm::SourceMgr &sourceMgr,
                                   mlir::MLIRContext *context,
                                   llvm::raw_ostream &os);

/// Registers the translation "aiger-info", which writes the summary of its
/// input file, with MLIR's translation registry. Later calls do nothing.
void registerAIGERInfoTranslation();

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_SUMMARIZEAIGER_H
