#pragma once
// DoAction and DoInitAction: a frame's (or a sprite's initialisation) action list, then the End
// action.

#include <cstdint>
#include <memory>

#include "swf/actions.h"
#include "swf/swf_object.h"

namespace swf {

class TSWFDoAction : public TSWFObject {
 public:
  // A tag that owns a new, empty list.
  TSWFDoAction();
  // A tag that writes a list the caller keeps owning (and keeps alive while the tag lives).
  explicit TSWFDoAction(TSWFActionList& actions) noexcept;

  TSWFActionList& Actions() noexcept { return *actions_; }
  const TSWFActionList& Actions() const noexcept { return *actions_; }
  bool OwnsActions() const noexcept { return actions_ == &ownedActions_; }
  // Parse the byte code into action objects when read; otherwise it is kept as one raw block.
  bool ParseActions = false;

  // 3, or the highest version of its actions.
  int GetMinVersion() const override;
  // Copies the source's actions into this tag's list.
  void Assign(const TBasedSWFObject& source) override;
  void SetReadOptions(const TSWFReadOptions& options) override { ParseActions = options.ParseActions; }
  // An empty body (no End action) throws SwfError.
  void ReadFromStream(TBitsEngine& engine) override;
  // The actions, then the End action; SwfError for a misplaced marker.
  void WriteTagBody(TBitsEngine& engine) override;

 protected:
  explicit TSWFDoAction(std::uint16_t tagCode);
  void ReadActions(TBitsEngine& engine, std::uint32_t size);

 private:
  TSWFActionList ownedActions_;  // unused when the caller's list is written
  TSWFActionList* actions_;
};

class TSWFDoInitAction final : public TSWFDoAction {
 public:
  TSWFDoInitAction() : TSWFDoAction(kTagDoInitAction) {}
  // The sprite the actions initialise.
  std::uint16_t SpriteId = 0;

  // 6, or the highest version of its actions.
  int GetMinVersion() const override;
  void Assign(const TBasedSWFObject& source) override;
  // A body shorter than the sprite id and the End action throws SwfError.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(SpriteId); }
};

}  // namespace swf
