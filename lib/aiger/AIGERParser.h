//===- AIGERParser.h - The reader of AIGER files ----------------*- C++ -*-===//
//
// One parser reads a file: its methods read the header, the sections, the
// AND gates and the symbol table into plain tables, check the tables, and
// build the hardware module from them. They live in the files named for
// those jobs.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_AIGERPARSER_H
#define VARN_AIGER_AIGERPARSER_H

#include "aiger/AIGERFormat.h"
#include "aiger/AIGERLexer.h"
#include "aiger/GateTable.h"
#include "aiger/ImportAIGER.h"
#include "aiger/LiteralMap.h"
#include "aiger/SourcePosition.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Compiler.h"

#include <optional>
#include <tuple>

namespace varn {
namespace aiger {
namespace detail {

/// Reads one AIGER file into plain tables, checks them, and builds from them
/// one hardware module at the start of `module`'s body.
class LLVM_LIBRARY_VISIBILITY AIGERParser {
public:
  using SymbolKind = varn::aiger::SymbolKind;

  AIGERParser(const llvm::MemoryBuffer &source, mlir::MLIRContext *context,
              mlir::ModuleOp module, const ImportAIGEROptions &options)
      : lexer(source, context), context(context), module(module),
        options(options), builder(context), i1(builder.getI1Type()),
        andInverterName(mavo::aig::AndInverterOp::getOperationName(), context) {
    if (options.locations == ImportAIGEROptions::Locations::File)
      fileLocation = mlir::FileLineColLoc::get(lexer.filename, 0, 0);
  }

  mlir::LogicalResult parse();
  /// Reads the file as `parse` does, makes the checks of the construction
  /// without building anything, and writes the summary of the file to `os`
  /// (see `summarizeAIGER`).
  mlir::LogicalResult summarize(llvm::raw_ostream &os);

private:
  using LiteralEntries =
      llvm::SmallVectorImpl<std::pair<unsigned, llvm::SMLoc>>;

  // Primitives.
  mlir::LogicalResult parseNumber(unsigned &result, llvm::SMLoc *loc);
  mlir::LogicalResult parseOptionalNumber(unsigned &result, llvm::SMLoc *loc);
  mlir::LogicalResult parseNewLine();
  mlir::LogicalResult parseNumberLine(unsigned &result, llvm::SMLoc &loc,
                                      const llvm::Twine &message);
  mlir::Location makeLocation(llvm::SMLoc loc) {
    return lexer.makeLocation(loc);
  }
  /// The location of an operation built for the entry at `loc`.
  mlir::Location getOpLocation(llvm::SMLoc loc) {
    if (fileLocation)
      return fileLocation;
    return makeLocation(loc);
  }
  /// Diagnostics at the byte at `loc`, which they record beside its location
  /// (for the drivers' handler to show the bytes there).
  mlir::InFlightDiagnostic emitError(llvm::SMLoc loc,
                                     const llvm::Twine &message) {
    mlir::InFlightDiagnostic diag = mlir::emitError(makeLocation(loc), message);
    setSourcePosition(diag, loc);
    return diag;
  }
  mlir::InFlightDiagnostic emitWarning(llvm::SMLoc loc,
                                       const llvm::Twine &message) {
    mlir::InFlightDiagnostic diag =
        mlir::emitWarning(makeLocation(loc), message);
    setSourcePosition(diag, loc);
    return diag;
  }
  mlir::Diagnostic &attachNote(mlir::InFlightDiagnostic &diag,
                               llvm::SMLoc loc) {
    mlir::Diagnostic &note = diag.attachNote(makeLocation(loc));
    setSourcePosition(note, loc);
    return note;
  }
  /// Room for `count` entries, but no more than the rest of the file can
  /// hold when every entry takes its smallest form, `minEntryBytes`: the
  /// table then grows no faster than the text that backs it.
  template <typename Table>
  void reserveFor(Table &table, uint64_t count, unsigned minEntryBytes) {
    table.reserve(
        std::min<uint64_t>(count, lexer.getRemainingBytes() / minEntryBytes));
  }

  /// Tells the caller's progress callback, if there is one, that gate
  /// `index` is reached in the stage that starts at `start` (0 for reading,
  /// 1/2 for building); once every 65536 gates, so that the check costs
  /// little and a callback is called a few hundred times a second at most.
  void reportGateProgress(unsigned index, double start) {
    if (LLVM_UNLIKELY(index % 65536 == 0) && options.progress)
      options.progress(start + 0.5 * index / numAnds);
  }

  /// Whether the three literals of an AND gate name variables up to M.
  bool areInRange(unsigned lhs, unsigned rhs0, unsigned rhs1) const {
    return std::max({lhs, rhs0, rhs1}) / 2 <= maxVarIndex;
  }

