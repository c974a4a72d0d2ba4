//===- IRNumbering.h - Numbering a module for its bytecode ------*- C++ -*-===//
//
// The first of the writer's two walks over a module: it numbers the
// dialects, op names, attributes and types that the bytecode refers to,
// counts how often each attribute and type is referred to (the busiest get
// the shortest numbers), numbers the ops in the order of the walk and the
// values of each isolated region, and finds what the writer leaves to
// MLIR's writer.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_LIB_BYTECODE_IRNUMBERING_H
#define VARN_LIB_BYTECODE_IRNUMBERING_H

#include "PointerNumbering.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <vector>

namespace mlir {
class BytecodeDialectInterface;
} // namespace mlir

namespace varn::bytecode {

/// A dialect that the bytecode names.
struct DialectNumbering {
  llvm::StringRef name;
  const mlir::BytecodeDialectInterface *interface;
};

/// An op name that the bytecode names, with the dialect it belongs to.
struct OpNameNumbering {
  mlir::OperationName name;
  unsigned dialect;
  /// The count of ops of this name.
  uint32_t refCount = 0;
  /// The op name's number in the bytecode, op names grouped by dialect.
  unsigned index = 0;
};

/// Attributes or types: while the module is walked, their numbers in the
/// order first met, with what ordering them needs; then, once `finish` has
/// ordered them, their indices in the bytecode.
struct AttrTypeNumbering {
  PointerNumbering numbers;
  std::vector<uint32_t> refCount;
  std::vector<uint16_t> dialect;
  /// The count in the bytecode of each run of one dialect, in order.
  llvm::SmallVector<std::pair<unsigned, uint32_t>> dialectRuns;

  uint32_t indexOf(const void *pointer) const {
    return numbers.lookup(pointer);
  }
  size_t size() const { return numbers.size(); }

  /// Orders the entries and numbers them by their indices; returns the
  /// index of each number met, and drops what ordering them needed.
  std::vector<uint32_t> finish(unsigned numDialects);
};

class IRNumbering {
public:
  /// Numbers `root` and everything it holds. `isSupported` tells whether the
  /// writer can write it all.
  explicit IRNumbering(mlir::Operation *root);

  bool isSupported() const { return supported; }

  llvm::SmallVector<DialectNumbering> dialects;
  std::vector<OpNameNumbering> opNames;
  AttrTypeNumbering attrs, types;

  /// Ops in the order of the walk, and the number of the first result of
  /// each among the values of its isolated region.
  PointerNumbering ops;
  std::vector<uint32_t> firstValue;
  /// The index of each op's location among the attributes.
  std::vector<uint32_t> opLocation;
  /// The counts of values and ops of each region that holds a block, in the
  /// order of the walk.
  struct RegionCounts {
    uint32_t numValues = 0;
    uint32_t numOps = 0;
  };
  std::vector<RegionCounts> regions;

  unsigned getOpNameIndex(mlir::OperationName name) const {
    return opNames[opNameNumbers.find(name.getAsOpaquePointer())->second]
        .index;
  }

  /// Frees what only writing the IR needs.
  void releaseOps() {
    ops.clear();
    firstValue = std::vector<uint32_t>();
    opLocation = std::vector<uint32_t>();
    regions = std::vector<RegionCounts>();
  }

  /// Numbers an attribute or a type met in an encoding, and returns its
  /// number.
  uint32_t number(mlir::Attribute attr);
  uint32_t number(mlir::Type type);
  void markUnsupported() { supported = false; }

private:
  void number(mlir::Operation *op);
  void number(mlir::Region &region);
  unsigned numberDialect(mlir::Dialect *dialect);
  void numberOpName(mlir::OperationName name);
  /// Numbers an attribute or a type in `table`, and what its encoding
  /// refers to when it is new.
  template <typename T>
  uint32_t numberEntry(AttrTypeNumbering &table, T entry);

  llvm::DenseMap<mlir::Dialect *, unsigned> dialectNumbers;
  /// The dialect numbered last, which the next attribute most often shares.
  mlir::Dialect *lastDialect = nullptr;
  unsigned lastDialectNumber = 0;
  llvm::DenseMap<const void *, unsigned> opNameNumbers;
  /// The op name met last, which the next op most often shares.
  size_t lastOpName = ~size_t(0);
  /// The count of values numbered so far in the isolated region walked.
  uint32_t nextValue = 0;
  bool supported = true;
};

} // namespace varn::bytecode

#endif // VARN_LIB_BYTECODE_IRNUMBERING_H
