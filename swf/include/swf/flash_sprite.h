#pragma once
// TFlashSprite: a movie clip (DefineSprite) with its own display list and frames, built with the
// same operations as the movie (place, remove, show frame, frame script) and optional init actions
// written as DoInitAction after it. The export engine uses sprites for the player control bar,
// masked pictures and embedded movies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/flash_action_script.h"
#include "swf/flash_object.h"
#include "swf/sprite_tag.h"

namespace swf {

class TFlashPlaceObject;
class TFlashPlaceVideo;
class TFlashVideo;

class TFlashSprite final : public TFlashVisualObject {
 public:
  // An empty sprite of the owner movie (made by TFlashMovie::AddSprite).
  explicit TFlashSprite(TFlashMovie* owner = nullptr);
  ~TFlashSprite() override;

  // Written by the next ShowFrame, then cleared.
  std::string FrameLabel;
  // Index of the frame closed last (frame count - 1), -1 before the first.
  int CurrentFrame = -1;
  // Where AddObject inserts while the owner movie's InsertMode is on (see InsertIntoObjectList).
  std::ptrdiff_t InsertIndex = 0;

  // Any builder or tag object into the control list, by the owner movie's insert rule; owned.
  TBasedSWFObject& AddObject(std::unique_ptr<TBasedSWFObject> object);
  // A new placement of the visual (not owned) at depth in this sprite. When this sprite stands
  // before the visual in the owner's object list, the visual moves to the sprite's place there, so
  // its definition is written first. Returns the placement, valid while the sprite lives.
  TFlashPlaceObject& PlaceObject(TFlashVisualObject* visual, std::uint16_t depth);
  // RemoveObject with the object's id when one is given, else RemoveObject2; returns the tag.
  TSWFObject& RemoveObject(std::uint16_t depth, TFlashIDObject* object = nullptr);
  // Appends the pending frame script, the label, then count ShowFrame tags (one for 0). Throws
  // SwfError beyond 65535 frames.
  void ShowFrame(std::uint16_t count = 1);
  // The pending frame script, made on first use.
  TFlashActionScript& GetFrameActions();
  // The init script (written as DoInitAction after the sprite), made on first use.
  TFlashActionScript& GetInitActions();
  bool HasInitActions() const noexcept { return initScript_ != nullptr; }
  std::uint16_t GetFrameCount() const noexcept { return spriteTag_.FrameCount; }
  void SetFrameCount(std::uint16_t count) noexcept { spriteTag_.FrameCount = count; }
  // The control list: builder and tag objects in body order.
  std::vector<std::unique_ptr<TBasedSWFObject>>& GetObjectList() noexcept { return spriteTag_.ControlTags; }
  const TSWFDefineSprite& SpriteTag() const noexcept { return spriteTag_; }

  // A placement that plays the video's frames in this sprite, one per sprite frame from the
  // sprite's current frame count; owned by the sprite. Returns it.
  TFlashPlaceVideo& PlaceVideo(TFlashVideo& video, std::uint16_t depth);
  // 0 while there is none.
  std::size_t GetVideoCount() const noexcept { return videos_.size(); }
  // std::out_of_range beyond the count.
  TFlashPlaceVideo& GetVideo(std::size_t index) const { return *videos_.at(index); }

  // The highest version of the control list's objects, at least 3; at least 6 with init actions
  // (DoInitAction is a version 6 tag).
  int GetMinVersion() const override;
  void SetCharacterId(std::uint16_t id) override;
  // The visual's owner and id, the sprite tag (its control list must hold tags only, else
  // std::invalid_argument) and a copy of each video placement.
  void Assign(const TBasedSWFObject& source) override;
  // Closes a first frame when there is none, then writes DefineSprite over the control list (every
  // video placement writes its frame before each ShowFrame) and, with init actions, DoInitAction.
  void WriteToStream(TBitsEngine& engine) override;

 private:
  TSWFDefineSprite spriteTag_;
  std::unique_ptr<TFlashActionScript> frameScript_;
  std::unique_ptr<TFlashActionScript> initScript_;
  std::vector<std::unique_ptr<TFlashPlaceVideo>> videos_;
};

}  // namespace swf
