/*
 * Reads and writes the two tags that put a character on the display list, along with the clip
 * actions attached to it. PlaceObject has a fixed layout with an optional colour transform at its
 * end. PlaceObject2 begins with a flag byte, and its setters and creating getters keep the flags
 * in step with the values, so the writer puts out just the flagged parts. The SWF version decides
 * how wide clip event flags are, so it must be set before a PlaceObject2 with clip actions is
 * read.
 */
#include "swf/place_object.h"

#include <string>

#include "swf/swf_error.h"

namespace swf {

// ---------------------------------------------------------------- PlaceObject

void TSWFPlaceObject::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  SetCharacterId(s.CharacterId());
  Depth = s.Depth;
  Matrix.Assign(s.Matrix);
  if (s.HasColorTransform()) {
    ColorTransform.Assign(s.ColorTransform);
    ColorTransformPresent = s.ColorTransformPresent;
  }
}

void TSWFPlaceObject::ReadFromStream(TBitsEngine& engine) {
  SetCharacterId(engine.ReadWord());
  Depth = engine.ReadWord();
  Matrix.SetRec(engine.ReadMatrix());
  // No flag announces the colour transform; bytes left over after the matrix are the only sign of
  // it, so the input has to end where the tag body ends.
  if (engine.Input().Remaining() > 0) {
    ColorTransformPresent = true;
    ColorTransform.SetRec(engine.ReadColorTransform(false));
  }
}

void TSWFPlaceObject::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(characterId_);
  engine.WriteWord(Depth);
  engine.WriteMatrix(Matrix.GetRec());
  if (HasColorTransform()) {
    TSWFColorTransformRec rec = ColorTransform.GetRec();
    // This tag stores colour transforms without alpha, so the flag is turned off in a local copy
    // and the object keeps its own setting.
    rec.hasAlpha = false;
    engine.WriteColorTransform(rec);
  }
}

// ---------------------------------------------------------------- clip actions

void TSWFClipActionRecord::SetKeyCode(std::uint8_t keyCode) noexcept {
  // Key code and ceKeyPress event go together, because the bit decides whether a key byte is
  // present in the file. Assigning Events afterwards can separate them again.
  keyCode_ = keyCode;
  if (keyCode != 0) {
    Events |= ClipEventBit(ceKeyPress);
  } else {
    Events &= ~ClipEventBit(ceKeyPress);
  }
}

void TSWFClipActionRecord::Assign(const TSWFClipActionRecord& source) {
  keyCode_ = source.keyCode_;
  Events = source.Events;
  CopyActionList(source, *this);
}

TSWFClipActionRecord& TSWFClipActions::AddRecord(TSWFClipEvents events, std::uint8_t keyCode) {
  auto record = std::make_unique<TSWFClipActionRecord>();
  record->Events = events;
  // Comes after Events, so a ceKeyPress bit passed without a key code is removed and one missing
  // beside a key code is added.
  record->SetKeyCode(keyCode);
  // AllEvents is the union of the events of the records and is written ahead of them. The
  // key-press bit is added only for a real key code, in line with what the record keeps.
  AllEvents |= events & ~ClipEventBit(ceKeyPress);
  if (keyCode != 0) AllEvents |= ClipEventBit(ceKeyPress);
  Records.push_back(std::move(record));
  return *Records.back();
}

void TSWFClipActions::Assign(const TSWFClipActions& source) {
  AllEvents = source.AllEvents;
  for (const auto& record : source.Records) {
    auto copy = std::make_unique<TSWFClipActionRecord>();
    copy->Assign(*record);
    Records.push_back(std::move(copy));
  }
}

// ---------------------------------------------------------------- PlaceObject2

void TSWFPlaceObject2::SetCharacterId(std::uint16_t id) {
  characterId_ = id;
  PlaceFlagHasCharacter = true;
}

TSWFMatrix& TSWFPlaceObject2::GetMatrix() {
  // Created on first use, and the flag is set on each call: merely asking for the matrix makes it
  // part of the written tag. The colour transform and clip action getters work the same way.
  if (!matrix_) matrix_.emplace();
  PlaceFlagHasMatrix = true;
  return *matrix_;
}

TSWFColorTransform& TSWFPlaceObject2::GetColorTransform() {
  if (!colorTransform_) colorTransform_.emplace().SetHasAlpha(true);
  PlaceFlagHasColorTransform = true;
  return *colorTransform_;
}

