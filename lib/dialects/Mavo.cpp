//===- Mavo.cpp - Gate dialect --------------------------------------------===//

#include "varn/Dialect/Mavo.h"

using namespace mlir;
using namespace mavo;
using namespace mavo::aig;

#include "varn/Dialect/MavoDialect.cpp.inc"

// Registers the gate dialect's generated operations and supplies the and-inverter's text syntax
// and checks. The operation keeps one inversion flag per input, in input order; parsing builds
// that list, printing reads it back, and verification rejects a list of another length. The text
// carries a single type, which serves all inputs and the result.
void MavoDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Mavo.cpp.inc"
      >();
}

/// and-inv ::= (`not`? ssa-use) (`,` `not`? ssa-use)* attr-dict `:` type
ParseResult AndInverterOp::parse(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand> operands;
  SmallVector<bool> inverted;
  auto parseInput = [&]() -> ParseResult {
    // One flag is pushed for each operand, so `not %a, %b : i1` gives the flags [true, false].
    inverted.push_back(succeeded(parser.parseOptionalKeyword("not")));
    return parser.parseOperand(operands.emplace_back());
  };
  Type type;
  if (parser.parseCommaSeparatedList(parseInput) ||
      parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColonType(type))
    return failure();
  result.getOrAddProperties<Properties>().inverted =
      parser.getBuilder().getDenseBoolArrayAttr(inverted);
  result.addTypes(type);
  // The type follows the operands in the text, so they stay unresolved until it is known.
  return parser.resolveOperands(operands, type, result.operands);
}

void AndInverterOp::print(OpAsmPrinter &printer) {
  printer << ' ';
  ArrayRef<bool> inverted = getInverted();
  for (auto [index, input] : llvm::enumerate(getInputs())) {
    if (index)
      printer << ", ";
    // The bounds check lets an operation with too few flags, which verify rejects, still be
    // printed.
    if (index < inverted.size() && inverted[index])
      printer << "not ";
    printer << input;
  }
  // Only discardable attributes: the flags are printed above, and asking
  // for all attributes would build a dictionary for every gate.
  printer.printOptionalAttrDict(
      (*this)->getDiscardableAttrDictionary().getValue());
  printer << " : " << getType();
}

LogicalResult AndInverterOp::verify() {
  if (getInputs().empty())
    return emitOpError("requires at least one input");
  if (getInverted().size() != getInputs().size())
    return emitOpError("has ")
           << getInverted().size() << " inversion flags for "
           << getInputs().size() << " inputs";
  for (Value input : getInputs())
    if (input.getType() != getType())
      return emitOpError("input type ")
             << input.getType() << " differs from result type " << getType();
  return success();
}

#define GET_OP_CLASSES
#include "varn/Dialect/Mavo.cpp.inc"
