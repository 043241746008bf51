#pragma once
// Display-list placements: PlaceObject and PlaceObject2 with its clip actions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/actions.h"
#include "swf/swf_object.h"
#include "swf/swf_records.h"

namespace swf {

class TSWFBasedPlaceObject : public TSWFObject {
 public:
  std::uint16_t CharacterId() const noexcept { return characterId_; }
  virtual void SetCharacterId(std::uint16_t id) { characterId_ = id; }
  std::uint16_t Depth = 0;

 protected:
  explicit TSWFBasedPlaceObject(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
  std::uint16_t characterId_ = 0;
};

class TSWFPlaceObject final : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject() noexcept : TSWFBasedPlaceObject(kTagPlaceObject) {}
  TSWFMatrix Matrix;
  // A transform without alpha.
  TSWFColorTransform ColorTransform;
  bool ColorTransformPresent = false;

  // The flag is set or the transform has add or multiply terms.
  bool HasColorTransform() const noexcept {
    return ColorTransformPresent || ColorTransform.hasAdd() || ColorTransform.hasMult();
  }

  // Copies the matrix always, the transform only when the source has one.
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(characterId_); }
};

// Clip events by bit number.
enum TSWFClipEvent : std::uint8_t {
  ceKeyUp = 0,
  ceKeyDown = 1,
  ceMouseUp = 2,
  ceMouseDown = 3,
  ceMouseMove = 4,
  ceUnload = 5,
  ceEnterFrame = 6,
  ceLoad = 7,
  ceDragOver = 8,
  ceRollOut = 9,
  ceRollOver = 10,
  ceReleaseOutside = 11,
  ceRelease = 12,
  cePress = 13,
  ceInitialize = 14,
  ceData = 15,
  ceConstruct = 16,
  ceKeyPress = 17,
  ceDragOut = 18,
};
// A set of clip events: bit n is event n.
using TSWFClipEvents = std::uint32_t;
constexpr TSWFClipEvents ClipEventBit(TSWFClipEvent event) noexcept { return TSWFClipEvents{1} << event; }

// The actions run on a set of clip events.
class TSWFClipActionRecord final : public TSWFActionList {
 public:
  TSWFClipEvents Events = 0;
  std::uint8_t KeyCode() const noexcept { return keyCode_; }
  // Stores the key code; a non-zero code adds ceKeyPress to Events, zero removes it.
  void SetKeyCode(std::uint8_t keyCode) noexcept;
  // Copies key code, events and (as a list copy) actions.
  void Assign(const TSWFClipActionRecord& source);

 private:
  std::uint8_t keyCode_ = 0;
};

class TSWFClipActions {
 public:
  TSWFClipEvents AllEvents = 0;
  std::vector<std::unique_ptr<TSWFClipActionRecord>> Records;

  // Appends a record with those events and key code; ORs the events into AllEvents.
  TSWFClipActionRecord& AddRecord(TSWFClipEvents events, std::uint8_t keyCode = 0);
  TSWFClipActionRecord& GetRecord(std::size_t index) const { return *Records.at(index); }
  // Copies AllEvents and appends a copy of every source record.
  void Assign(const TSWFClipActions& source);
};

class TSWFPlaceObject2 final : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject2() noexcept : TSWFBasedPlaceObject(kTagPlaceObject2) {}

  bool PlaceFlagMove = false;
  bool PlaceFlagHasCharacter = false;
  bool PlaceFlagHasMatrix = false;
  bool PlaceFlagHasColorTransform = false;
  bool PlaceFlagHasRatio = false;
  bool PlaceFlagHasName = false;
  bool PlaceFlagHasClipDepth = false;
  bool PlaceFlagHasClipActions = false;
  // The movie's version: it decides the width of the clip event sets (16 bits below 6, else 32).
  std::uint8_t SWFVersion = 3;
  bool ParseActions = false;

  // Sets PlaceFlagHasCharacter.
  void SetCharacterId(std::uint16_t id) override;
  // Each getter makes its part on first use and sets the matching flag.
  TSWFMatrix& GetMatrix();
  TSWFColorTransform& GetColorTransform();
  TSWFClipActions& GetClipActions();
  // The parts as they stand (null when never made).
  const TSWFMatrix* Matrix() const noexcept { return matrix_ ? &*matrix_ : nullptr; }
  const TSWFColorTransform* ColorTransform() const noexcept { return colorTransform_ ? &*colorTransform_ : nullptr; }
  const TSWFClipActions* ClipActions() const noexcept { return clipActions_.get(); }

  std::uint16_t Ratio() const noexcept { return ratio_; }
  void SetRatio(std::uint16_t ratio) noexcept;
  std::uint16_t ClipDepth() const noexcept { return clipDepth_; }
  void SetClipDepth(std::uint16_t depth) noexcept;
  const std::string& Name() const noexcept { return name_; }
  // The flag is set when the name is not empty.
  void SetName(std::string name);

  // 3 without clip actions; with them 5, or SWFVersion from version 6.
  int GetMinVersion() const override;
  void Assign(const TBasedSWFObject& source) override;
  void SetReadOptions(const TSWFReadOptions& options) override;
  void ReadFromStream(TBitsEngine& engine) override;
  // Raises SWFVersion to the minimum version first when clip actions are written.
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;

 private:
  void WriteEvents(TBitsEngine& engine, TSWFClipEvents events) const;
  // The event set as read; `any` tells whether any of its bytes was not zero.
  TSWFClipEvents ReadEvents(TBitsEngine& engine, bool& any) const;
  void ReadClipActions(TBitsEngine& engine);
  void WriteClipActions(TBitsEngine& engine);

  // Held in place: a movie read from a file has many placements.
  std::optional<TSWFMatrix> matrix_;
  std::optional<TSWFColorTransform> colorTransform_;
  std::unique_ptr<TSWFClipActions> clipActions_;
  std::uint16_t ratio_ = 0;
  std::uint16_t clipDepth_ = 0;
  std::string name_;
};

}  // namespace swf
