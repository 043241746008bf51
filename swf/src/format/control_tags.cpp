/*
 * Reads, writes and copies the small control tags, from background colour and frame labels to
 * asset lists and object removal. Most are plain runs of fields, where WriteTagBody has to keep
 * the order in which ReadFromStream takes them. The import tag reuses the asset list code of the
 * export tag with a URL in front. Assigning an asset tag appends to the target's list, whereas the
 * other tags here replace their whole contents.
 */
#include "swf/control_tags.h"

#include <string>

#include "swf/md5.h"
#include "swf/swf_error.h"

namespace swf {

void TSWFSetBackgroundColor::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFSetBackgroundColor::ReadFromStream(TBitsEngine& engine) { Color.SetRGB(engine.ReadRGB()); }
void TSWFSetBackgroundColor::WriteTagBody(TBitsEngine& engine) { engine.WriteRGB(Color.GetRGB()); }

void TSWFFrameLabel::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFFrameLabel::ReadFromStream(TBitsEngine& engine) {
  Name = engine.ReadString();
  // The anchor byte is optional and recognised only by exactly one byte being left after the name.
  // Without it IsAnchor keeps its value.
  if (engine.Input().Remaining() == 1) IsAnchor = engine.ReadByte() != 0;
}
void TSWFFrameLabel::WriteTagBody(TBitsEngine& engine) {
  engine.WriteString(Name);
  // A label that is no anchor gets no byte at all, not a zero.
  if (IsAnchor) engine.WriteByte(1);
}

void TSWFProtect::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFProtect::ReadFromStream(TBitsEngine& engine) {
  // BodySize must be set before this call, since it alone tells which of the optional parts are
  // there. An empty body is valid and changes nothing.
  if (BodySize == 0) return;
  if (BodySize < 2) throw SwfError("a body of " + std::to_string(BodySize) + " byte cannot hold the reserved field");
  engine.ReadWord();
  // Remembers that the field was there, so a tag with a two-byte body is written with those two
  // bytes again.
  readReserved_ = true;
  // What follows the reserved word is the hash: a body of 30 bytes leaves 28.
  Hash = engine.ReadFixedString(BodySize - 2);
}
void TSWFProtect::WriteTagBody(TBitsEngine& engine) {
  // A password takes precedence over a stored hash and replaces it, so writing changes the object.
  if (!Password.empty()) Hash = ComputeMd5Crypt(Password, "");
  // The hash cannot stand without the reserved word before it. With neither a hash nor a
  // remembered field the body stays empty.
  if (!Hash.empty() || readReserved_) engine.WriteWord(0);
  if (!Hash.empty()) engine.WriteString(Hash);
}

namespace {
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only the letters A to Z are folded, independent of the locale; other bytes, such as those of
    // accented letters, must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
}  // namespace

// Changes the id of the first asset whose name matches and keeps that asset's spelling: setting
// "LOGO" when "Logo" exists adds no second entry. Reading and assigning do not come through here,
// so they can bring in duplicate names.
void TSWFExportAssets::SetAsset(const std::string& name, std::uint16_t characterId) {
  for (TSWFAsset& asset : Assets) {
    if (SameNameIgnoringCase(asset.Name, name)) {
      asset.CharacterId = characterId;
      return;
    }
  }
  Assets.push_back({name, characterId});
}

void TSWFExportAssets::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFObject::Assign(source);
  Assets.insert(Assets.end(), s.Assets.begin(), s.Assets.end());
}

void TSWFExportAssets::ReadAssets(TBitsEngine& engine) {
  const std::uint16_t count = engine.ReadWord();
  // Assets are added behind those already in the list, which is not cleared.
  for (std::uint16_t i = 0; i < count; ++i) {
    TSWFAsset asset;
    asset.CharacterId = engine.ReadWord();
    asset.Name = engine.ReadString();
    Assets.push_back(std::move(asset));
  }
}

void TSWFExportAssets::WriteAssets(TBitsEngine& engine) const {
  // Without this check the cast would wrap, and 65536 assets would be written with a count of 0.
  if (Assets.size() > 0xFFFF) throw SwfError(std::to_string(Assets.size()) + " assets do not fit the count field");
  engine.WriteWord(static_cast<std::uint16_t>(Assets.size()));
  for (const TSWFAsset& asset : Assets) {
    engine.WriteWord(asset.CharacterId);
    engine.WriteString(asset.Name);
  }
}

void TSWFExportAssets::ReadFromStream(TBitsEngine& engine) { ReadAssets(engine); }
void TSWFExportAssets::WriteTagBody(TBitsEngine& engine) { WriteAssets(engine); }
void TSWFExportAssets::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  for (TSWFAsset& asset : Assets) visitor.RefersTo(asset.CharacterId);
}

void TSWFImportAssets::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFExportAssets::Assign(source);
  URL = s.URL;
}
void TSWFImportAssets::ReadFromStream(TBitsEngine& engine) {
  URL = engine.ReadString();
  ReadAssets(engine);
}
void TSWFImportAssets::WriteTagBody(TBitsEngine& engine) {
  engine.WriteString(URL);
  WriteAssets(engine);
}
void TSWFImportAssets::VisitCharacterIds(TSWFCharacterIdVisitor& visitor) {
  // Importing introduces these ids into the movie, so they are reported as defined, where the
  // export tag reports the same list as references.
  for (TSWFAsset& asset : Assets) visitor.Defines(asset.CharacterId);
}

void TSWFScriptLimits::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFScriptLimits::ReadFromStream(TBitsEngine& engine) {
  MaxRecursionDepth = engine.ReadWord();
  ScriptTimeoutSeconds = engine.ReadWord();
}
void TSWFScriptLimits::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(MaxRecursionDepth);
  engine.WriteWord(ScriptTimeoutSeconds);
}

void TSWFSetTabIndex::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFSetTabIndex::ReadFromStream(TBitsEngine& engine) {
  Depth = engine.ReadWord();
  TabIndex = engine.ReadWord();
}
void TSWFSetTabIndex::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(Depth);
  engine.WriteWord(TabIndex);
}

// This form carries the character id along with the depth, while TSWFRemoveObject2 carries the
// depth alone.
void TSWFRemoveObject::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFRemoveObject::ReadFromStream(TBitsEngine& engine) {
  CharacterId = engine.ReadWord();
  Depth = engine.ReadWord();
}
void TSWFRemoveObject::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterId);
  engine.WriteWord(Depth);
}

void TSWFRemoveObject2::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }
void TSWFRemoveObject2::ReadFromStream(TBitsEngine& engine) { Depth = engine.ReadWord(); }
void TSWFRemoveObject2::WriteTagBody(TBitsEngine& engine) { engine.WriteWord(Depth); }

}  // namespace swf
