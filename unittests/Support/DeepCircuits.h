//===- DeepCircuits.h - Deep and wide circuits for unit tests ---*- C++ -*-===//
//
// Generates ASCII circuits whose shape stresses what grows with the netlist:
// chains as deep as the circuit, in file order or last first, and one gate
// that every other gate uses.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_UNITTESTS_SUPPORT_DEEPCIRCUITS_H
#define VARN_UNITTESTS_SUPPORT_DEEPCIRCUITS_H

#include "llvm/Support/raw_ostream.h"

#include <string>

namespace varn {
namespace testing {

constexpr unsigned numDeepGates = 1000000;

enum class DeepShape { ChainBackward, ChainForward, FanOut };

/// One input (literal 2) and `numDeepGates` gates with variables 2 to
/// numDeepGates + 1. Every gate's second operand is the inverted input
/// (literal 3).
/// ChainBackward: gate k uses gate k-1, in file order.
/// ChainForward: the same chain, but the file lists the gates last first, so
/// every operand is defined later. FanOut: gate 2 is the input and itself,
/// and every other gate uses gate 2. The output is the last gate of the
/// chain, or the first gate for FanOut.
inline std::string generateDeepCircuit(DeepShape shape) {
  std::string text;
  text.reserve(size_t(numDeepGates) * 24);
  llvm::raw_string_ostream os(text);
  unsigned first = 2, last = numDeepGates + 1;
  os << "aag " << last << " 1 0 1 " << numDeepGates << "\n2\n"
     << 2 * (shape == DeepShape::FanOut ? first : last) << '\n';
  auto gate = [&](unsigned var) {
    unsigned operand = var == first                ? 1
                       : shape == DeepShape::FanOut ? first
                                                    : var - 1;
    os << 2 * var << ' ' << 2 * operand << " 3\n";
  };
  if (shape == DeepShape::ChainForward)
    for (unsigned var = last; var >= first; --var)
      gate(var);
  else
    for (unsigned var = first; var <= last; ++var)
      gate(var);
  return text;
}

} // namespace testing
} // namespace varn

#endif // VARN_UNITTESTS_SUPPORT_DEEPCIRCUITS_H
