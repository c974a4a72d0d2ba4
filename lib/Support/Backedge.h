//===- Backedge.h - Placeholders for values defined later -------*- C++ -*-===//
//
// A netlist refers freely to values whose definitions are built later. A
// `BackedgeBuilder` hands out `Backedge` handles that stand for such a value
// until `setValue` provides it.
//
// A placeholder costs no IR until it is read: a handle whose value is set
// before anyone asks for it never creates anything. Once read, a placeholder
// is an argument of a block that the builder owns privately, which is much
// cheaper than an operation and keeps the netlist free of placeholder ops.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_SUPPORT_BACKEDGE_H
#define VARN_SUPPORT_BACKEDGE_H

#include "mlir/IR/Block.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/PointerIntPair.h"

#include <deque>

namespace varn {

class BackedgeBuilder;

/// A copyable handle to one placeholder. All copies share its state. A
/// default-constructed handle refers to nothing and converts to a null value.
class Backedge {
public:
  Backedge() = default;

  explicit operator bool() const { return slot; }

  /// The placeholder's value until `setValue` is called, the value given to
  /// `setValue` afterwards.
  operator mlir::Value() const;

  /// Makes every use of the placeholder use `value`, and makes the handle
  /// (and its copies) convert to `value` from now on.
  ///
  /// A second call rebinds the handle: conversions made afterwards give the
  /// new value, while uses redirected by the first call keep the first value.
  /// A null `value`, or a call on a default-constructed handle, does nothing.
  /// Setting a placeholder to its own value leaves its uses unresolved. The
  /// value of another, unset handle is taken as it stands: this handle keeps
  /// converting to that placeholder even after the other handle is set.
  void setValue(mlir::Value value);

private:
  friend class BackedgeBuilder;
  /// The shared state, two words: the placeholder's type until it is read,
  /// then its value, then the value it was set to, with the state in the
  /// pointer's low bits.
  struct Slot {
    enum State : unsigned { Unread, Read, Set };
    llvm::PointerIntPair<void *, 2, State> word;
    BackedgeBuilder *owner;

    mlir::Value getValue() const {
      return word.getInt() == Unread
                 ? mlir::Value()
                 : mlir::Value::getFromOpaquePointer(word.getPointer());
    }
  };
  static_assert(sizeof(Slot) == 2 * sizeof(void *), "a slot is two words");
  explicit Backedge(Slot *slot) : slot(slot) {}

  Slot *slot = nullptr;
};

/// Makes placeholders and disposes of them when it is destroyed.
///
/// The builder's destruction removes every placeholder. One that still has
/// uses (left by a construction that stopped early) is first replaced by an
/// `ondo.unresolved` operation at the start of the block that was the
/// builder's insertion block at construction (without one, of the block of
/// its first user), so that the IR stays valid: it can be printed, verified
/// and erased.
class BackedgeBuilder {
public:
  /// `builder`'s insertion block receives the `ondo.unresolved` operations of
  /// placeholders that are still used at destruction; `loc` is the location
  /// of placeholders made without one.
  BackedgeBuilder(mlir::OpBuilder &builder, mlir::Location loc);
  ~BackedgeBuilder();

  BackedgeBuilder(const BackedgeBuilder &) = delete;
  BackedgeBuilder &operator=(const BackedgeBuilder &) = delete;

  /// A new placeholder of `type`. With a null `loc` it takes the builder's.
  Backedge get(mlir::Type type, mlir::LocationAttr loc = {});

private:
  friend class Backedge;
  mlir::Value materialize(mlir::Type type, mlir::Location loc);

  mlir::Block *insertionBlock;
  mlir::Location loc;
  /// Owns the placeholders that have been read: one argument each.
  mlir::Block placeholders;
  /// Stable storage for the handles' shared state.
  std::deque<Backedge::Slot> slots;
};

} // namespace varn

#endif // VARN_SUPPORT_BACKEDGE_H
