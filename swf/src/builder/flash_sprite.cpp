/*
 * Builds a sprite's timeline as a list of control tags and writes it as one DefineSprite tag,
 * followed by a DoInitAction tag when init actions exist. Placements and removals join the list as
 * they are made, while a frame script and label wait until ShowFrame closes the frame and moves
 * them in. Placed videos stay in a separate list, because they must add tags to many frames;
 * writing calls each of them just before every ShowFrame tag. Frame numbers are zero-based and
 * derive from the sprite tag's FrameCount.
 */
#include "swf/flash_sprite.h"

#include <algorithm>
#include <utility>

#include "body_writer_tag.h"
#include "swf/actions.h"
#include "swf/control_tags.h"
#include "swf/flash_movie.h"
#include "swf/flash_video.h"
#include "swf/swf_error.h"

namespace swf {

namespace {

// Checks the library level first, since only level 0 objects are looked at as raw tags with a
// TagCode.
bool IsShowFrameTag(const TBasedSWFObject& object) {
  const auto* tag = object.LibraryLevel() == 0 ? dynamic_cast<const TSWFObject*>(&object) : nullptr;
  return tag && tag->TagCode == kTagShowFrame;
}

}  // namespace

TFlashSprite::TFlashSprite(TFlashMovie* owner) : TFlashVisualObject(owner) {}

TFlashSprite::~TFlashSprite() = default;

TBasedSWFObject& TFlashSprite::AddObject(std::unique_ptr<TBasedSWFObject> object) {
  if (!object) throw std::invalid_argument("TFlashSprite::AddObject: no object");
  const bool insertMode = Owner() && Owner()->InsertMode;
  return InsertIntoObjectList(spriteTag_.ControlTags, std::move(object), insertMode, InsertIndex);
}

// The cast relies on AddObject returning the very object it was given. A visual must be defined in
// the movie before a sprite that uses it, hence the reordering afterwards.
TFlashPlaceObject& TFlashSprite::PlaceObject(TFlashVisualObject* visual, std::uint16_t depth) {
  auto& placement = static_cast<TFlashPlaceObject&>(
      AddObject(std::make_unique<TFlashPlaceObject>(Owner(), visual, depth)));
  if (visual && Owner()) Owner()->PlaceBefore(*visual, *this);
  return placement;
}

// With an object the tag names both character and depth; without one, the depth alone identifies
// what to remove.
TSWFObject& TFlashSprite::RemoveObject(std::uint16_t depth, TFlashIDObject* object) {
  if (object) {
    auto tag = std::make_unique<TSWFRemoveObject>();
    tag->CharacterId = object->GetCharacterId();
    tag->Depth = depth;
    return static_cast<TSWFObject&>(AddObject(std::move(tag)));
  }
  auto tag = std::make_unique<TSWFRemoveObject2>();
  tag->Depth = depth;
  return static_cast<TSWFObject&>(AddObject(std::move(tag)));
}

// Closes the current frame and adds count - 1 further ones; a count of 0 acts as 1. With
// FrameCount 2, ShowFrame(3) appends three tags, giving FrameCount 5 and CurrentFrame 4. The limit
// is tested before anything is appended, so a refused call leaves the pending script and label in
// place.
void TFlashSprite::ShowFrame(std::uint16_t count) {
  const int frames = std::max<int>(count, 1);
  if (spriteTag_.FrameCount + frames > 0xFFFF) throw SwfError("a sprite holds at most 65535 frames");
  auto& list = spriteTag_.ControlTags;
  // The sprite writes its frame script before the label (the movie the other way round).
  if (frameScript_) list.push_back(std::move(frameScript_));
  if (!FrameLabel.empty()) {
    list.push_back(std::make_unique<TSWFFrameLabel>(FrameLabel));
    FrameLabel.clear();
  }
  for (int i = 0; i < frames; ++i) list.push_back(std::make_unique<TSWFShowFrame>());
  spriteTag_.FrameCount = static_cast<std::uint16_t>(spriteTag_.FrameCount + frames);
  CurrentFrame = spriteTag_.FrameCount - 1;
  InsertIndex = static_cast<std::ptrdiff_t>(list.size()) - 1;
}

TFlashActionScript& TFlashSprite::GetFrameActions() {
  if (!frameScript_) frameScript_ = std::make_unique<TFlashActionScript>(Owner());
  return *frameScript_;
}

TFlashActionScript& TFlashSprite::GetInitActions() {
  if (!initScript_) initScript_ = std::make_unique<TFlashActionScript>(Owner());
  return *initScript_;
}

TFlashPlaceVideo& TFlashSprite::PlaceVideo(TFlashVideo& video, std::uint16_t depth) {
  auto placement = std::make_unique<TFlashPlaceVideo>(Owner(), &video, depth);
  // FrameCount is also the index of the frame now being built: after two finished frames the video
  // starts at frame 2, the third.
  placement->StartFrame = spriteTag_.FrameCount;
  videos_.push_back(std::move(placement));
  return *videos_.back();
}

// Init actions raise the minimum to 6, the first version with DoInitAction; a plain sprite starts
// from 3.
int TFlashSprite::GetMinVersion() const {
  int version = initScript_ ? std::max(6, initScript_->GetMinVersion()) : 3;
  for (const auto& object : spriteTag_.ControlTags) version = std::max(version, object->GetMinVersion());
  for (const auto& video : videos_) version = std::max(version, video->GetMinVersion());
  return version;
}

void TFlashSprite::SetCharacterId(std::uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  // The tag keeps its own copy of the id, and WriteToStream writes that copy, so both must change
  // together.
  spriteTag_.SpriteId = id;
}

void TFlashSprite::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  // Self-assignment must stop here, because clearing videos_ below would destroy the entries about
  // to be copied.
  if (&s == this) return;
  TFlashVisualObject::Assign(source);
  spriteTag_.Assign(s.spriteTag_);
  spriteTag_.SpriteId = GetCharacterId();
  videos_.clear();
  for (const auto& video : s.videos_) {
    // Each placement is rebuilt for this sprite's owner, but still points to the same video
    // character as the source.
    auto copy = std::make_unique<TFlashPlaceVideo>(Owner(), video->Video(), video->GetDepth());
    copy->Assign(*video);
    videos_.push_back(std::move(copy));
  }
}

