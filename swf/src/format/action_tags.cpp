/*
 * Reads, writes and copies the tags that carry an action list, with or without a sprite id in
 * front. Reading either parses the body into actions or keeps it as one raw block; writing goes
 * through WriteActionList in both cases, which adds the End action again. The list is the tag's
 * own or one the caller passed in, and the code works the same on both.
 */
#include "swf/action_tags.h"

#include <algorithm>
#include <string>

#include "swf/swf_error.h"

namespace swf {

TSWFDoAction::TSWFDoAction() : TSWFDoAction(kTagDoAction) {}

TSWFDoAction::TSWFDoAction(std::uint16_t tagCode)
    : TSWFObject(tagCode), actions_(&ownedActions_) {}

// The list stays the caller's and must outlive this tag.
TSWFDoAction::TSWFDoAction(TSWFActionList& actions) noexcept : TSWFObject(kTagDoAction), actions_(&actions) {}

int TSWFDoAction::GetMinVersion() const { return std::max(3, actions_->MaxMinVersion()); }

void TSWFDoAction::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  ParseActions = s.ParseActions;
  CopyActionList(s.Actions(), Actions());
}

void TSWFDoAction::ReadActions(TBitsEngine& engine, std::uint32_t size) {
  if (size == 0) throw SwfError("an action body needs at least its End action");
  if (ParseActions) {
    ReadActionList(engine, Actions(), size);
    return;
  }
  // Unparsed: everything but the End action in one raw block.
  auto block = std::make_shared<TSWFActionByteCode>();
  const auto bytes = engine.ReadBytes(size - 1);
  block->Data.assign(bytes.begin(), bytes.end());
  // The final byte is dropped because WriteTagBody writes an End of its own.
  engine.ReadByte();
  Actions().Add(block);
}

void TSWFDoAction::ReadFromStream(TBitsEngine& engine) { ReadActions(engine, BodySize); }

void TSWFDoAction::WriteTagBody(TBitsEngine& engine) { WriteActionList(engine, Actions()); }

int TSWFDoInitAction::GetMinVersion() const { return std::max(6, Actions().MaxMinVersion()); }

void TSWFDoInitAction::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFDoAction::Assign(source);
  SpriteId = s.SpriteId;
}

void TSWFDoInitAction::ReadFromStream(TBitsEngine& engine) {
  if (BodySize < 2) throw SwfError("a body of " + std::to_string(BodySize) + " bytes cannot hold the sprite id");
  SpriteId = engine.ReadWord();
  // The id took 2 bytes; a body of exactly 2 leaves 0, which ReadActions refuses.
  ReadActions(engine, BodySize - 2);
}

void TSWFDoInitAction::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(SpriteId);
  TSWFDoAction::WriteTagBody(engine);
}

}  // namespace swf
