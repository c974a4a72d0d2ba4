//===- DisableFree.h - Leave the IR to the system at exit -------*- C++ -*-===//
//
// A tool that is about to exit need not destroy the module and the context it
// built: tearing down a module of millions of operations takes longer than
// the operating system takes to reclaim the whole process. Sanitizer builds
// free everything, so that leak checking still sees every allocation.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_DISABLEFREE_H
#define VARN_TOOLS_DISABLEFREE_H

#include "mlir/IR/OwningOpRef.h"
#include "llvm/Support/BuryPointer.h"

#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VARN_FREE_AT_EXIT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VARN_FREE_AT_EXIT 1
#endif

namespace varn {
namespace driver {

#ifdef VARN_FREE_AT_EXIT
constexpr bool freeAtExit = true;
#else
constexpr bool freeAtExit = false;
#endif

/// Keeps `op` alive until the process ends, without destroying it, unless
/// this is a sanitizer build. Call it only on the way out: nothing may use
/// the op afterwards, and its context may go before it.
template <typename OpTy> void releaseAtExit(mlir::OwningOpRef<OpTy> &op) {
  if (freeAtExit)
    return;
  mlir::OwningOpRef<mlir::Operation *> generic = std::move(op);
  llvm::BuryPointer(generic.release());
}

/// The same for a context or any other object the process made.
template <typename T> void releaseAtExit(std::unique_ptr<T> &object) {
  if (!freeAtExit)
    llvm::BuryPointer(std::move(object));
}

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_DISABLEFREE_H
