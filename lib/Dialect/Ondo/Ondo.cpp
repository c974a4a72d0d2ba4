//===- Ondo.cpp - Module dialect ------------------------------------------===//

#include "varn/Dialect/Ondo.h"
#include "varn/Dialect/Rilt.h"

#include "mlir/IR/DialectImplementation.h"

#include <limits>

using namespace mlir;
using namespace ondo;

#include "varn/Dialect/OndoDialect.cpp.inc"

void OndoDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "varn/Dialect/Ondo.cpp.inc"
      >();
}

// Returning null tells the caller that no constant op can stand for the value. The gate dialect
// forwards its own materialization here, so constants that gates fold to also become constants of
// this dialect.
Operation *OndoDialect::materializeConstant(OpBuilder &builder,
                                            Attribute value, Type type,
                                            Location loc) {
  auto attr = dyn_cast<IntegerAttr>(value);
  // The attribute must carry exactly the requested type: an i8 attribute asked for as i1 gives
  // null, and so do index, signed and unsigned integer types even when the two types agree.
  if (!attr || attr.getType() != type || !type.isSignlessInteger())
    return nullptr;
  return ConstantOp::create(builder, loc, type, attr);
}

// MLIR's verifier calls this for discardable attributes that carry this dialect's prefix. Only the
// AIGER property counts are checked; other names pass.
LogicalResult OndoDialect::verifyOperationAttribute(Operation *op,
                                                    NamedAttribute attr) {
  if (attr.getName() != getAIGERPropertyCountsAttrName())
    return success();
  if (!isa<OndoModuleOp>(op))
    return op->emitOpError("has '")
           << attr.getName().getValue()
           << "', which only an 'ondo.module' may carry";
  auto counts = dyn_cast<DenseI64ArrayAttr>(attr.getValue());
  if (!counts)
    return op->emitOpError("has '")
           << attr.getName().getValue() << "' that is not an array<i64>";
  // Fewer than four counts, even none, are accepted.
  if (counts.size() > 4)
    return op->emitOpError("has ")
           << counts.size()
           << " AIGER property counts; a header holds at most 4 (B C J F)";
  // The bound is widened to int64_t for the comparison, so nothing wraps: 4294967295 passes,
  // 4294967296 and -1 fail.
  for (int64_t count : counts.asArrayRef())
    if (count < 0 || count > std::numeric_limits<uint32_t>::max())
      return op->emitOpError("has the AIGER property count ")
             << count << ", which a header cannot hold";
  return success();
}

//===----------------------------------------------------------------------===//
// OndoModuleOp
//===----------------------------------------------------------------------===//

/// Records the ports, given as names and types, in `state`.
static void addPorts(Builder &builder, OperationState &state,
                     ArrayRef<Attribute> inputNames, TypeRange inputTypes,
                     ArrayRef<Attribute> outputNames, TypeRange outputTypes) {
  // The builder and the parser both come through here, so they store ports alike: types in the
  // function type, names in two parallel arrays. Entry i of a name array belongs to type i of its
  // direction, so the two must be kept in step.
  state.addAttribute(OndoModuleOp::getFunctionTypeAttrName(state.name),
                     TypeAttr::get(builder.getFunctionType(inputTypes,
                                                           outputTypes)));
  state.addAttribute(OndoModuleOp::getInputNamesAttrName(state.name),
                     builder.getArrayAttr(inputNames));
  state.addAttribute(OndoModuleOp::getOutputNamesAttrName(state.name),
                     builder.getArrayAttr(outputNames));
}