TSWFClipActions& TSWFPlaceObject2::GetClipActions() {
  if (!clipActions_) clipActions_ = std::make_unique<TSWFClipActions>();
  PlaceFlagHasClipActions = true;
  return *clipActions_;
}

void TSWFPlaceObject2::SetRatio(std::uint16_t ratio) noexcept {
  ratio_ = ratio;
  PlaceFlagHasRatio = true;
}

void TSWFPlaceObject2::SetClipDepth(std::uint16_t depth) noexcept {
  clipDepth_ = depth;
  PlaceFlagHasClipDepth = true;
}

void TSWFPlaceObject2::SetName(std::string name) {
  name_ = std::move(name);
  // An empty name counts as no name, so setting one removes the field from the tag.
  PlaceFlagHasName = !name_.empty();
}

int TSWFPlaceObject2::GetMinVersion() const {
  if (!PlaceFlagHasClipActions) return 3;
  // Clip actions need at least version 5. From 6 on the tag's own version is returned, since the
  // events are then written in the wider form.
  return SWFVersion < 6 ? 5 : SWFVersion;
}

// Goes through the setters and getters for the parts the source has flagged, and otherwise only
// clears the flag, leaving the old value unused. A matrix or transform flagged but never created
// is created here with its defaults.
void TSWFPlaceObject2::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  Depth = s.Depth;
  PlaceFlagMove = s.PlaceFlagMove;
  SWFVersion = s.SWFVersion;
  ParseActions = s.ParseActions;
  if (s.PlaceFlagHasCharacter) {
    SetCharacterId(s.characterId_);
  } else {
    PlaceFlagHasCharacter = false;
  }
  if (s.PlaceFlagHasMatrix) {
    TSWFMatrix& matrix = GetMatrix();
    if (s.matrix_) matrix.Assign(*s.matrix_);
  } else {
    PlaceFlagHasMatrix = false;
  }
  if (s.PlaceFlagHasColorTransform) {
    TSWFColorTransform& transform = GetColorTransform();
    if (s.colorTransform_) transform.Assign(*s.colorTransform_);
  } else {
    PlaceFlagHasColorTransform = false;
  }
  if (s.PlaceFlagHasRatio) {
    SetRatio(s.ratio_);
  } else {
    PlaceFlagHasRatio = false;
  }
  if (s.PlaceFlagHasName) {
    SetName(s.name_);
  } else {
    PlaceFlagHasName = false;
  }
  if (s.PlaceFlagHasClipDepth) {
    SetClipDepth(s.clipDepth_);
  } else {
    PlaceFlagHasClipDepth = false;
  }
  if (s.PlaceFlagHasClipActions && s.clipActions_) {
    GetClipActions().Assign(*s.clipActions_);
  } else {
    PlaceFlagHasClipActions = false;
  }
}

// Has to come before ReadFromStream: the version sets the width of the event flags, and
// ParseActions chooses between decoded actions and raw bytes.
void TSWFPlaceObject2::SetReadOptions(const TSWFReadOptions& options) {
  SWFVersion = options.Version;
  ParseActions = options.ParseActions;
}

void TSWFPlaceObject2::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  if (PlaceFlagHasCharacter) visitor.RefersTo(characterId_);
}

void TSWFPlaceObject2::WriteEvents(TBitsEngine& engine, TSWFClipEvents events) const {
  // Bit 0 (ceKeyUp) first, so it becomes the top bit of the first byte.
  for (int bit = 0; bit < 16; ++bit) engine.WriteBit((events >> bit) & 1);
  // The wide form has 32 bits: five zeros, events 16 to 18, then eight zeros. Event 16 thus ends
  // up as 0x04 in the third byte.
  if (SWFVersion >= 6) {
    engine.WriteBits(0, 5);
    for (int bit = 16; bit < 19; ++bit) engine.WriteBit((events >> bit) & 1);
    engine.WriteBits(0, 8);
  }
}