void TFlashSprite::WriteToStream(TBitsEngine& engine) {
  // A sprite needs at least one frame, so writing an empty one changes it: ShowFrame also moves in
  // a pending script and label.
  if (spriteTag_.FrameCount == 0) ShowFrame(1);
  const int movieVersion = Owner() ? Owner()->Version() : 0;
  builder::WriteTagBody(engine, kTagDefineSprite, [&](TBitsEngine& body) {
    body.WriteWord(spriteTag_.SpriteId);
    body.WriteWord(spriteTag_.FrameCount);
    std::uint16_t frame = 0;
    for (const auto& object : spriteTag_.ControlTags) {
      if (auto* place = dynamic_cast<TFlashPlaceObject*>(object.get()); place && Owner()) {
        place->PlaceTag().SWFVersion = static_cast<std::uint8_t>(movieVersion);
      } else if (IsShowFrameTag(*object)) {
        // Video tags go ahead of the ShowFrame tag, which is written below, so that they belong to
        // the frame it displays.
        for (const auto& video : videos_) video->WriteFrame(body, frame);
        ++frame;
      }
      object->WriteToStream(body);
    }
    const auto& list = spriteTag_.ControlTags;
    const auto* last = list.empty() || list.back()->LibraryLevel() != 0
                           ? nullptr
                           : dynamic_cast<const TSWFObject*>(list.back().get());
    // An End tag already closing the list is not doubled.
    if (!last || last->TagCode != kTagEnd) TSWFEnd().WriteToStream(body);
  });
  if (initScript_) {
    builder::WriteTagBody(engine, kTagDoInitAction, [&](TBitsEngine& body) {
      body.WriteWord(spriteTag_.SpriteId);
      WriteActionList(body, initScript_->Actions());
    });
  }
}

}  // namespace swf
