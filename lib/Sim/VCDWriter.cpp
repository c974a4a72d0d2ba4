//===- VCDWriter.cpp - Waveforms of a simulation --------------------------===//
//
// Variables get the shortest identifiers VCD allows, in printable ASCII
// from '!'; names keep what a VCD reader accepts (no blanks).
//
//===----------------------------------------------------------------------===//

#include "varn/Sim/VCDWriter.h"
#include "varn/Sim/Simulator.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace varn::sim;

/// A name as a VCD reference: blanks and control characters become '_'.
static std::string vcdName(llvm::StringRef name) {
  std::string result = name.empty() ? "_" : name.str();
  // Bytes above '~' are replaced too: where char is signed they are negative and the first test
  // catches them, otherwise the second does.
  for (char &c : result)
    if (c <= ' ' || c > '~')
      c = '_';
  return result;
}

// Writes `index` in base 94, lowest digit first, with '!' as digit zero: 0 gives `!`, 93 gives
// `~`, and 94 gives `!` followed by `"`. Different indices never share an identifier.
static std::string vcdIdentifier(size_t index) {
  std::string id;
  do {
    id += char('!' + index % 94);
    index /= 94;
  } while (index);
  return id;
}

// `names` and `literals` run in parallel, one variable per pair. `scope` is written as it stands,
// without `vcdName`, so it must already be a single word.
void VCDWriter::addScope(llvm::StringRef scope,
                         llvm::ArrayRef<std::string> names,
                         llvm::ArrayRef<Literal> literals) {
  if (names.empty())
    return;
  os << "$scope module " << scope << " $end\n";
  for (auto [name, literal] : llvm::zip(names, literals)) {
    // The identifier comes from the count before the push, so numbering runs on across scopes and
    // no two scopes reuse one.
    variables.push_back({vcdIdentifier(variables.size()), literal});
    os << "$var wire 1 " << variables.back().id << ' ' << vcdName(name)
       << " $end\n";
  }
  os << "$upscope $end\n";
}

VCDWriter::VCDWriter(const Circuit &circuit, llvm::raw_ostream &os,
                     unsigned trace)
    : os(os), trace(trace) {
  os << "$version varn-sim $end\n$timescale 1ns $end\n";
  os << "$scope module " << vcdName(circuit.moduleName) << " $end\n";
  std::vector<std::string> names;
  std::vector<Literal> literals;
  auto signals = [&](llvm::StringRef scope, const std::vector<Signal> &list) {
    names.clear();
    literals.clear();
    for (const Signal &signal : list) {
      names.push_back(signal.name);
      literals.push_back(signal.literal);
    }
    addScope(scope, names, literals);
  };
  names = circuit.inputs;
  // A literal here is twice its slot: with a first slot of 1, input 3 gets literal 8.
  for (unsigned index = 0; index < circuit.inputs.size(); ++index)
    literals.push_back(2 * (circuit.firstInputSlot() + index));
  addScope("inputs", names, literals);
  names.clear();
  literals.clear();
  for (auto [index, bit] : llvm::enumerate(circuit.registers)) {
    names.push_back(bit.name);
    literals.push_back(2 * (circuit.firstRegisterSlot() + index));
  }
  addScope("latches", names, literals);
  signals("outputs", circuit.outputs);
  signals("bad", circuit.badStates);
  signals("constraints", circuit.constraints);
  // A justice property of several conditions shows each as NAME[N].
  names.clear();
  literals.clear();
  for (const JusticeProperty &property : circuit.justice)
    for (auto [index, condition] : llvm::enumerate(property.conditions)) {
      names.push_back(property.conditions.size() == 1
                          ? property.name
                          : property.name + "[" + std::to_string(index) + "]");
      literals.push_back(condition);
    }
  addScope("justice", names, literals);
  signals("fairness", circuit.fairness);
  os << "$upscope $end\n$enddefinitions $end\n";
  // This has to follow the last `addScope`, since `last` pairs with `variables` by position. The
  // zero is the NUL character, not '0', so it differs from '0', '1' and 'x', and the first cycle
  // written dumps every variable.
  last.assign(variables.size(), 0);
}

template <typename ValueOf>
void VCDWriter::writeCycle(uint64_t cycle, ValueOf valueOf) {
  os << '#' << cycle << '\n';
  cycles = cycle + 1;
  // `previous` refers into `last`, so assigning it below is what lets the next cycle skip an
  // unchanged value.
  for (auto [variable, previous] : llvm::zip(variables, last)) {
    char value = valueOf(variable.literal);
    if (value == previous)
      continue;
    previous = value;
    os << value << variable.id << '\n';
  }
}

void VCDWriter::cycle(const Simulator &simulator, uint64_t cycle) {
  writeCycle(cycle, [&](Literal literal) {
    return (simulator.get(literal) >> trace) & 1 ? '1' : '0';
  });
}

void VCDWriter::cycle(const TernarySimulator &simulator, uint64_t cycle) {
  writeCycle(cycle, [&](Literal literal) {
    // A trace with its bit in neither `ones` nor `zeros` is unknown, and is written as 'x'.
    Ternary value = simulator.get(literal);
    if ((value.ones >> trace) & 1)
      return '1';
    return (value.zeros >> trace) & 1 ? '0' : 'x';
  });
}

// The closing time mark gives the last cycle its width: after cycles 0 to 4 it writes `#5`.
void VCDWriter::finish() { os << '#' << cycles << '\n'; }