// The reverse of WriteEvents: 0x80 in the first byte is event 0 and 0x80 in the second is event 8.
// The result any comes from the raw bytes, so a record that has only bits without a meaning here
// is not taken for the zero that ends the list.
TSWFClipEvents TSWFPlaceObject2::ReadEvents(TBitsEngine& engine, bool& any) const {
  const auto bytes = engine.ReadBytes(SWFVersion >= 6 ? 4 : 2);
  any = false;
  for (const std::uint8_t b : bytes) any = any || b != 0;
  TSWFClipEvents events = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (bytes[0] & (0x80 >> bit)) events |= TSWFClipEvents{1} << bit;
    if (bytes[1] & (0x80 >> bit)) events |= TSWFClipEvents{1} << (8 + bit);
  }
  if (bytes.size() == 4) {
    for (int bit = 0; bit < 3; ++bit) {
      if (bytes[2] & (0x04 >> bit)) events |= TSWFClipEvents{1} << (16 + bit);
    }
  }
  return events;
}

void TSWFPlaceObject2::ReadClipActions(TBitsEngine& engine) {
  ByteCursor& in = engine.Input();
  engine.ReadWord();  // reserved
  bool any = false;
  TSWFClipActions& clips = GetClipActions();
  clips.AllEvents = ReadEvents(engine, any);
  for (;;) {
    const TSWFClipEvents events = ReadEvents(engine, any);
    if (!any) break;
    auto record = std::make_unique<TSWFClipActionRecord>();
    record->Events = events;
    const std::uint32_t size = engine.ReadDWord();
    // Checked before the limit is set and the end is computed, so a record cannot reach into data
    // behind the tag.
    if (size > in.Remaining()) {
      throw SwfError("clip action record of " + std::to_string(size) + " bytes runs past the tag");
    }
    const std::size_t recordEnd = in.Position() + size;
    platform::ReaderLimit limit(in, size);
    std::uint32_t actionBytes = size;
    if (events & ClipEventBit(ceKeyPress)) {
      if (size < 1) throw SwfError("clip action record too short for its key code");
      record->SetKeyCode(engine.ReadByte());
      // SetKeyCode clears the key-press bit for key code 0. Putting the events back keeps the bit,
      // and with it the key byte when the record is written again.
      record->Events = events;
      // The size includes the key byte, so a size of 10 leaves 9 bytes of actions.
      actionBytes = size - 1;
    }
    if (ParseActions) {
      ReadActionList(engine, *record, actionBytes);
    } else {
      // The bytes are kept as one block, including a closing End byte if there is one;
      // WriteClipActions looks for that byte later.
      auto block = std::make_shared<TSWFActionByteCode>();
      const auto bytes = engine.ReadBytes(actionBytes);
      block->Data.assign(bytes.begin(), bytes.end());
      record->Add(block);
    }
    // Moves to the stated end even if the action reader stopped early, so the next record starts
    // in the right place.
    in.Seek(recordEnd);
    clips.Records.push_back(std::move(record));
  }
  // GetClipActions has set the flag above; a list without records is treated as no clip actions.
  if (clips.Records.empty()) PlaceFlagHasClipActions = false;
}

void TSWFPlaceObject2::ReadFromStream(TBitsEngine& engine) {
  ByteCursor& in = engine.Input();
  const std::size_t bodyEnd = in.End();
  const std::uint8_t flags = engine.ReadByte();
  // Kept in a local variable, since the member flag is set by ReadClipActions and stays set only
  // if records are found.
  const bool hasClipActions = (flags & 0x80) != 0;
  PlaceFlagHasClipDepth = (flags & 0x40) != 0;
  PlaceFlagHasName = (flags & 0x20) != 0;
  PlaceFlagHasRatio = (flags & 0x10) != 0;
  PlaceFlagHasColorTransform = (flags & 0x08) != 0;
  PlaceFlagHasMatrix = (flags & 0x04) != 0;
  PlaceFlagHasCharacter = (flags & 0x02) != 0;
  PlaceFlagMove = (flags & 0x01) != 0;
  Depth = engine.ReadWord();
  // The optional parts have no markers of their own, so they must be read in exactly this order,
  // which WriteTagBody follows too.
  if (PlaceFlagHasCharacter) SetCharacterId(engine.ReadWord());
  if (PlaceFlagHasMatrix) GetMatrix().SetRec(engine.ReadMatrix());
  if (PlaceFlagHasColorTransform) GetColorTransform().SetRec(engine.ReadColorTransform(true));
  if (PlaceFlagHasRatio) SetRatio(engine.ReadWord());
  // Stored directly rather than through SetName, which would clear the flag for an empty name;
  // this way an empty name in the file is written back.
  if (PlaceFlagHasName) name_ = engine.ReadString();
  if (PlaceFlagHasClipDepth) SetClipDepth(engine.ReadWord());
  if (hasClipActions) ReadClipActions(engine);
  // Leaves the input at the end of the body whatever the parts above used up.
  in.Seek(bodyEnd);
}

