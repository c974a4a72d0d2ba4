//===- TraitLookup.h - Quick trait queries for the busiest ops --*- C++ -*-===//
//
// MLIR's passes ask an operation for its traits by TypeID many times per
// operation per pass (is it a terminator, constant-like, commutative, free of
// memory effects...). The generic answer resolves every trait's TypeID anew
// at each query; on a circuit of a million gates that costs more than the
// passes' own work. The ops that a circuit holds by the million name
// `TraitLookup` as their `getHasTraitFn`, the hook through which MLIR
// registers an op's answer, so the IDs are resolved once and the answer is a
// scan over a table. The set of traits is the op's own list, so the answer
// is the same.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_LIB_DIALECT_TRAITLOOKUP_H
#define VARN_LIB_DIALECT_TRAITLOOKUP_H

#include "mlir/IR/OpDefinition.h"

#include <array>

namespace varn {
namespace detail {
/// The TypeIDs of the traits of `Op<ConcreteOp, Traits...>`, resolved once.
template <typename ConcreteOp, template <typename> class... Traits>
std::array<mlir::TypeID, sizeof...(Traits)>
resolveTraitIDs(mlir::Op<ConcreteOp, Traits...> *) {
  return {mlir::TypeID::get<Traits>()...};
}
} // namespace detail

/// Answers whether `ConcreteOp` has the trait of a TypeID from a table of its
/// traits' IDs.
template <typename ConcreteOp>
struct TraitLookup {
  bool operator()(mlir::TypeID id) const {
    static const auto ids =
        detail::resolveTraitIDs(static_cast<ConcreteOp *>(nullptr));
    for (mlir::TypeID trait : ids)
      if (trait == id)
        return true;
    return false;
  }
};
} // namespace varn

#endif // VARN_LIB_DIALECT_TRAITLOOKUP_H
