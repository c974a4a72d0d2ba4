//===- AIGERWriter.cpp - Write a numbered module as an AIGER file ---------===//

#include "aiger/AIGERExporter.h"
#include "aiger/AIGERFormat.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/LEB128.h"

using namespace mlir;
using namespace varn::aiger;
using namespace varn::aiger::detail;

void AIGERExporter::writeHeader(raw_ostream &os) {
  uint64_t numInputs = inputPorts.size(), numLatches = registers.size();
  os << (options.binary ? binaryFormatName : asciiFormatName) << ' '
     << numInputs + numLatches + gates.size() << ' ' << numInputs << ' '
     << numLatches << ' ' << module.getNumOutputPorts() << ' ' << gates.size();
  size_t counts[numPropertyCounts] = {badStates.size(), constraints.size(),
                                      justice.size(), fairness.size()};
  size_t numCounts = numPropertyCounts;
  while (numCounts && !counts[numCounts - 1])
    --numCounts;
  // The header's form: the short one when asked for, else that of the file
  // the module was read from when it holds the counts, else the long one.
  if (!options.shortHeader) {
    auto kept = module->getAttrOfType<DenseI64ArrayAttr>(
        ondo::OndoDialect::getAIGERPropertyCountsAttrName());
    if (kept && size_t(kept.size()) >= numCounts)
      numCounts = kept.size();
    else if (numCounts)
      numCounts = numPropertyCounts;
  }
  for (size_t count : ArrayRef<size_t>(counts).take_front(numCounts))
    os << ' ' << count;
  os << '\n';
}

/// Names that importing the file again would not give back are left out:
/// empty ones, and the generated "input_N" and "output_N" of port N.
void AIGERExporter::writeSymbols(raw_ostream &os) {
  auto writeSymbol = [&](SymbolKind kind, size_t index, StringAttr name,
                         StringRef generatedPrefix = {}) {
    if (!name || name.empty())
      return;
    StringRef rest = name.getValue();
    if (!generatedPrefix.empty() && rest.consume_front(generatedPrefix) &&
        rest == llvm::utostr(index))
      return;
    os << getSymbolLetter(kind) << index << ' ' << name.getValue() << '\n';
  };
  ArrayAttr inputNames = module.getInputNames();
  for (auto [index, port] : llvm::enumerate(inputPorts))
    writeSymbol(SymbolKind::Input, index, cast<StringAttr>(inputNames[port]),
                inputPortPrefix);
  for (auto [index, reg] : llvm::enumerate(registers))
    writeSymbol(SymbolKind::Latch, index, reg.getNameAttr());
  for (auto [index, name] : llvm::enumerate(module.getOutputNames()))
    writeSymbol(SymbolKind::Output, index, cast<StringAttr>(name),
                outputPortPrefix);
  auto writeLabels = [&](SymbolKind kind, const auto &section) {
    for (auto [index, property] : llvm::enumerate(section))
      writeSymbol(kind, index, property.label);
  };
  writeLabels(SymbolKind::Bad, badStates);
  writeLabels(SymbolKind::Constraint, constraints);
  writeLabels(SymbolKind::Justice, justice);
  writeLabels(SymbolKind::Fairness, fairness);
}

void AIGERExporter::write(raw_ostream &os) {
  writeHeader(os);
  unsigned numInputs = inputPorts.size();
  if (!options.binary)
    for (unsigned index = 1; index <= numInputs; ++index)
      os << 2 * index << '\n';

  // An uninitialised register is written as its own literal, a reset
  // function as its value's literal. A register that says nothing starts at
  // 0, which the line leaves unsaid, unless some register of the module has
  // an initial value: such modules were once imported without a mark on
  // their uninitialised registers.
  for (auto [index, reg] : llvm::enumerate(registers)) {
    unsigned current = 2 * (numInputs + index + 1);
    if (!options.binary)
      os << current << ' ';
    os << getLiteral(reg.getInput());
    if (Value initial = reg.getInitialValue()) {
      // A reset function that is the constant 0 starts at 0, which the
      // line leaves unsaid, as for `initial false`.
      if (unsigned literal = getLiteral(initial))
        os << ' ' << literal;
    } else if (BoolAttr initial = reg.getInitialAttr()) {
      if (initial.getValue())
        os << " 1";
    } else if (reg.getUninitialized() || anyInitialValue) {
      os << ' ' << current;
    }
    os << '\n';
  }

  for (Value output : module.getBodyBlock()->getTerminator()->getOperands())
    os << getLiteral(output) << '\n';
  for (const auto &bad : badStates)
    os << bad.literal << '\n';
  for (const auto &constraint : constraints)
    os << constraint.literal << '\n';
  for (unsigned size : justiceSizes)
    os << size << '\n';
  for (unsigned literal : justiceLiterals)
    os << literal << '\n';
  for (const auto &constraint : fairness)
    os << constraint.literal << '\n';

  unsigned lhs = 2 * (numInputs + registers.size());
  // The gates in runs of 65536, with a progress report before each run.
  ArrayRef<std::pair<unsigned, unsigned>> allGates = gates;
  for (size_t begin = 0; begin < allGates.size(); begin += 65536) {
    reportProgress(begin, allGates.size(), 0.5);
    for (auto [rhs0, rhs1] : allGates.slice(begin).take_front(65536)) {
      lhs += 2;
      if (!options.binary) {
        os << lhs << ' ' << rhs0 << ' ' << rhs1 << '\n';
        continue;
      }
      uint8_t bytes[10];
      unsigned size = llvm::encodeULEB128(lhs - rhs0, bytes);
      size += llvm::encodeULEB128(rhs0 - rhs1, bytes + size);
      os.write(reinterpret_cast<const char *>(bytes), size);
    }
  }

  if (options.symbolTable)
    writeSymbols(os);
  if (!options.comment.empty()) {
    os << "c\n" << options.comment;
    if (options.comment.back() != '\n')
      os << '\n';
  } else if (StringAttr comment = module.getCommentAttr()) {
    os << "c\n" << comment.getValue();
  }
}