// Inputs and outputs may be mixed in `ports`; each direction keeps its relative order. For
// example, in a, out x, in b gives the inputs (a, b) and the output (x), with a and b as body
// arguments 0 and 1.
void OndoModuleOp::build(OpBuilder &builder, OperationState &state,
                         StringAttr name, ArrayRef<PortInfo> ports,
                         ArrayAttr parameters,
                         ArrayRef<NamedAttribute> attributes,
                         StringAttr comment) {
  SmallVector<Type> inputTypes, outputTypes;
  SmallVector<Attribute> inputNames, outputNames;
  SmallVector<Location> inputLocs;
  StringAttr emptyName = builder.getStringAttr("");
  for (const PortInfo &port : ports) {
    // A port without a name is stored under the empty string, because readers of the name arrays
    // cast each entry to a StringAttr.
    StringAttr portName = port.name ? port.name : emptyName;
    if (port.isOutput()) {
      outputTypes.push_back(port.type);
      outputNames.push_back(portName);
      continue;
    }
    inputTypes.push_back(port.type);
    inputNames.push_back(portName);
    inputLocs.push_back(port.loc ? Location(port.loc) : state.location);
  }

  state.addAttribute(getSymNameAttrName(state.name), name);
  addPorts(builder, state, inputNames, inputTypes, outputNames, outputTypes);
  if (parameters)
    state.addAttribute(getParametersAttrName(state.name), parameters);
  if (comment)
    state.addAttribute(getCommentAttrName(state.name), comment);
  state.addAttributes(attributes);

  // The region takes ownership of the block.
  Block *body = new Block();
  state.addRegion()->push_back(body);
  body->addArguments(inputTypes, inputLocs);
  // Creating the terminator needs the insertion point inside the new body. The guard puts the
  // caller's point back on return; without it the caller's next op would land in this module.
  OpBuilder::InsertionGuard guard(builder);
  builder.setInsertionPointToEnd(body);
  // The terminator gets no operands here. If the module has output ports, they must be set before
  // it verifies.
  OutputOp::create(builder, state.location);
}

// Numbers run on from inputs to outputs: with two inputs and one output they are 0, 1 and 2, so an
// output's result index is its number less the input count. Inputs come first whatever order the
// module was built with, and port locations are not filled in.
SmallVector<PortInfo> OndoModuleOp::getPortList() {
  SmallVector<PortInfo> ports;
  FunctionType type = getFunctionType();
  unsigned argNum = 0;
  for (auto [name, portType] : llvm::zip(getInputNames(), type.getInputs()))
    ports.push_back({cast<StringAttr>(name), portType, PortDirection::Input,
                     argNum++});
  for (auto [name, portType] : llvm::zip(getOutputNames(), type.getResults()))
    ports.push_back({cast<StringAttr>(name), portType, PortDirection::Output,
                     argNum++});
  return ports;
}

void OndoModuleOp::getAsmBlockArgumentNames(Region &region,
                                            OpAsmSetValueNameFn setNameFn) {
  // These are only suggestions for the printed SSA names. An unnamed port keeps the printer's
  // default name.
  for (auto [arg, name] : llvm::zip(region.getArguments(), getInputNames()))
    if (StringRef str = cast<StringAttr>(name).getValue(); !str.empty())
      setNameFn(arg, str);
}

/// port-list ::= `(` (string-literal `:` type (`,` string-literal `:` type)*)? `)`
static ParseResult parsePortList(OpAsmParser &parser,
                                 SmallVectorImpl<Attribute> &names,
                                 SmallVectorImpl<Type> &types) {
  // An empty pair of parentheses is a valid list. Name and type are pushed together only once both
  // have parsed, so the two vectors stay equally long.
  return parser.parseCommaSeparatedList(
      OpAsmParser::Delimiter::Paren, [&]() -> ParseResult {
        std::string name;
        Type type;
        if (parser.parseString(&name) || parser.parseColonType(type))
          return failure();
        names.push_back(parser.getBuilder().getStringAttr(name));
        types.push_back(type);
        return success();
      });
}

static void printPortList(OpAsmPrinter &printer, ArrayAttr names,
                          TypeRange types) {
  printer << '(';
  llvm::interleaveComma(llvm::zip(names, types), printer, [&](auto port) {
    printer.printString(cast<StringAttr>(std::get<0>(port)).getValue());
    printer << ": " << std::get<1>(port);
  });
  printer << ')';
}

/// module ::= `ondo.module` symbol-name port-list `->` port-list
///            attr-dict-with-keyword region
ParseResult OndoModuleOp::parse(OpAsmParser &parser, OperationState &result) {
  StringAttr name;
  SmallVector<Attribute> inputNames, outputNames;
  SmallVector<Type> inputTypes, outputTypes;
  Builder &builder = parser.getBuilder();
  // A failed parse converts to true, so the chain stops at the first error, and its order is the
  // order of the grammar.
  if (parser.parseSymbolName(name, getSymNameAttrName(result.name),
                             result.attributes) ||
      parsePortList(parser, inputNames, inputTypes) || parser.parseArrow() ||
      parsePortList(parser, outputNames, outputTypes) ||
      parser.parseOptionalAttrDictWithKeyword(result.attributes))
    return failure();
  addPorts(builder, result, inputNames, inputTypes, outputNames, outputTypes);
  // No arguments are passed in, so the body's block header must declare them itself. Port types
  // therefore stand twice in the text, and verifyRegions checks that they agree.
  return parser.parseRegion(*result.addRegion());
}

