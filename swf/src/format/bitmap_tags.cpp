#include "swf/bitmap_tags.h"

#include <cstring>
#include <span>
#include <string>

#include "swf/swf_error.h"

namespace swf {

namespace {

// The JPEG start-of-image and end-of-image markers as the tags write them.
constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
// The two marker bytes the JPEG tags add around their data.
constexpr std::size_t kMarkersSize = 4;

void WriteMarker(TBitsEngine& engine, std::uint8_t marker) {
  engine.WriteByte(kMarker);
  engine.WriteByte(marker);
}

bool IsWholeJpegStream(std::span<const std::uint8_t> data) {
  return data.size() >= kMarkersSize && data[0] == kMarker && data[1] == kStartOfImage &&
         data[data.size() - 2] == kMarker && data[data.size() - 1] == kEndOfImage;
}

// The JPEG part of DefineBits, DefineBitsJPEG2, DefineBitsJPEG3 and JPEGTables: the tag's data
// between its own start and end markers, unless the data is a whole JPEG stream with markers of
// its own (a second start marker makes players refuse the picture).
void WriteMarkedData(TSWFDataObject& tag, TBitsEngine& engine) {
  if (!tag.OnDataWrite) {
    const bool whole = IsWholeJpegStream(tag.Data());
    if (!whole) WriteMarker(engine, kStartOfImage);
    tag.WriteData(engine);
    if (!whole) WriteMarker(engine, kEndOfImage);
    return;
  }
  // What the event writes is known only afterwards: a start marker it lacks is put in front.
  ByteBuffer& out = engine.Output();
  const std::size_t start = out.Position();
  tag.WriteData(engine);
  engine.FlushBits(true);
  const std::size_t size = out.Position() - start;
  if (IsWholeJpegStream({out.Data() + start, size})) return;
  out.WriteZeros(2);
  std::uint8_t* data = out.Data() + start;
  std::memmove(data + 2, data, size);
  data[0] = kMarker;
  data[1] = kStartOfImage;
  WriteMarker(engine, kEndOfImage);
}

// Reads the JPEG part to the body's end: words up to the start marker, the data, the end bytes.
void ReadMarkedData(TSWFDataObject& tag, TBitsEngine& engine) {
  ByteCursor& in = engine.Input();
  for (;;) {
    const auto word = in.Bytes(2);
    if (word[0] == kMarker && word[1] == kStartOfImage) break;
  }
  if (in.Remaining() < 2) throw SwfError("JPEG data without its two end bytes");
  tag.ReadData(engine, in.Remaining() - 2);
  in.Skip(2);
}

}  // namespace

void TSWFImageTag::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFDefineBits::ReadFromStream(TBitsEngine& engine) {
  CharacterId = engine.ReadWord();
  ReadMarkedData(*this, engine);
}

void TSWFDefineBits::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterId);
  WriteMarkedData(*this, engine);
}

void TSWFJPEGTables::ReadFromStream(TBitsEngine& engine) { ReadMarkedData(*this, engine); }

void TSWFJPEGTables::WriteTagBody(TBitsEngine& engine) { WriteMarkedData(*this, engine); }

void TSWFDefineBitsJPEG3::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs(*this, source);
  TSWFDefineBitsJPEG2::Assign(source);
  CopyData(s.alpha_, s.OnAlphaDataWrite, alpha_, OnAlphaDataWrite);
}

void TSWFDefineBitsJPEG3::ReadFromStream(TBitsEngine& engine) {
  CharacterId = engine.ReadWord();
  const std::uint32_t alphaDataOffset = engine.ReadDWord();
  ByteCursor& in = engine.Input();
  if (alphaDataOffset < kMarkersSize || alphaDataOffset > in.Remaining()) {
    throw SwfError("alpha data offset " + std::to_string(alphaDataOffset) + " outside a JPEG part of at most " +
                   std::to_string(in.Remaining()) + " bytes");
  }
  in.Skip(2);
  ReadData(engine, alphaDataOffset - kMarkersSize);
  in.Skip(2);
  ReadBlock(engine, in.Remaining(), alpha_);
}

void TSWFDefineBitsJPEG3::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterId);
  ByteBuffer& out = engine.Output();
  const std::size_t offsetPosition = out.Position();
  engine.WriteDWord(0);
  const std::size_t jpegStart = out.Position();
  WriteMarkedData(*this, engine);
  const std::size_t jpegSize = out.Position() - jpegStart;
  if (jpegSize > UINT32_MAX) throw SwfError("JPEG part of " + std::to_string(jpegSize) + " bytes");
  platform::StoreU32LE(out.Data() + offsetPosition, static_cast<std::uint32_t>(jpegSize));
  WriteBlock(engine, alpha_, OnAlphaDataWrite);
}

void TSWFDefineBitsLossless::Assign(const TBasedSWFObject& source) { *this = SourceAs(*this, source); }

void TSWFDefineBitsLossless::ReadFromStream(TBitsEngine& engine) {
  CharacterId = engine.ReadWord();
  BitmapFormat = engine.ReadByte();
  BitmapWidth = engine.ReadWord();
  BitmapHeight = engine.ReadWord();
  if (BitmapFormat == kBitmapColorMapped) BitmapColorTableSize = engine.ReadByte();
  ReadData(engine, engine.Input().Remaining());
}

void TSWFDefineBitsLossless::WriteTagBody(TBitsEngine& engine) {
  engine.WriteWord(CharacterId);
  engine.WriteByte(BitmapFormat);
  engine.WriteWord(BitmapWidth);
  engine.WriteWord(BitmapHeight);
  if (BitmapFormat == kBitmapColorMapped) engine.WriteByte(BitmapColorTableSize);
  WriteData(engine);
}

}  // namespace swf