void TSWFPlaceObject2::WriteClipActions(TBitsEngine& engine) {
  ByteBuffer& out = engine.Output();
  engine.WriteWord(0);
  WriteEvents(engine, clipActions_->AllEvents);
  for (const auto& record : clipActions_->Records) {
    WriteEvents(engine, record->Events);
    const std::size_t sizePosition = out.Position();
    engine.WriteDWord(0);
    if (record->Events & ClipEventBit(ceKeyPress)) engine.WriteByte(record->KeyCode());
    // The End action follows unless the actions end in one already (a raw block read with its
    // End byte); markers write nothing, so the last action that writes bytes decides.
    const TSWFAction* last = nullptr;
    for (const auto& action : *record) {
      if (!dynamic_cast<const TSWFOffsetMarker*>(action.get())) last = action.get();
    }
    bool endsWithEnd = false;
    if (const auto* block = dynamic_cast<const TSWFActionByteCode*>(last)) {
      endsWithEnd = !block->Data.empty() && block->Data.back() == 0;
    }
    WriteActions(engine, *record);
    if (!endsWithEnd) engine.WriteByte(0);
    // The size covers the key byte, the actions and the End byte, but not the four bytes of the
    // size field. It can be filled in only now, once the actions have been written.
    const std::size_t size = out.Position() - sizePosition - 4;
    if (size > UINT32_MAX) throw SwfError("clip action record too long");
    platform::StoreU32LE(out.Data() + sizePosition, static_cast<std::uint32_t>(size));
  }
  // Empty event flags end the list, and they must have the same width as WriteEvents uses, 2 bytes
  // before version 6 and 4 from then on.
  if (SWFVersion < 6) {
    engine.WriteWord(0);
  } else {
    engine.WriteDWord(0);
  }
}

void TSWFPlaceObject2::WriteTagBody(TBitsEngine& engine) {
  const bool hasClips = PlaceFlagHasClipActions && clipActions_ && !clipActions_->Records.empty();
  // Done before any bytes go out. A tag at version 3 with clip actions is raised to 5 and stays
  // there after the write; this does not yet change the width of the event flags, which grows at
  // 6.
  if (hasClips && GetMinVersion() > SWFVersion) SWFVersion = static_cast<std::uint8_t>(GetMinVersion());
  // The first bit written becomes the top bit of the flag byte, so this sequence matches the masks
  // 0x80 down to 0x01 used in reading.
  engine.WriteBit(hasClips);
  engine.WriteBit(PlaceFlagHasClipDepth);
  engine.WriteBit(PlaceFlagHasName);
  engine.WriteBit(PlaceFlagHasRatio);
  engine.WriteBit(PlaceFlagHasColorTransform);
  engine.WriteBit(PlaceFlagHasMatrix);
  engine.WriteBit(PlaceFlagHasCharacter);
  engine.WriteBit(PlaceFlagMove);
  engine.WriteWord(Depth);
  if (PlaceFlagHasCharacter) engine.WriteWord(characterId_);
  // The flag can be set without a matrix ever being created, in which case a default one is
  // written; the colour transform below is handled likewise.
  if (PlaceFlagHasMatrix) engine.WriteMatrix(matrix_ ? matrix_->GetRec() : TSWFMatrixRec{});
  if (PlaceFlagHasColorTransform) {
    TSWFColorTransformRec rec = colorTransform_ ? colorTransform_->GetRec() : TSWFColorTransformRec{};
    rec.hasAlpha = true;
    engine.WriteColorTransform(rec);
  }
  if (PlaceFlagHasRatio) engine.WriteWord(ratio_);
  if (PlaceFlagHasName) engine.WriteString(name_);
  if (PlaceFlagHasClipDepth) engine.WriteWord(clipDepth_);
  if (hasClips) WriteClipActions(engine);
}

}  // namespace swf
