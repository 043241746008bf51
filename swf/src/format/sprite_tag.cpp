/*
 * Reads, writes, copies and walks a sprite tag, whose body is an id, a frame count and a list of
 * complete tags. Reading takes nested tags one by one until an empty End tag; writing sends them
 * to the same engine and closes the list if need be. SetReadOptions has to run before
 * ReadFromStream, because the version and the action setting kept there are passed on to the
 * nested tags.
 */
#include "swf/sprite_tag.h"

#include <stdexcept>
#include <string>

#include "swf/control_tags.h"
#include "swf/swf_error.h"

namespace swf {

namespace {

// The nested tags of a sprite define no characters of the movie: only their references are
// handed on.
class NestedReferences final : public TSWFCharacterIdVisitor {
 public:
  explicit NestedReferences(TSWFCharacterIdVisitor& visitor) noexcept : visitor_(visitor) {}
  void Defines(std::uint16_t&) override {}
  void RefersTo(std::uint16_t& id) override { visitor_.RefersTo(id); }

 private:
  TSWFCharacterIdVisitor& visitor_;
};

}  // namespace

void TSWFDefineSprite::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  SWFVersion = s.SWFVersion;
  SpriteId = s.SpriteId;
  FrameCount = s.FrameCount;
  ParseActions = s.ParseActions;
  ControlTags.clear();
  ControlTags.reserve(s.ControlTags.size());
  for (const auto& item : s.ControlTags) {
    const auto* tag = dynamic_cast<const TSWFObject*>(item.get());
    if (!tag || item->LibraryLevel() != 0) throw std::invalid_argument("a sprite copies only nested tag objects");
    ControlTags.push_back(tag->Clone());
  }
}

void TSWFDefineSprite::SetReadOptions(const TSWFReadOptions& options) {
  SWFVersion = options.Version;
  ParseActions = options.ParseActions;
}

void TSWFDefineSprite::ReadFromStream(TBitsEngine& engine) {
  SpriteId = engine.ReadWord();
  FrameCount = engine.ReadWord();
  ControlTags.clear();
  ByteCursor& in = engine.Input();
  const TSWFReadOptions options{SWFVersion, ParseActions};
  for (;;) {
    // Taken before the header is read, so that the error below points at the nested tag's header.
    const std::size_t position = in.Position();
    const TSWFTagHeader header = ReadTagHeader(in);
    // An End tag with a body or a long header does not close the list but goes on to ReadTagObject
    // like other tags.
    if (header.TagCode == kTagEnd && header.BodyLength == 0 && !header.LongHeader) {
      ControlTags.push_back(std::make_unique<TSWFEnd>());
      return;
    }
    auto tag = ReadTagObject(engine, header, options);
    if (!tag) {
      throw SwfError("tag " + std::to_string(header.TagCode) + " inside the sprite is not known", header.TagCode,
                     position);
    }
    ControlTags.push_back(std::move(tag));
  }
}

void TSWFDefineSprite::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(SpriteId);
  engine.WriteWord(FrameCount);
  for (const auto& item : ControlTags) item->WriteToStream(engine);
  const auto* last = ControlTags.empty() ? nullptr : dynamic_cast<const TSWFObject*>(ControlTags.back().get());
  // A list that already closes with an End tag gets no second one. The flush comes first because
  // WriteTagHeader writes to the byte buffer directly, past any bits still held by the engine.
  if (!last || last->LibraryLevel() != 0 || last->TagCode != kTagEnd) {
    engine.FlushBits(true);
    WriteTagHeader(engine.Output(), kTagEnd, 0, false);
  }
}

void TSWFDefineSprite::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  visitor.Defines(SpriteId);
  NestedReferences nested(visitor);
  for (TSWFObject* tag : NestedTags()) tag->VisitCharacterIds(nested);
}

std::vector<TSWFObject*> TSWFDefineSprite::NestedTags() const {
  std::vector<TSWFObject*> tags;
  tags.reserve(ControlTags.size());
  for (const auto& item : ControlTags) {
    if (item->LibraryLevel() != 0) continue;
    if (auto* tag = dynamic_cast<TSWFObject*>(item.get())) tags.push_back(tag);
  }
  return tags;
}

}  // namespace swf