void OndoModuleOp::print(OpAsmPrinter &printer) {
  printer << ' ';
  // The printer spells an empty symbol name as an invalid placeholder; the
  // quoted form `@""` reads back as the empty name.
  if (getSymName().empty())
    printer << "@\"\"";
  else
    printer.printSymbolName(getSymName());
  printPortList(printer, getInputNames(), getFunctionType().getInputs());
  printer << " -> ";
  printPortList(printer, getOutputNames(), getFunctionType().getResults());
  // The four attributes left out are already written as the name and the port lists. The rest,
  // parameters and comment included, go through the dictionary, where the parser picks them up.
  printer.printOptionalAttrDictWithKeyword(
      (*this)->getAttrs(),
      {getSymNameAttrName(), getFunctionTypeAttrName(),
       getInputNamesAttrName(), getOutputNamesAttrName()});
  printer << ' ';
  // Entry block arguments must be printed, as the parser takes them from nowhere else.
  printer.printRegion(getBody(), /*printEntryBlockArgs=*/true);
}

LogicalResult OndoModuleOp::verify() {
  FunctionType type = getFunctionType();
  // Code that zips names with types stops at the shorter list, so a mismatch would silently drop
  // ports from the printed text and from getPortList.
  if (getInputNames().size() != type.getNumInputs())
    return emitOpError("has ") << getInputNames().size() << " input names for "
                               << type.getNumInputs() << " input ports";
  if (getOutputNames().size() != type.getNumResults())
    return emitOpError("has ")
           << getOutputNames().size() << " output names for "
           << type.getNumResults() << " output ports";
  return success();
}

// In concurrent verification this runs in the module's own task, perhaps before the body's ops are
// verified, so it must not rely on their having passed.
LogicalResult OndoModuleOp::verifyRegions() {
  Block *body = getBodyBlock();
  TypeRange inputs = getFunctionType().getInputs();
  // The count comes first so that indexing the port types below stays in range.
  if (body->getNumArguments() != inputs.size())
    return emitOpError("body has ")
           << body->getNumArguments() << " arguments for " << inputs.size()
           << " input ports";
  for (auto [index, arg] : llvm::enumerate(body->getArguments()))
    if (arg.getType() != inputs[index])
      return emitOpError("body argument ")
             << index << " has type " << arg.getType() << ", input port is "
             << inputs[index];
  // The test for an empty body must precede back(), which needs an op to return.
  if (body->empty() || !isa<OutputOp>(body->back()))
    return emitOpError("body must end in 'ondo.output'");
  return rilt::verifyInitialValues(*body);
}

//===----------------------------------------------------------------------===//
// OutputOp
//===----------------------------------------------------------------------===//

LogicalResult OutputOp::verify() {
  // A module without a function type is its own verifier's to report, which
  // may run beside this one.
  TypeAttr typeAttr =
      (*this)->getParentOfType<OndoModuleOp>().getFunctionTypeAttr();
  // The result is null both for a missing attribute and for one that holds another type; dyn_cast
  // itself must not be given a null type attribute.
  auto type = typeAttr ? dyn_cast<FunctionType>(typeAttr.getValue()) : nullptr;
  if (!type)
    return success();
  TypeRange expected = type.getResults();
  if (getOutputs().size() != expected.size())
    return emitOpError("has ") << getOutputs().size() << " operands for "
                               << expected.size() << " output ports";
  // Operands match ports by position. Two swapped operands of the same type pass this check.
  for (auto [index, value] : llvm::enumerate(getOutputs()))
    if (value.getType() != expected[index])
      return emitOpError("operand ")
             << index << " has type " << value.getType()
             << ", output port is " << expected[index];
  return success();
}

//===----------------------------------------------------------------------===//
// ConstantOp
//===----------------------------------------------------------------------===//

LogicalResult ConstantOp::verify() {
  // The folders and materializeConstant deal in integer attributes only.
  if (!isa<IntegerAttr>(getValue()))
    return emitOpError("value must be an integer attribute");
  return success();
}

// The m_Constant matcher reads a constant by folding its op, so the gate folder and the hashing
// pass get their values through this.
OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValue(); }

#define GET_OP_CLASSES
#include "varn/Dialect/Ondo.cpp.inc"
