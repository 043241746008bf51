/*
 * Reads, writes and copies the button tags of an SWF movie: two button definitions, a colour
 * transform tag and a sound tag. Both definitions keep one record list that ends at a zero state
 * byte, and the form argument decides whether a colour transform follows each matrix. Action code
 * is taken in by ReadButtonActions, which finds the end of the list itself and so needs the cursor
 * on the first action. Fields that depend on later bytes are written as zero and filled by
 * PatchSizeField once those bytes are out. Assigning a button appends records to those the target
 * already holds, while reading clears them first.
 */
#include "swf/button_tags.h"

#include <algorithm>
#include <string>

#include "swf/swf_error.h"

namespace swf {

namespace {

// Patches a UI16 size field written earlier at fieldPosition with the distance from the field to
// the end of the output.
void PatchSizeField(TBitsEngine& engine, std::size_t fieldPosition, const char* what) {
  ByteBuffer& out = engine.Output();
  // The distance includes the field's own two bytes: a field at 10 in an output of 30 bytes gets
  // 20.
  const std::size_t size = out.Size() - fieldPosition;
  if (size > 0xFFFF) throw SwfError(std::string(what) + " of " + std::to_string(size) + " bytes exceeds 16 bits");
  platform::StoreU16LE(out.Data() + fieldPosition, static_cast<std::uint16_t>(size));
}

// The condition bits of the first condition byte, from its top bit down.
constexpr TSWFButtonEvent kFirstConditionByte[8] = {
    beIdleToOverDown,   beOutDownToIdle,    beOutDownToOverDown, beOverDownToOutDown,
    beOverDownToOverUp, beOverUpToOverDown, beOverUpToIdle,      beIdleToOverUp,
};

// The state bits of a record's first byte, from bit 3 down: HitTest, Down, Over, Up.
constexpr TSWFButtonState kStateBits[4] = {bstHitTest, bstDown, bstOver, bstUp};

}  // namespace

// ---------------------------------------------------------------- button records

TSWFMatrix& TSWFButtonRecord::GetMatrix() {
  // Created on first use, so a record that never had a matrix is written with a default one.
  if (!matrix_) matrix_.emplace();
  return *matrix_;
}

// Asking for the transform also switches it on, even if the caller only wants to look at it. Test
// HasColorTransform first where absence matters.
TSWFColorTransform& TSWFButtonRecord::GetColorTransform() {
  if (!colorTransform_) colorTransform_.emplace().SetHasAlpha(true);
  HasColorTransform = true;
  return *colorTransform_;
}

void TSWFButtonRecord::Assign(const TSWFButtonRecord& source) {
  ButtonState = source.ButtonState;
  CharacterID = source.CharacterID;
  Depth = source.Depth;
  reservedBits_ = source.reservedBits_;
  // The source is const, so its member is read directly instead of through GetMatrix, which would
  // create one.
  GetMatrix().Assign(source.matrix_ ? *source.matrix_ : TSWFMatrix{});
  // A source without the flag leaves this record's own flag and transform as they were.
  if (source.HasColorTransform) {
    TSWFColorTransform& transform = GetColorTransform();
    if (source.colorTransform_) transform.Assign(*source.colorTransform_);
  }
}

void TSWFButtonRecord::WriteRecord(TBitsEngine& engine, TSWFButtonRecordForm form) {
  std::uint8_t stateByte = reservedBits_;
  for (int bit = 0; bit < 4; ++bit) {
    // Bit 0 of the loop maps to mask 8 and bit 3 to mask 1, so a record shown for Over and Up gets
    // 2 | 1 = 3.
    if (ButtonState & ButtonStateBit(kStateBits[bit])) stateByte |= static_cast<std::uint8_t>(8 >> bit);
  }
  // A zero byte here would be read as the end of the record list and hide the records after it.
  // Reserved bits kept from reading count too, so only a byte that is zero as a whole is refused.
  if (stateByte == 0) {
    throw SwfError("a button record for character " + std::to_string(CharacterID) + " has no state");
  }
  engine.WriteByte(stateByte);
  engine.WriteWord(CharacterID);
  engine.WriteWord(Depth);
  engine.WriteMatrix(matrix_ ? matrix_->GetRec() : TSWFMatrixRec{});
  // The DefineButton form has no place for a transform, so one that is set is left out there
  // without an error.
  if (form == TSWFButtonRecordForm::DefineButton2 && HasColorTransform) {
    TSWFColorTransformRec rec;
    if (colorTransform_) {
      colorTransform_->SetHasAlpha(true);
      rec = colorTransform_->GetRec();
    }
    // ReadRecord reads this form with alpha, so the flag is forced for the default transform as
    // well as for a stored one.
    rec.hasAlpha = true;
    engine.WriteColorTransform(rec);
  }
}

// The caller has already consumed the state byte, because it had to test it for the end of the
// list.
void TSWFButtonRecord::ReadRecord(TBitsEngine& engine, std::uint8_t stateByte, TSWFButtonRecordForm form) {
  ButtonState = 0;
  for (int bit = 0; bit < 4; ++bit) {
    if (stateByte & (8 >> bit)) ButtonState |= ButtonStateBit(kStateBits[bit]);
  }
  // The upper four bits are kept as read, so that WriteRecord can put them back.
  reservedBits_ = stateByte & 0xF0;
  CharacterID = engine.ReadWord();
  Depth = engine.ReadWord();
  GetMatrix().SetRec(engine.ReadMatrix());
  if (form == TSWFButtonRecordForm::DefineButton2) GetColorTransform().SetRec(engine.ReadColorTransform(true));
}

// ---------------------------------------------------------------- condition actions

void TSWFButtonCondAction::Assign(const TSWFButtonCondAction& source) {
  KeyCode = source.KeyCode;
  Conditions = source.Conditions;
  CopyActionList(source, *this);
}

void TSWFButtonCondAction::WriteCondAction(TBitsEngine& engine, bool isLast) {
  // Remembered before anything is written, since the size is known only after the actions are out.
  const std::size_t sizeField = engine.Position();
  engine.WriteWord(0);
  // Eight event bits, seven key bits and one more event bit fill exactly two bytes, so the actions
  // start on a byte boundary. Key code 13 with beOverDownToIdle gives 13 * 2 + 1 = 27 in the
  // second byte, which the reader splits with a shift and a mask.
  for (const TSWFButtonEvent event : kFirstConditionByte) engine.WriteBit((Conditions & ButtonEventBit(event)) != 0);
  engine.WriteBits(KeyCode, 7);
  engine.WriteBit((Conditions & ButtonEventBit(beOverDownToIdle)) != 0);
  WriteActionList(engine, *this);
  // The last condition keeps its zero size, which is what tells the reader to stop.
  if (!isLast) PatchSizeField(engine, sizeField, "a button condition");
}

// ---------------------------------------------------------------- the shared button base

TSWFButtonRecord& TSWFBasedButton::AddRecord(std::uint16_t characterId) {
  ButtonRecords.push_back(std::make_unique<TSWFButtonRecord>(characterId));
  // The vector holds pointers, so the returned reference stays valid when later records make it
  // grow.
  return *ButtonRecords.back();
}

void TSWFBasedButton::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  ButtonId = s.ButtonId;
  ParseActions = s.ParseActions;
  // The id 0 is a placeholder that the record's Assign overwrites at once.
  for (const auto& record : s.ButtonRecords) AddRecord(0).Assign(*record);
}

