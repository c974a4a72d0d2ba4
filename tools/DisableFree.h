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

/// Keeps `op` and `context` alive until the process ends, without
/// destroying them, unless this is a sanitizer build. Call it only on the
/// way out: nothing may use either afterwards.
template <typename OpTy, typename ContextTy>
void releaseAtExit(mlir::OwningOpRef<OpTy> &op,
                   std::unique_ptr<ContextTy> &context) {
  if (freeAtExit)
    return;
  mlir::OwningOpRef<mlir::Operation *> generic = std::move(op);
  llvm::BuryPointer(generic.release());
  llvm::BuryPointer(std::move(context));
}

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_DISABLEFREE_H
