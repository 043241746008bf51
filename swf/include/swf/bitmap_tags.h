#pragma once
// Bitmap tags: DefineBits, JPEGTables, DefineBitsJPEG2, DefineBitsJPEG3, DefineBitsLossless and
// DefineBitsLossless2. Their picture data is stored and written unchanged (see data_object.h). The
// JPEG tags hold their data without the JPEG start (FF D8) and end (FF D9) markers and write it
// between markers of their own; data that is a whole JPEG stream already (it starts with FF D8 and
// ends with FF D9, as the image builder's data events write it) is written as it stands, since a
// second start marker makes players refuse the picture. A tag read from a file that carries the
// markers twice therefore keeps the inner stream as its data and is written with them once.

#include <cstdint>
#include <span>
#include <vector>

#include "swf/data_object.h"

namespace swf {

// A bitmap tag: data and the character id it defines.
class TSWFImageTag : public TSWFDataObject {
 public:
  std::uint16_t CharacterId = 0;

  void Assign(const TBasedSWFObject& source) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.Defines(CharacterId); }

 protected:
  explicit TSWFImageTag(std::uint16_t tagCode) noexcept : TSWFDataObject(tagCode) {}
};

// DefineBits: JPEG data that uses the movie's JPEGTables.
class TSWFDefineBits : public TSWFImageTag {
 public:
  TSWFDefineBits() noexcept : TSWFImageTag(kTagDefineBits) {}

  // CharacterId, then the JPEG part: UI16 words up to the start marker (anything before it, such
  // as an extra end-and-start pair, is dropped), the data, and two end bytes. A body without a
  // start marker, or without two bytes after it, throws SwfError.
  void ReadFromStream(TBitsEngine& engine) override;
  // CharacterId, FF D8, the data, FF D9 (the data alone when it is a whole JPEG stream).
  void WriteTagBody(TBitsEngine& engine) override;

 protected:
  explicit TSWFDefineBits(std::uint16_t tagCode) noexcept : TSWFImageTag(tagCode) {}
};

// JPEGTables: the encoding tables DefineBits tags share, between FF D8 and FF D9.
class TSWFJPEGTables final : public TSWFDataObject {
 public:
  TSWFJPEGTables() noexcept : TSWFDataObject(kTagJPEGTables) {}
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

// DefineBitsJPEG2: a JPEG with its own tables.
class TSWFDefineBitsJPEG2 : public TSWFDefineBits {
 public:
  TSWFDefineBitsJPEG2() noexcept : TSWFDefineBits(kTagDefineBitsJPEG2) {}
  int GetMinVersion() const override { return 2; }

 protected:
  explicit TSWFDefineBitsJPEG2(std::uint16_t tagCode) noexcept : TSWFDefineBits(tagCode) {}
};

// DefineBitsJPEG3: a JPEG with a zlib-compressed alpha plane after it.
class TSWFDefineBitsJPEG3 final : public TSWFDefineBitsJPEG2 {
 public:
  TSWFDefineBitsJPEG3() noexcept : TSWFDefineBitsJPEG2(kTagDefineBitsJPEG3) {}

  std::span<const std::uint8_t> AlphaData() const noexcept { return alpha_.Bytes(); }
  std::size_t AlphaDataSize() const noexcept { return alpha_.Size(); }
  // The tag takes the bytes.
  void SetAlphaData(std::vector<std::uint8_t> data) noexcept { alpha_.SetOwned(std::move(data)); }
  // The tag writes the caller's bytes, which must stay alive until it is written or dropped.
  void SetAlphaDataView(std::span<const std::uint8_t> data) noexcept { alpha_.SetView(data); }
  // When set, the writer calls it to put the alpha data into the stream instead of the bytes.
  TSWFDataWriteEvent OnAlphaDataWrite;

  int GetMinVersion() const override { return 3; }
  // The data as the other data tags do, and the alpha data the same way.
  void Assign(const TBasedSWFObject& source) override;
  // CharacterId, AlphaDataOffset, the JPEG part (its first and last two bytes dropped), the alpha
  // data. An offset that leaves no room for the two markers or runs past the body throws SwfError.
  void ReadFromStream(TBitsEngine& engine) override;
  // CharacterId, AlphaDataOffset (the size of the JPEG part written as DefineBits writes it), that
  // part, the alpha data.
  void WriteTagBody(TBitsEngine& engine) override;

 private:
  TSWFDataBlock alpha_;
};

// Bitmap formats of the lossless tags.
inline constexpr std::uint8_t kBitmapColorMapped = 3;
inline constexpr std::uint8_t kBitmap15Bit = 4;
inline constexpr std::uint8_t kBitmap32Bit = 5;

// DefineBitsLossless: a zlib-compressed bitmap (colour table and pixels), stored as it stands.
class TSWFDefineBitsLossless : public TSWFImageTag {
 public:
  TSWFDefineBitsLossless() noexcept : TSWFImageTag(kTagDefineBitsLossless) {}

  // 3 colour-mapped, 4 15-bit, 5 32-bit.
  std::uint8_t BitmapFormat = kBitmap32Bit;
  std::uint16_t BitmapWidth = 0;
  std::uint16_t BitmapHeight = 0;
  // Colours in the table minus one; written for the colour-mapped format only.
  std::uint8_t BitmapColorTableSize = 0;

  int GetMinVersion() const override { return 2; }
  void Assign(const TBasedSWFObject& source) override;
  // The fields, then the rest of the body as data.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;

 protected:
  explicit TSWFDefineBitsLossless(std::uint16_t tagCode) noexcept : TSWFImageTag(tagCode) {}
};

// DefineBitsLossless2: the same with alpha in the colours.
class TSWFDefineBitsLossless2 final : public TSWFDefineBitsLossless {
 public:
  TSWFDefineBitsLossless2() noexcept : TSWFDefineBitsLossless(kTagDefineBitsLossless2) {}
  int GetMinVersion() const override { return 3; }
};

}  // namespace swf