void TSWFBasedButton::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  visitor.Defines(ButtonId);
  for (const auto& record : ButtonRecords) visitor.RefersTo(record->CharacterID);
}

void TSWFBasedButton::ReadRecords(TBitsEngine& engine, TSWFButtonRecordForm form) {
  ButtonRecords.clear();
  // Each record starts with its state byte, so one read serves both as the end test and as the
  // record's first field.
  for (std::uint8_t stateByte = engine.ReadByte(); stateByte != 0; stateByte = engine.ReadByte()) {
    AddRecord(0).ReadRecord(engine, stateByte, form);
  }
}

void TSWFBasedButton::WriteRecords(TBitsEngine& engine, TSWFButtonRecordForm form) {
  for (const auto& record : ButtonRecords) record->WriteRecord(engine, form);
  engine.WriteByte(0);
}

void TSWFBasedButton::ReadButtonActions(TBitsEngine& engine, TSWFActionList& list) const {
  ByteCursor& in = engine.Input();
  const std::size_t start = in.Position();
  // The format gives no usable length at this point, so the list is scanned first. Both branches
  // below rely on the cursor still being at start after the scan.
  const std::size_t end = FindActionListEnd(engine);
  if (end == start) throw SwfError("button actions have no End action before the data ends");
  if (ParseActions) {
    ReadActionList(engine, list, end - start);
    // Puts the cursor just behind the list, however far the parser moved it.
    in.Seek(end);
    return;
  }
  // Without parsing, the actions become a single raw block that leaves out the closing End byte.
  // For a list of 10 bytes, Data gets 9 and the ReadByte below consumes the tenth, so the cursor
  // ends where the parsing branch leaves it.
  auto block = std::make_shared<TSWFActionByteCode>();
  const auto bytes = engine.ReadBytes(end - start - 1);
  block->Data.assign(bytes.begin(), bytes.end());
  engine.ReadByte();
  list.Add(block);
}

