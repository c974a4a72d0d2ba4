//===- AIGERExporter.h - The writer of AIGER files --------------*- C++ -*-===//
//
// One exporter writes a module: its methods check the module and number its
// values (ExportNumbering.cpp), then write the file (AIGERWriter.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_AIGEREXPORTER_H
#define VARN_AIGER_AIGEREXPORTER_H

#include "aiger/ExportAIGER.h"

#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Compiler.h"
#include "llvm/Support/raw_ostream.h"

namespace varn {
namespace aiger {
namespace detail {

/// A property op of type `OpT`, its label, and the literal it contributes to
/// its section (justice properties keep theirs in `justiceLiterals`).
/// Values as keys by their address, hashed so that values defined near one
/// another, as an op and the ops it reads mostly are, share the table's
/// cache lines.
struct LLVM_LIBRARY_VISIBILITY NearbyValueInfo
    : llvm::DenseMapInfo<mlir::Value> {
  static unsigned getHashValue(mlir::Value value) {
    return unsigned(reinterpret_cast<uintptr_t>(value.getAsOpaquePointer()) >>
                    4);
  }
};

template <typename OpT> struct LLVM_LIBRARY_VISIBILITY Property {
  OpT op;
  mlir::StringAttr label;
  unsigned literal = 0;
};

class LLVM_LIBRARY_VISIBILITY AIGERExporter {
public:
  AIGERExporter(::ondo::OndoModuleOp module, const ExportAIGEROptions &options)
      : module(module), options(options) {}

  mlir::LogicalResult run(llvm::raw_ostream &os, ExportedParts *parts);

private:
  // Checking and numbering.
  mlir::LogicalResult collectPorts();
  mlir::LogicalResult collectOps();
  mlir::LogicalResult collectRegister(::rilt::CompRegOp reg);
  mlir::LogicalResult checkName(mlir::Operation *op, mlir::StringAttr name,
                                const llvm::Twine &what);
  mlir::LogicalResult numberGates();
  template <typename RangeT>
  mlir::LogicalResult numberCones(RangeT &&roots, size_t numRoots,
                                  bool &outOfOrder);
  unsigned addGateTree(llvm::MutableArrayRef<unsigned> leaves);
  void numberProperties();
  unsigned addGate(unsigned rhs0, unsigned rhs1);
  unsigned getLiteral(mlir::Value value) const {
    return literals.lookup(value);
  }

  /// Tells the caller's progress callback, if there is one, that item
  /// `index` of `count` is reached in the stage that starts at `start` (0
  /// for numbering, 1/2 for writing). The loops call it between runs of
  /// 65536 items, so that the items themselves cost what they cost without.
  void reportProgress(size_t index, size_t count, double start) const {
    if (options.progress)
      options.progress(start + 0.5 * index / count);
  }

  void countParts(ExportedParts &parts);

  // Writing.
  void write(llvm::raw_ostream &os);
  void writeHeader(llvm::raw_ostream &os);
  void writeSymbols(llvm::raw_ostream &os);

  ::ondo::OndoModuleOp module;
  const ExportAIGEROptions &options;

  /// The literal of every i1 value of the module, once numbered.
  llvm::DenseMap<mlir::Value, unsigned, NearbyValueInfo> literals;
  /// Each AND gate's two input literals; gate j defines the variable
  /// I + L + 1 + j.
  llvm::SmallVector<std::pair<unsigned, unsigned>> gates;

  /// Port indices of the i1 inputs, in order.
  llvm::SmallVector<unsigned> inputPorts;
  llvm::SmallVector<::rilt::CompRegOp> registers;
  llvm::SmallVector<Property<::pesk::AssertOp>> badStates;
  llvm::SmallVector<Property<::pesk::AssumeOp>> constraints;
  llvm::SmallVector<Property<::pesk::JusticeOp>> justice;
  llvm::SmallVector<Property<::pesk::FairnessOp>> fairness;
  /// The literals of all justice properties, one run per property.
  llvm::SmallVector<unsigned> justiceLiterals;
  llvm::SmallVector<unsigned> justiceSizes;
  /// The register whose clock every other register must share.
  ::rilt::CompRegOp firstRegister;
  bool anyInitialValue = false;
  /// Registers with neither an initial value nor the mark `uninitialized`.
  size_t numWithoutInitialValue = 0;
  /// Gates that `and_inv` ops and enabled properties will add.
  uint64_t numGates = 0;
  /// The `and_inv` ops, which `numberGates` takes in block order.
  size_t numAndInverters = 0;
};

} // namespace detail
} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_AIGEREXPORTER_H
