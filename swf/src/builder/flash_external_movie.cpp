#include "swf/flash_external_movie.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "swf/control_tags.h"
#include "swf/flash_sprite.h"
#include "swf/swf_error.h"

namespace swf {

namespace {

void RequireSwf(const TSWFStreamReader& reader, const std::string& what) {
  if (!reader.IsValid()) throw SwfError(what + " is not a SWF file");
}

// Tags of the embedded file that belong to the movie as a whole and are never copied.
bool IsMovieWideTag(std::uint16_t code) {
  return code == kTagEnd || code == kTagSetBackgroundColor || code == kTagProtect || code == kTagEnableDebugger ||
         code == kTagEnableDebugger2;
}

bool IsPlacementTag(std::uint16_t code) {
  return code == kTagPlaceObject || code == kTagRemoveObject || code == kTagPlaceObject2 ||
         code == kTagRemoveObject2;
}

// Tags that run on the timeline: in a sprite they go into its control list.
bool IsTimelineTag(std::uint16_t code) {
  return IsPlacementTag(code) || code == kTagDoAction || code == kTagStartSound || code == kTagSoundStreamHead ||
         code == kTagSoundStreamBlock || code == kTagFrameLabel || code == kTagSoundStreamHead2;
}

}  // namespace

TFlashExternalMovie::TFlashExternalMovie(TFlashMovie* owner, const std::filesystem::path& fileName)
    : TFlashIDObject(owner), reader_(fileName) {
  RequireSwf(reader_, "\"" + fileName.string() + "\"");
  // The file's pictures and sounds are written from the loaded bytes, never copied into its tags.
  reader_.DataViews = true;
}

TFlashExternalMovie::TFlashExternalMovie(TFlashMovie* owner, std::span<const std::uint8_t> file)
    : TFlashIDObject(owner) {
  reader_.LoadFromStream(file);
  RequireSwf(reader_, "the embedded movie");
  reader_.DataViews = true;
}

TFlashExternalMovie::TFlashExternalMovie(TFlashMovie* owner, ByteBuffer&& file) : TFlashIDObject(owner) {
  reader_.LoadFromBytes(std::move(file));
  RequireSwf(reader_, "the embedded movie");
  reader_.DataViews = true;
}

TFlashExternalMovie::~TFlashExternalMovie() = default;

void TFlashExternalMovie::SetSprite(std::unique_ptr<TFlashSprite> sprite) { sprite_ = std::move(sprite); }

std::uint16_t TFlashExternalMovie::CountDefinitions() const {
  std::uint16_t count = 0;
  for (const TSWFTagInfo& entry : reader_.TagList) {
    std::uint16_t code = entry.TagCode;
    if (const auto* error = dynamic_cast<const TSWFErrorTag*>(entry.TagObject.get())) code = error->SourceTagCode;
    if (IsDefiningTagCode(code)) {
      ++count;
    } else if (const auto* import = dynamic_cast<const TSWFImportAssets*>(entry.TagObject.get())) {
      count = static_cast<std::uint16_t>(count + import->Assets.size());
    }
  }
  return count;
}

int TFlashExternalMovie::GetMinVersion() const {
  int version = 1;
  for (const TSWFTagInfo& entry : reader_.TagList) {
    if (entry.TagObject) version = std::max(version, entry.TagObject->GetMinVersion());
  }
  return version;
}

void TFlashExternalMovie::Assign(const TBasedSWFObject& /*source*/) {
  throw std::logic_error("an embedded movie is not copied");
}

void TFlashExternalMovie::WriteToStream(TBitsEngine& engine) {
  if (reader_.TagList.empty()) return;
  if (Mode == emAsSprite) {
    if (!sprite_) {
      sprite_ = std::make_unique<TFlashSprite>(Owner());
      sprite_->SetCharacterId(GetCharacterId());
    }
    sprite_->GetObjectList().clear();
    sprite_->SetFrameCount(0);
    sprite_->InsertIndex = 0;
  }
  ByteBuffer& out = engine.Output();
  const ByteBuffer& body = reader_.Body;
  for (TSWFTagInfo& entry : reader_.TagList) {
    if (!entry.TagObject) {
      // An End tag copied raw would end the movie mid-body.
      if (entry.TagCode == kTagEnd) continue;
      // The header is written anew from the entry: the same bytes for a whole tag, and the length
      // actually there for a last tag the file cut short (its announced length would swallow the
      // movie's next tags).
      engine.FlushBits(true);
      const std::uint64_t headerSize = entry.LongHeader ? 6 : 2;
      const std::uint64_t start = std::min<std::uint64_t>(entry.Position + headerSize, body.Size());
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(entry.BodyLength, body.Size() - start));
      WriteTagHeader(out, entry.TagCode, static_cast<std::uint32_t>(size), entry.LongHeader);
      out.Write(body.Data() + start, size);
      continue;
    }
    TSWFObject& tag = *entry.TagObject;
    const std::uint16_t code = tag.TagCode;
    if (IsMovieWideTag(code)) continue;
    // A broken End tag is kept as an error tag of code 0: it too would end the movie mid-body.
    if (const auto* error = dynamic_cast<const TSWFErrorTag*>(&tag); error && error->SourceTagCode == kTagEnd) continue;
    if (code == kTagShowFrame && (Mode == emDefinitionsOnly || Mode == emNoFrames)) continue;
    if (IsPlacementTag(code) && Mode == emDefinitionsOnly) continue;
    if (Mode == emAsSprite && code == kTagShowFrame) {
      sprite_->ShowFrame(1);
    } else if (Mode == emAsSprite && IsTimelineTag(code)) {
      sprite_->GetObjectList().push_back(tag.Clone());
    } else {
      tag.WriteToStream(engine);
    }
  }
  if (Mode == emAsSprite) sprite_->WriteToStream(engine);
}

}  // namespace swf