// ---------------------------------------------------------------- DefineButton

int TSWFDefineButton::GetMinVersion() const { return std::max(3, Actions.MaxMinVersion()); }

void TSWFDefineButton::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFBasedButton::Assign(source);
  CopyActionList(s.Actions, Actions);
}

void TSWFDefineButton::ReadFromStream(TBitsEngine& engine) {
  ButtonId = engine.ReadWord();
  ReadRecords(engine, TSWFButtonRecordForm::DefineButton);
  // ReadButtonActions adds to the list it is given, so old actions have to go first.
  Actions.Clear();
  ReadButtonActions(engine, Actions);
}

void TSWFDefineButton::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(ButtonId);
  WriteRecords(engine, TSWFButtonRecordForm::DefineButton);
  WriteActionList(engine, Actions);
}

// ---------------------------------------------------------------- DefineButton2

TSWFButtonCondAction& TSWFDefineButton2::AddCondAction(TSWFButtonEvents conditions, std::uint8_t keyCode) {
  auto condition = std::make_unique<TSWFButtonCondAction>();
  condition->Conditions = conditions;
  condition->KeyCode = keyCode;
  Actions.push_back(std::move(condition));
  return *Actions.back();
}

void TSWFDefineButton2::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFBasedButton::Assign(source);
  TrackAsMenu = s.TrackAsMenu;
  for (const auto& condition : s.Actions) AddCondAction(0).Assign(*condition);
}

void TSWFDefineButton2::ReadFromStream(TBitsEngine& engine) {
  ButtonId = engine.ReadWord();
  // Only the lowest bit is kept; the writer puts out 0 or 1.
  TrackAsMenu = (engine.ReadByte() & 1) != 0;
  const std::uint16_t actionOffset = engine.ReadWord();
  ReadRecords(engine, TSWFButtonRecordForm::DefineButton2);
  Actions.clear();
  // The offset serves only to tell whether conditions exist; they are read from where the records
  // stopped. A tag that ends right after its records is accepted as having none.
  if (actionOffset == 0 || engine.Input().Remaining() == 0) return;
  for (;;) {
    const std::uint16_t size = engine.ReadWord();
    const std::uint8_t events = engine.ReadByte();
    const std::uint8_t keyByte = engine.ReadByte();
    TSWFButtonEvents conditions = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // The table runs from the top bit down, so 0x80 selects its first entry and 0x01 its last.
      if (events & (0x80 >> bit)) conditions |= ButtonEventBit(kFirstConditionByte[bit]);
    }
    if (keyByte & 1) conditions |= ButtonEventBit(beOverDownToIdle);
    TSWFButtonCondAction& condition = AddCondAction(conditions, static_cast<std::uint8_t>(keyByte >> 1));
    // The end of the actions comes from the scan, and size only says whether another condition
    // follows.
    ReadButtonActions(engine, condition);
    if (size == 0) break;
  }
}

void TSWFDefineButton2::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(ButtonId);
  engine.WriteByte(TrackAsMenu ? 1 : 0);
  const std::size_t actionOffsetField = engine.Position();
  engine.WriteWord(0);
  // This form is read with a transform for every record, so one left out would make the reader
  // take the next record's bytes for it. The flag stays set on the records after writing.
  for (const auto& record : ButtonRecords) record->HasColorTransform = true;
  WriteRecords(engine, TSWFButtonRecordForm::DefineButton2);
  // The offset field is still zero here, which means no conditions.
  if (Actions.empty()) return;
  // Must come after the records and before the first condition, because the end of the output is
  // then exactly the place the offset has to point to.
  PatchSizeField(engine, actionOffsetField, "the button records");
  for (std::size_t i = 0; i < Actions.size(); ++i) Actions[i]->WriteCondAction(engine, i + 1 == Actions.size());
}