  // Reading stages, in file order.
  mlir::LogicalResult parseHeader();
  mlir::LogicalResult parseInputs();
  mlir::LogicalResult parseLatches();
  mlir::LogicalResult parseAsciiLatches();
  mlir::LogicalResult parseBinaryLatches();
  void addLatchReset(unsigned current, unsigned reset, llvm::SMLoc resetLoc);
  mlir::LogicalResult parseOutputs();
  mlir::LogicalResult parseLiteralSection(unsigned count,
                                          LiteralEntries &entries,
                                          llvm::StringRef sectionName);
  mlir::LogicalResult parseJustice();
  mlir::LogicalResult parseFairness();
  mlir::LogicalResult parseAndGates();
  mlir::LogicalResult parseAsciiAndGates();
  mlir::LogicalResult parseBinaryAndGates();
  mlir::LogicalResult parseSymbolTable();
  mlir::LogicalResult parseComments();

  mlir::LogicalResult parseFile();

  // Construction.
  mlir::LogicalResult defineLiterals(LiteralMap &backedges);
  mlir::LogicalResult checkCombinationalCycles();
  mlir::LogicalResult checkResetCycles();
  ::ondo::OndoModuleOp createModule();
  mlir::LogicalResult buildNetlist(::ondo::OndoModuleOp hwModule,
                                   varn::BackedgeBuilder &placeholders,
                                   LiteralMap &backedges);
  mlir::LogicalResult buildProperties(LiteralMap &backedges);
  mlir::Value getLiteralValue(unsigned literal, LiteralMap &backedges,
                              mlir::Location loc);

  // Summary.
  mlir::LogicalResult checkDefinedLiterals(LiteralMap &definitions);
  unsigned countLevels();
  mlir::StringAttr getSymbolName(SymbolKind kind, unsigned index) const {
    return symbolTable.lookup({kind, index});
  }
  /// A new and-inverter gate over one or two inputs, each inverted where
  /// `inverted` says so.
  mlir::Value createAndInverter(mlir::Location loc, mlir::ValueRange inputs,
                                llvm::ArrayRef<bool> inverted);

  AIGERLexer lexer;
  mlir::MLIRContext *context;
  mlir::ModuleOp module;
  const ImportAIGEROptions &options;
  mlir::OpBuilder builder;
  mlir::Type i1;
  /// The inversion flags of gates, made once per import:
  /// `inversionFlags[n - 1][bits]` for n inputs, input k inverted when bit k
  /// of `bits` is set.
  mlir::DenseBoolArrayAttr inversionFlags[2][4];
  /// The gates' name, looked up once rather than for every gate.
  mlir::OperationName andInverterName;
  /// The location of every built operation, when the options ask for one
  /// location per file; null otherwise.
  mlir::LocationAttr fileLocation;

  unsigned maxVarIndex = 0;
  unsigned numInputs = 0;
  unsigned numLatches = 0;
  unsigned numOutputs = 0;
  unsigned numAnds = 0;
  unsigned numBadStates = 0;
  unsigned numConstraints = 0;
  unsigned numJustice = 0;
  unsigned numFairness = 0;
  /// How many of B, C, J and F the header writes.
  unsigned numWrittenPropertyCounts = 0;
  bool isBinary = false;
  /// The latches of each `LatchReset` kind.
  unsigned numLatchResets[unsigned(LatchReset::Function) + 1] = {};

  llvm::DenseMap<std::pair<SymbolKind, unsigned>, mlir::StringAttr> symbolTable;
  /// Inputs with the location of their line; binary inputs have none.
  llvm::SmallVector<std::pair<unsigned, llvm::SMLoc>> inputs;
  llvm::SmallVector<std::tuple<unsigned, unsigned, llvm::SMLoc>> latches;
  /// Per latch, its reset literal (0 when the line has none) with the
  /// location of the literal; filled only when the options keep initial
  /// values.
  llvm::SmallVector<std::pair<unsigned, llvm::SMLoc>> latchResets;
  llvm::SmallVector<std::pair<unsigned, llvm::SMLoc>> outputs;
  GateTable andGates;
  llvm::SmallVector<std::pair<unsigned, llvm::SMLoc>> badStates;
  llvm::SmallVector<std::pair<unsigned, llvm::SMLoc>> constraints;
  llvm::SmallVector<std::pair<unsigned, llvm::SMLoc>> fairness;
  llvm::SmallVector<llvm::SmallVector<std::pair<unsigned, llvm::SMLoc>, 3>>
      justice;
  /// Where each justice property's size stands, the location of a property
  /// without literals.
  llvm::SmallVector<llvm::SMLoc> justiceSizeLocs;

  /// The text of the comment section, when the options keep it and the
  /// file has one.
  std::optional<llvm::StringRef> comment;

  /// Where the header gives I: the location of errors about it.
  llvm::SMLoc numInputsLoc;
};

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_AIGERPARSER_H
