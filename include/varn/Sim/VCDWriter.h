//===- VCDWriter.h - Waveforms of a simulation ------------------*- C++ -*-===//
//
// Writes one trace of a simulation as a value change dump (VCD), one time
// step per cycle.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_SIM_VCDWRITER_H
#define VARN_SIM_VCDWRITER_H

#include "varn/Sim/Witness.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <string>
#include <vector>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace varn {
namespace sim {

/// A waveform of trace `trace` of the simulator: every input, latch,
/// output, bad property, constraint, justice condition and fairness
/// constraint as a one-bit variable named as the circuit names it, in a
/// scope named after the module; a three-valued run shows its X as `x`. The
/// header is written at construction, each cycle as it comes, and the time
/// step after the last cycle by `finish`.
class VCDWriter : public TraceObserver {
public:
  VCDWriter(const Circuit &circuit, llvm::raw_ostream &os, unsigned trace = 0);

  void cycle(const Simulator &simulator, uint64_t cycle) override;
  void cycle(const TernarySimulator &simulator, uint64_t cycle) override;
  /// Ends the dump after the last cycle seen.
  void finish();

private:
  struct Variable {
    std::string id;
    Literal literal;
  };
  void addScope(llvm::StringRef scope, llvm::ArrayRef<std::string> names,
                llvm::ArrayRef<Literal> literals);
  /// Writes the time step of `cycle`: `valueOf` gives each literal's
  /// character, '0', '1' or 'x'.
  template <typename ValueOf> void writeCycle(uint64_t cycle, ValueOf valueOf);

  llvm::raw_ostream &os;
  unsigned trace;
  std::vector<Variable> variables;
  /// Each variable's last value written ('0', '1' or 'x'; 0 before the
  /// first).
  std::vector<char> last;
  /// The cycles seen.
  uint64_t cycles = 0;
};

} // namespace sim
} // namespace varn

#endif // VARN_SIM_VCDWRITER_H