// ---------------------------------------------------------------- DefineButtonCxform

void TSWFDefineButtonCxform::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFDefineButtonCxform::ReadFromStream(TBitsEngine& engine) {
  ButtonId = engine.ReadWord();
  ButtonColorTransform.SetRec(engine.ReadColorTransform(false));
}

void TSWFDefineButtonCxform::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(ButtonId);
  TSWFColorTransformRec rec = ButtonColorTransform.GetRec();
  // This tag is read without alpha. Only the local copy is changed, so the stored transform keeps
  // its setting.
  rec.hasAlpha = false;
  engine.WriteColorTransform(rec);
}

// ---------------------------------------------------------------- DefineButtonSound

bool& TSWFDefineButtonSound::Flag(std::size_t index) noexcept {
  // The order matches sounds_, the four getters and the entries in the tag, and PresentHolder
  // repeats it. Changing it in one place would pair a flag with another transition's sound.
  bool* flags[] = {&HasOverUpToIdle, &HasIdleToOverUp, &HasOverUpToOverDown, &HasOverDownToOverUp};
  return *flags[index];
}

// Creates the sound on demand and marks it present, so calling a getter is enough to switch a
// transition on.
TSWFStartSound& TSWFDefineButtonSound::Holder(std::size_t index) {
  if (!sounds_[index]) sounds_[index] = std::make_unique<TSWFStartSound>();
  Flag(index) = true;
  return *sounds_[index];
}

TSWFStartSound* TSWFDefineButtonSound::PresentHolder(std::size_t index) const {
  const bool flags[] = {HasOverUpToIdle, HasIdleToOverUp, HasOverUpToOverDown, HasOverDownToOverUp};
  TSWFStartSound* holder = sounds_[index].get();
  // A sound with id 0 counts as absent, because a zero word in the tag stands for no sound.
  return flags[index] && holder && holder->SoundId != 0 ? holder : nullptr;
}

TSWFStartSound& TSWFDefineButtonSound::GetSndOverUpToIdle() { return Holder(0); }
TSWFStartSound& TSWFDefineButtonSound::GetSndIdleToOverUp() { return Holder(1); }
TSWFStartSound& TSWFDefineButtonSound::GetSndOverUpToOverDown() { return Holder(2); }
TSWFStartSound& TSWFDefineButtonSound::GetSndOverDownToOverUp() { return Holder(3); }

void TSWFDefineButtonSound::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  ButtonId = s.ButtonId;
  for (std::size_t i = 0; i < sounds_.size(); ++i) {
    // Transitions the source lacks are left untouched in the target.
    if (const TSWFStartSound* holder = s.PresentHolder(i)) Holder(i).Assign(*holder);
  }
}

void TSWFDefineButtonSound::ReadFromStream(TBitsEngine& engine) {
  ButtonId = engine.ReadWord();
  ByteCursor& in = engine.Input();
  for (std::size_t i = 0; i < sounds_.size(); ++i) {
    // The first word is only peeked at. Zero is a complete entry of two bytes, while any other
    // value is the sound's own id, so the cursor goes back for the sound to read it itself.
    const std::size_t position = in.Position();
    if (engine.ReadWord() == 0) continue;
    in.Seek(position);
    Holder(i).ReadFromStream(engine);
  }
}

void TSWFDefineButtonSound::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(ButtonId);
  for (std::size_t i = 0; i < sounds_.size(); ++i) {
    if (TSWFStartSound* holder = PresentHolder(i)) {
      holder->WriteTagBody(engine);
    } else {
      engine.WriteWord(0);
    }
  }
}

void TSWFDefineButtonSound::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  // The button is defined by another tag, so its id is a reference here.
  visitor.RefersTo(ButtonId);
  for (std::size_t i = 0; i < sounds_.size(); ++i) {
    if (TSWFStartSound* holder = PresentHolder(i)) holder->VisitCharacterIds(visitor);
  }
}

}  // namespace swf
