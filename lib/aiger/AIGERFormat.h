//===- AIGERFormat.h - Facts of the AIGER format ----------------*- C++ -*-===//
//
// What the reader and the writer of AIGER files must agree on: the header's
// layout, the symbol table's letters, the kinds of latch resets, the names
// given to unnamed ports and modules, and how far 32-bit literals reach.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_AIGERFORMAT_H
#define VARN_AIGER_AIGERFORMAT_H

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Compiler.h"

#include <cstdint>

namespace varn {
namespace aiger {

/// The header's first word: the ASCII variant, and the binary one.
constexpr llvm::StringLiteral asciiFormatName = "aag";
constexpr llvm::StringLiteral binaryFormatName = "aig";
/// After the first word the header holds the counts M I L O A, which every
/// header has, then B C J F, which a header may leave out from the end.
constexpr unsigned numRequiredCounts = 5;
constexpr unsigned numPropertyCounts = 4;

/// The sections a symbol table line may name, in the order of
/// `symbolKindLetters`.
enum class LLVM_LIBRARY_VISIBILITY SymbolKind : unsigned {
  Input = 0,
  Latch = 1,
  Output = 2,
  Bad = 3,
  Constraint = 4,
  Justice = 5,
  Fairness = 6
};
/// The letter that starts a symbol table line of each `SymbolKind`.
constexpr llvm::StringLiteral symbolKindLetters = "ilobcjf";
LLVM_LIBRARY_VISIBILITY inline char getSymbolLetter(SymbolKind kind) {
  return symbolKindLetters[unsigned(kind)];
}

/// What the third field of a latch line, its reset literal, says about the
/// latch's first state.
enum class LLVM_LIBRARY_VISIBILITY LatchReset {
  /// 0, also when the line has no third field (before AIGER 1.9).
  Zero,
  /// 1.
  One,
  /// The latch's own literal: either value.
  Uninitialized,
  /// Any other literal: a reset function, the value that literal has in the
  /// first cycle.
  Function,
};
/// The kind of the reset literal `reset` of the latch whose current state is
/// the literal `current`.
LLVM_LIBRARY_VISIBILITY inline LatchReset classifyLatchReset(unsigned current,
                                                             unsigned reset) {
  if (reset <= 1)
    return reset ? LatchReset::One : LatchReset::Zero;
  return reset == current ? LatchReset::Uninitialized : LatchReset::Function;
}

/// Port N without a name in the symbol table is called "input_N" or
/// "output_N"; the writer leaves such names out of the table again.
constexpr llvm::StringLiteral inputPortPrefix = "input_";
constexpr llvm::StringLiteral outputPortPrefix = "output_";

/// The largest variable index whose literals fit in 32 bits: the reader
/// accepts every variable up to it.
constexpr uint64_t maxVariableIndex = UINT32_MAX / 2;
/// The writer numbers one variable less, so that no literal it gives,
/// negated or not, reaches `pendingLiteral`, which marks a gate whose literal
/// is being computed.
constexpr uint64_t maxVariables = UINT32_MAX / 2 - 1;
constexpr unsigned pendingLiteral = UINT32_MAX;

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_AIGERFORMAT_H
