#pragma once
// Button tags: button records, DefineButton with its actions, DefineButton2 with its condition
// action lists, DefineButtonCxform and DefineButtonSound.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swf/actions.h"
#include "swf/sound_tags.h"
#include "swf/swf_object.h"
#include "swf/swf_records.h"

namespace swf {

// Button states by bit number.
enum TSWFButtonState : std::uint8_t {
  bstUp = 0,
  bstDown = 1,
  bstOver = 2,
  bstHitTest = 3,
};
// A set of button states: bit n is state n.
using TSWFButtonStates = std::uint8_t;
constexpr TSWFButtonStates ButtonStateBit(TSWFButtonState state) noexcept {
  return static_cast<TSWFButtonStates>(1u << state);
}

// Button events by bit number.
enum TSWFButtonEvent : std::uint8_t {
  beIdleToOverUp = 0,
  beOverUpToIdle = 1,
  beOverUpToOverDown = 2,
  beOverDownToOverUp = 3,
  beOutDownToOverDown = 4,
  beOverDownToOutDown = 5,
  beOutDownToIdle = 6,
  beIdleToOverDown = 7,
  beOverDownToIdle = 8,
};
// A set of button events: bit n is event n.
using TSWFButtonEvents = std::uint16_t;
constexpr TSWFButtonEvents ButtonEventBit(TSWFButtonEvent event) noexcept {
  return static_cast<TSWFButtonEvents>(1u << event);
}

// Which tag a button record belongs to: only DefineButton2's records carry a colour transform.
enum class TSWFButtonRecordForm { DefineButton, DefineButton2 };

// One character of a button in some of its states.
class TSWFButtonRecord {
 public:
  explicit TSWFButtonRecord(std::uint16_t characterId = 0) noexcept : CharacterID(characterId) {}

  TSWFButtonStates ButtonState = 0;
  std::uint16_t CharacterID = 0;
  std::uint16_t Depth = 0;
  bool HasColorTransform = false;

  // Made on first request.
  TSWFMatrix& GetMatrix();
  // Made on first request (with alpha); sets HasColorTransform.
  TSWFColorTransform& GetColorTransform();
  // The parts as they stand (null when never made).
  const TSWFMatrix* Matrix() const noexcept { return matrix_ ? &*matrix_ : nullptr; }
  const TSWFColorTransform* ColorTransform() const noexcept { return colorTransform_ ? &*colorTransform_ : nullptr; }

  // Copies state, ids, the matrix and the colour transform when the source has one.
  void Assign(const TSWFButtonRecord& source);
  // Writes the record: the state byte, ids, the matrix (identity when none was made) and, in the
  // DefineButton2 form with HasColorTransform, a CXFORMWITHALPHA (an empty one when none was made).
  // A record without any state would read as the end of the list: SwfError.
  void WriteRecord(TBitsEngine& engine, TSWFButtonRecordForm form);
  // Reads the record whose state byte (not 0) was read already.
  void ReadRecord(TBitsEngine& engine, std::uint8_t stateByte, TSWFButtonRecordForm form);

 private:
  std::optional<TSWFMatrix> matrix_;
  std::optional<TSWFColorTransform> colorTransform_;
  // The state byte's upper four bits as read, written back unchanged.
  std::uint8_t reservedBits_ = 0;
};

// The actions run on a set of button events (DefineButton2).
class TSWFButtonCondAction final : public TSWFActionList {
 public:
  TSWFButtonEvents Conditions = 0;
  // 7 bits: the key that runs the actions, 0 for none.
  std::uint8_t KeyCode = 0;

  // Copies key code, conditions and (as a list copy) actions.
  void Assign(const TSWFButtonCondAction& source);
  // Writes the condition and its actions with the End action; every condition but the last gets
  // its size. SwfError for a key code beyond 7 bits or a size beyond 16 bits.
  void WriteCondAction(TBitsEngine& engine, bool isLast);
};

// What DefineButton and DefineButton2 share: the id, the records and how actions are read.
class TSWFBasedButton : public TSWFObject {
 public:
  std::uint16_t ButtonId = 0;
  std::vector<std::unique_ptr<TSWFButtonRecord>> ButtonRecords;
  // Read the actions as objects instead of one raw block.
  bool ParseActions = false;

  TSWFButtonRecord& GetRecord(std::size_t index) const { return *ButtonRecords.at(index); }
  // Appends a record for a character; returns it.
  TSWFButtonRecord& AddRecord(std::uint16_t characterId);

