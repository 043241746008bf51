#pragma once
// TBMPReader: a device-independent bitmap in memory with direct access to its rows, read from a
// BMP file (or handed in as an information block with pixels), whose colours it can count and
// whose palette it can pack.
//
// Rows are kept bottom row first, whatever order the file stores them in: row 0 is the picture's
// bottom row. RLE-compressed files are decoded into plain rows of the same bit count.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "swf/media_input.h"

namespace swf {

// BMP compression codes.
inline constexpr std::uint32_t kBmpRgb = 0;
inline constexpr std::uint32_t kBmpRle8 = 1;
inline constexpr std::uint32_t kBmpRle4 = 2;
inline constexpr std::uint32_t kBmpBitFields = 3;

// One colour entry, in the file's byte order.
struct RgbQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
};

// The 40-byte information header.
struct BitmapInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative in a file whose rows run top row first
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};

// The information block: header and 256 colour entries. With bit fields the first three
// entries hold the red, green and blue masks (little-endian 32-bit values).
struct BitmapInfo {
  BitmapInfoHeader header;
  std::array<RgbQuad, 256> colors{};
};

// A bitmap handed over by its information block and pixel bytes, in place of a bitmap handle:
// RLE data when the header says so, else rows padded to 32 bits. The caller owns the bytes.
struct DibBitmap {
  BitmapInfo info;
  std::span<const std::uint8_t> pixels;
};

class TBMPReader {
 public:
  // Limits on what the reader allocates: each side, and the pixel memory as a whole (4096 x
  // 4096 pixels of 32 bits; the pictures the library embeds from BMP files are far smaller).
  static constexpr std::int32_t kMaxDimension = 16384;
  static constexpr std::uint64_t kMaxImageBytes = std::uint64_t{64} << 20;

  // A new reader: header size 40, planes 1, everything else 0, no bitmap.
  TBMPReader() = default;
  // Copies own their pixels, also when the source uses memory given by its caller.
  TBMPReader(const TBMPReader& other);
  TBMPReader& operator=(const TBMPReader& other);
  TBMPReader(TBMPReader&& other) noexcept;
  TBMPReader& operator=(TBMPReader&& other) noexcept;
  ~TBMPReader() = default;

  // Reads a BMP file. Throws std::system_error when it cannot be opened or read and MediaError
  // when its contents are not a usable BMP; the reader is then cleared. Plain pixel data cut
  // short is read as far as it goes (the rest stays 0), when at least half of it is there.
  void LoadFromFile(const std::filesystem::path& fileName);
  void LoadFromStream(const MediaInput& stream);
  // Copies a bitmap given by its information block and pixels (RLE pixels are decoded).
  void LoadFromBitmap(const DibBitmap& bitmap);
  // SetFormat with no pixel memory and no bit counts.
  void SetSize(std::int32_t width, std::int32_t height, std::uint16_t bitCount);
  // Sets the bitmap's format and makes zeroed pixel memory for it, or uses pixelMemory when it
  // is not empty (not owned; it must hold the whole image and outlive its use). Bit count 0
  // means the display's depth, 32 bits here. Non-zero blue, green and red bit counts mean bit
  // fields (16 and 32 bits only). Keeps the pixels when nothing changed. Throws MediaError for
  // a bit count other than 0, 1, 4, 8, 16, 24 or 32, a side outside 1 to kMaxDimension, an image
  // over kMaxImageBytes, or pixel memory too small.
  void SetFormat(std::span<std::uint8_t> pixelMemory, std::int32_t width, int blueBits, int greenBits, int redBits,
                 std::uint16_t bitCount, std::int32_t height);
  // Takes the format and colours of an information block and makes the bitmap for it (RLE
  // formats hold decoded pixels). Throws MediaError for headers it cannot use.
  void LoadFromInfo(const BitmapInfo& info);
  // The number of colours the pixels use (see the .cpp). For 1, 4 and 8 bits it packs the
  // palette so that the used entries come first, renumbering the pixels.
  int ColorCount();
  // Releases the bitmap: the reader is as new.
  void Clear() noexcept;

  bool HasBitmap() const noexcept { return !pixels_.empty(); }
  const BitmapInfo& Info() const noexcept { return info_; }
  const std::array<RgbQuad, 256>& Colors() const noexcept { return info_.colors; }
  std::int32_t Width() const noexcept { return info_.header.width; }
  std::int32_t Height() const noexcept { return rowCount_; }
  std::uint16_t BitCount() const noexcept { return info_.header.bitCount; }
  std::uint32_t BytesPerRow() const noexcept { return bytesPerRow_; }
  std::uint32_t PaddingBytes() const noexcept { return paddingBytes_; }
  // Row 0 is the bottom row; each row is BytesPerRow() bytes, padding included.
  std::span<std::uint8_t> Row(std::int32_t index) noexcept;
  std::span<const std::uint8_t> Row(std::int32_t index) const noexcept;
  std::span<std::uint8_t> Pixels() noexcept { return pixels_; }
  std::span<const std::uint8_t> Pixels() const noexcept { return pixels_; }
  // 16 and 32 bits: bits of each colour, and 8 minus that (0 for 8 or more).
  int BlueBits() const noexcept { return blueBits_; }
  int GreenBits() const noexcept { return greenBits_; }
  int RedBits() const noexcept { return redBits_; }
  int BlueShift() const noexcept { return ShiftOf(blueBits_); }
  int GreenShift() const noexcept { return ShiftOf(greenBits_); }
  int RedShift() const noexcept { return ShiftOf(redBits_); }

 private:
  static int ShiftOf(int bits) noexcept { return bits >= 8 ? 0 : 8 - bits; }
  void ReadPixels(const MediaInput& input, std::uint64_t offset, std::uint32_t compression, bool topDown);
  void DecodeRle(const MediaInput& input, std::uint64_t offset, bool rle4);
  void FlipRows() noexcept;
  void CopyFrom(const TBMPReader& other);
  void CopyFormatFrom(const TBMPReader& other) noexcept;
  int CountOneBit();
  int CountAndPackIndexed();

  BitmapInfo info_;
  std::vector<std::uint8_t> ownedPixels_;
  std::span<std::uint8_t> pixels_;  // ownedPixels_ or the caller's memory
  std::int32_t rowCount_ = 0;
  std::uint32_t bytesPerRow_ = 0;
  std::uint32_t paddingBytes_ = 0;
  int blueBits_ = 0;
  int greenBits_ = 0;
  int redBits_ = 0;
};

}  // namespace swf
