//===- Backedge.cpp - Placeholders for values defined later ---------------===//

#include "Support/Backedge.h"
#include "varn/Dialect/Ondo.h"

using namespace mlir;
using namespace varn;

Backedge::operator Value() const {
  if (!slot)
    return {};
  if (slot->word.getInt() == Slot::Unread) {
    Type type = Type::getFromOpaquePointer(slot->word.getPointer());
    Value placeholder = slot->owner->materialize(type, slot->owner->loc);
    slot->word.setPointerAndInt(placeholder.getAsOpaquePointer(), Slot::Read);
  }
  return slot->getValue();
}

void Backedge::setValue(Value value) {
  if (!slot || !value)
    return;
  // A value that is the placeholder itself (directly or through another
  // handle) leaves the uses in place: redirecting them to themselves would
  // never end.
  Value placeholder = slot->getValue();
  if (slot->word.getInt() == Slot::Read && placeholder != value)
    placeholder.replaceAllUsesWith(value);
  slot->word.setPointerAndInt(const_cast<void *>(value.getAsOpaquePointer()),
                              Slot::Set);
}

BackedgeBuilder::BackedgeBuilder(OpBuilder &builder, Location loc)
    : insertionBlock(builder.getInsertionBlock()), loc(loc) {
  // Skipped while ondo itself is being loaded, as an import run from a
  // dialect's initialisation may be.
  loc.getContext()->loadDialect<ondo::OndoDialect>();
}

BackedgeBuilder::~BackedgeBuilder() {
  // Give each placeholder that is still used a definition inside the IR.
  for (BlockArgument arg : placeholders.getArguments()) {
    if (arg.use_empty())
      continue;
    // Without an insertion block, define it where its first user stands.
    Block *block = insertionBlock ? insertionBlock
                                  : (*arg.user_begin())->getBlock();
    if (!block) {
      // Users outside any block are the caller's own detached operations.
      arg.dropAllUses();
      continue;
    }
    auto builder = OpBuilder::atBlockBegin(block);
    arg.replaceAllUsesWith(
        ondo::UnresolvedOp::create(builder, arg.getLoc(), arg.getType()));
  }
}

Backedge BackedgeBuilder::get(Type type, LocationAttr loc) {
  Backedge::Slot &slot = slots.emplace_back();
  slot.owner = this;
  if (loc)
    slot.word.setPointerAndInt(
        const_cast<void *>(materialize(type, loc).getAsOpaquePointer()),
        Backedge::Slot::Read);
  else
    slot.word.setPointerAndInt(const_cast<void *>(type.getAsOpaquePointer()),
                               Backedge::Slot::Unread);
  return Backedge(&slot);
}

Value BackedgeBuilder::materialize(Type type, Location loc) {
  return placeholders.addArgument(type, loc);
}