  int GetMinVersion() const override { return 3; }
  // Copies ButtonId and the records.
  void Assign(const TBasedSWFObject& source) override;
  void SetReadOptions(const TSWFReadOptions& options) override { ParseActions = options.ParseActions; }
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;

 protected:
  explicit TSWFBasedButton(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
  void ReadRecords(TBitsEngine& engine, TSWFButtonRecordForm form);
  // The records and their end byte.
  void WriteRecords(TBitsEngine& engine, TSWFButtonRecordForm form);
  // Reads one action list up to and including its End action: parsed with ParseActions, else the
  // bytes before the End action as one byte-code block. No End action before the data ends:
  // SwfError.
  void ReadButtonActions(TBitsEngine& engine, TSWFActionList& list) const;
};

class TSWFDefineButton final : public TSWFBasedButton {
 public:
  TSWFDefineButton() noexcept : TSWFBasedButton(kTagDefineButton) {}
  // Run when the button is released.
  TSWFActionList Actions;

  TSWFAction* GetAction(std::size_t index) const { return Actions.Item(index); }
  // 3, or the highest version of its actions.
  int GetMinVersion() const override;
  void Assign(const TBasedSWFObject& source) override;
  // Records without colour transforms, then the actions.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

class TSWFDefineButton2 final : public TSWFBasedButton {
 public:
  TSWFDefineButton2() noexcept : TSWFBasedButton(kTagDefineButton2) {}
  bool TrackAsMenu = false;
  // The condition action lists, in order.
  std::vector<std::unique_ptr<TSWFButtonCondAction>> Actions;

  TSWFButtonCondAction& GetCondAction(std::size_t index) const { return *Actions.at(index); }
  // Appends a condition; returns it.
  TSWFButtonCondAction& AddCondAction(TSWFButtonEvents conditions, std::uint8_t keyCode = 0);

  void Assign(const TBasedSWFObject& source) override;
  // Conditions are read until one whose size is 0; the sizes are not used for positioning.
  void ReadFromStream(TBitsEngine& engine) override;
  // Sets HasColorTransform of every record first; SwfError when an offset exceeds 16 bits.
  void WriteTagBody(TBitsEngine& engine) override;
};

// A colour transform for a DefineButton (version 1 buttons have none of their own).
class TSWFDefineButtonCxform final : public TSWFObject {
 public:
  TSWFDefineButtonCxform() noexcept : TSWFObject(kTagDefineButtonCxform) {}
  std::uint16_t ButtonId = 0;
  // Written as a CXFORM: the format has no room for alpha terms.
  TSWFColorTransform ButtonColorTransform;

  int GetMinVersion() const override { return 2; }
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(ButtonId); }
};

// The sounds a button plays on four state changes; each is held by a StartSound whose SoundId is
// the sound's character id.
class TSWFDefineButtonSound final : public TSWFObject {
 public:
  TSWFDefineButtonSound() noexcept : TSWFObject(kTagDefineButtonSound) {}
  std::uint16_t ButtonId = 0;
  bool HasOverUpToIdle = false;
  bool HasIdleToOverUp = false;
  bool HasOverUpToOverDown = false;
  bool HasOverDownToOverUp = false;

  // Each holder is made on first request, which sets its flag.
  TSWFStartSound& GetSndOverUpToIdle();
  TSWFStartSound& GetSndIdleToOverUp();
  TSWFStartSound& GetSndOverUpToOverDown();
  TSWFStartSound& GetSndOverDownToOverUp();
  // The holders as they stand (null when never made).
  const TSWFStartSound* SndOverUpToIdle() const noexcept { return sounds_[0].get(); }
  const TSWFStartSound* SndIdleToOverUp() const noexcept { return sounds_[1].get(); }
  const TSWFStartSound* SndOverUpToOverDown() const noexcept { return sounds_[2].get(); }
  const TSWFStartSound* SndOverDownToOverUp() const noexcept { return sounds_[3].get(); }

  int GetMinVersion() const override { return 2; }
  // Copies the id and each present holder whose SoundId is not 0.
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  // Per state change, the holder's SoundId and sound-info record when its flag is set and its
  // SoundId is not 0, else UI16 0.
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;

 private:
  // In file order: OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp.
  bool& Flag(std::size_t index) noexcept;
  TSWFStartSound& Holder(std::size_t index);
  // The holder when its flag is set and its SoundId is not 0, else null.
  TSWFStartSound* PresentHolder(std::size_t index) const;

  std::array<std::unique_ptr<TSWFStartSound>, 4> sounds_;
};

}  // namespace swf
