/*
 * Turns BMP files and in-memory bitmaps into one layout: uncompressed rows, bottom row first, each
 * padded to four bytes. A load parses the header, LoadFromInfo checks it and has SetFormat prepare
 * masks and pixel memory, and only then can ReadPixels fill that memory. pixels_ is a view of
 * either ownedPixels_ or memory supplied by the caller; moves and SetFormat tell the two apart by
 * comparing data pointers. ColorCount works on the finished rows and may renumber the pixels and
 * the palette of indexed bitmaps.
 */
#include "swf/bmp_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "byte_cursor.h"
#include "swf/media_error.h"

namespace swf {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Later headers (V2, V3, V4, V5) start with the 40-byte header and are read as one; their red,
// green and blue masks sit where a 40-byte header's masks follow it.
constexpr std::uint32_t kExtendedHeaderSizes[] = {52, 56, 108, 124};
// Room for the longest header and a full palette of four-byte entries, 14 + 124 + 1024 = 1162
// bytes, so one read covers all that is parsed.
constexpr std::size_t kMaxHeaderBytes = kFileHeaderSize + 124 + 256 * 4;
constexpr std::uint64_t kMaskOffset = kFileHeaderSize + kInfoHeaderSize;

bool ValidBitCount(std::uint32_t bits) noexcept {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool HasMasks(std::uint32_t bits) noexcept { return bits == 16 || bits == 32; }

std::uint32_t LowBits(int count) noexcept {
  // Shifting a 32-bit value by 32 is undefined, so full width is a case of its own. A count of 5
  // gives 31.
  return count >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << count) - 1;
}

std::uint32_t ShiftedMask(int count, int shift) noexcept {
  // The shift is done in 64 bits and then cut, so bits pushed past bit 31 are dropped. Count 5 and
  // shift 10 give 0x7C00.
  return shift >= 32 ? 0 : static_cast<std::uint32_t>(std::uint64_t{LowBits(count)} << shift);
}

// Splits a mask so that it fits a palette slot, lowest byte in blue: 0x7C00 becomes blue 0, green
// 0x7C, red 0. ValueOf puts it together again.
RgbQuad QuadOf(std::uint32_t value) noexcept {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 24)};
}

std::uint32_t ValueOf(const RgbQuad& quad) noexcept {
  return std::uint32_t{quad.blue} | std::uint32_t{quad.green} << 8 | std::uint32_t{quad.red} << 16 |
         std::uint32_t{quad.reserved} << 24;
}

// Highest set bit minus lowest set bit plus one; 0 for an empty mask.
int MaskBits(std::uint32_t mask) noexcept {
  // The loops below stop only at a set bit, so an empty mask must not reach them.
  if (mask == 0) return 0;
  // For 0x07E0 low ends at 5 and high at 10, which gives 6 bits.
  int low = 0;
  while (!(mask >> low & 1)) ++low;
  int high = 31;
  while (!(mask >> high & 1)) --high;
  return high - low + 1;
}

// Bytes of a row that hold pixels, without the padding. Five pixels of 4 bits need (5 + 1) / 2 = 3
// bytes; SetFormat subtracts this from the padded row length.
std::uint64_t PixelBytes(std::int64_t width, int bitCount) noexcept {
  switch (bitCount) {
    case 1: return static_cast<std::uint64_t>(width + 7) / 8;
    case 4: return static_cast<std::uint64_t>(width + 1) / 2;
    default: return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount / 8);
  }
}

int Nibble(std::span<const std::uint8_t> row, std::int32_t column) noexcept {
  // Two pixels share a byte and the left one is the high nibble: column 3 is the low nibble of
  // byte 1.
  const std::uint8_t byte = row[static_cast<std::size_t>(column / 2)];
  return column % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

void SetNibble(std::span<std::uint8_t> row, std::int64_t column, int value) noexcept {
  std::uint8_t& byte = row[static_cast<std::size_t>(column / 2)];
  // Only the addressed half changes; the neighbouring pixel in the same byte is kept.
  byte = column % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | value << 4)
                         : static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F));
}

// The header of a BMP file, turned into an information block, with where its pixels start.
struct BmpFileHeader {
  BitmapInfo info;
  std::uint32_t pixelOffset = 0;
};

// The bytes of uncompressed pixel data a header declares; 0 when its size is out of range (the
// format checks refuse it then).
std::uint64_t DeclaredImageBytes(const BitmapInfoHeader& header) noexcept {
  // Widened before abs, because the magnitude of the smallest 32-bit height does not fit in 32
  // bits.
  const std::int64_t rows = std::abs(std::int64_t{header.height});
  if (header.width < 1 || header.width > TBMPReader::kMaxDimension || rows > TBMPReader::kMaxDimension ||
      !ValidBitCount(header.bitCount)) {
    return 0;
  }
  // Rows are rounded up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
  // = 8 words, 32 bytes.
  return (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4 * static_cast<std::uint64_t>(rows);
}

BmpFileHeader ReadBmpHeader(const MediaInput& input) {
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(input.Size(), kMaxHeaderBytes)));
  // Cut to the bytes really read, so that the cursor's end is the true end of the data.
  head.resize(input.ReadAt(0, head));
  media::ByteCursor cursor(head, {0, "BMP header"});
  // Tested before the cursor moves, so a tiny or foreign file is reported as not a BMP instead of
  // as a truncated header.
  if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') throw MediaError("not a BMP file", 0);
  cursor.Skip(2 + 4 + 4);  // signature, file size (not trusted), reserved
  BmpFileHeader file;
  file.pixelOffset = cursor.U32LE();
  const std::uint32_t headerSize = cursor.U32LE();
  BitmapInfoHeader& header = file.info.header;
  std::size_t entrySize = 4;
  // The 12-byte header has unsigned 16-bit sizes, no compression field and palette entries of
  // three bytes instead of four.
  if (headerSize == kCoreHeaderSize) {
    header.width = cursor.U16LE();
    header.height = cursor.U16LE();
    header.planes = cursor.U16LE();
    header.bitCount = cursor.U16LE();
    entrySize = 3;
  } else if (headerSize == kInfoHeaderSize ||
             std::find(std::begin(kExtendedHeaderSizes), std::end(kExtendedHeaderSizes), headerSize) !=
                 std::end(kExtendedHeaderSizes)) {
    header.width = cursor.I32LE();
    // The height is signed: a negative one means the top row is stored first, which the callers of
    // ReadPixels pass on as topDown.
    header.height = cursor.I32LE();
    header.planes = cursor.U16LE();
    header.bitCount = cursor.U16LE();
    header.compression = cursor.U32LE();
    header.sizeImage = cursor.U32LE();
    header.xPelsPerMeter = cursor.I32LE();
    header.yPelsPerMeter = cursor.I32LE();
    header.clrUsed = cursor.U32LE();
    header.clrImportant = cursor.U32LE();
  } else {
    throw MediaError("BMP information header of " + std::to_string(headerSize) + " bytes not supported",
                     kFileHeaderSize);
  }

  const std::uint64_t paletteStart = kFileHeaderSize + std::uint64_t{headerSize};
  if (file.pixelOffset < paletteStart) throw MediaError("BMP pixel data offset inside the header", 10);
  // An offset that passes is below the input size, so LoadFromStream can subtract it from that
  // size without wrapping.
  if (file.pixelOffset >= input.Size()) throw MediaError("BMP file holds no pixel data", file.pixelOffset);

  if (header.compression == kBmpBitFields && HasMasks(header.bitCount)) {
    // The start is limited to the bytes at hand, since subspan must not begin past the end. A file
    // that is too short then fails in the cursor with a clear error.
    const std::span<const std::uint8_t> maskBytes = std::span(head).subspan(std::min<std::size_t>(kMaskOffset, head.size()));
    media::ByteCursor masks(maskBytes, {kMaskOffset, "BMP colour masks"});
    // The masks take the first three colour slots in the order red, green, blue, which is where
    // LoadFromInfo looks for them.
    for (int i = 0; i < 3; ++i) file.info.colors[static_cast<std::size_t>(i)] = QuadOf(masks.U32LE());
  } else if (header.bitCount <= 8) {
    // The colour table lies between the header and the pixels; entries beyond it stay black.
    const std::uint64_t tableEnd = std::min<std::uint64_t>(file.pixelOffset, head.size());
    // The number of entries comes from the gap before the pixels, not from clrUsed. With a 40-byte
    // header and pixels at 118 it is (118 - 54) / 4 = 16. The limit of 256 also holds when the gap
    // is larger.
    const std::size_t entries = static_cast<std::size_t>(
        std::min<std::uint64_t>(256, tableEnd > paletteStart ? (tableEnd - paletteStart) / entrySize : 0));
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* entry = head.data() + paletteStart + i * entrySize;
      // The first three bytes are the same in both entry sizes. A fourth byte is ignored, and
      // LoadFromInfo sets reserved itself.
      file.info.colors[i] = {entry[0], entry[1], entry[2], 0};
    }
  }
  return file;
}

}  // namespace

TBMPReader::TBMPReader(const TBMPReader& other) { CopyFrom(other); }

TBMPReader& TBMPReader::operator=(const TBMPReader& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

TBMPReader::TBMPReader(TBMPReader&& other) noexcept { *this = std::move(other); }

TBMPReader& TBMPReader::operator=(TBMPReader&& other) noexcept {
  if (this == &other) return *this;
  // Has to be worked out before the vector is moved, because the move changes what
  // other.ownedPixels_.data() returns.
  const bool owned = other.pixels_.data() == other.ownedPixels_.data();
  CopyFormatFrom(other);
  ownedPixels_ = std::move(other.ownedPixels_);
  // Owned pixels are viewed through this object's vector from now on; borrowed memory is simply
  // viewed further and is not copied.
  pixels_ = owned ? std::span<std::uint8_t>(ownedPixels_) : other.pixels_;
  // Leaves the source empty, so it keeps no view of pixels that now belong to this object.
  other.Clear();
  return *this;
}

// A copy owns its pixels even when the source only borrows them. The pixels are copied first
// because that step can throw; the steps after it cannot, so a failed copy leaves this object
// unchanged.
void TBMPReader::CopyFrom(const TBMPReader& other) {
  std::vector<std::uint8_t> pixels(other.pixels_.begin(), other.pixels_.end());
  CopyFormatFrom(other);
  ownedPixels_ = std::move(pixels);
  pixels_ = ownedPixels_;
}

void TBMPReader::CopyFormatFrom(const TBMPReader& other) noexcept {
  info_ = other.info_;
  rowCount_ = other.rowCount_;
  bytesPerRow_ = other.bytesPerRow_;
  paddingBytes_ = other.paddingBytes_;
  blueBits_ = other.blueBits_;
  greenBits_ = other.greenBits_;
  redBits_ = other.redBits_;
}

// Back to a bitmap without rows, for which Row gives empty spans. Borrowed memory is only let go,
// not freed.
void TBMPReader::Clear() noexcept {
  info_ = BitmapInfo{};
  ownedPixels_ = {};
  pixels_ = {};
  rowCount_ = 0;
  bytesPerRow_ = 0;
  paddingBytes_ = 0;
  blueBits_ = greenBits_ = redBits_ = 0;
}

// Row 0 is the bottom row. The span includes the padding bytes, and an index out of range gives an
// empty span instead of an error.
std::span<std::uint8_t> TBMPReader::Row(std::int32_t index) noexcept {
  if (index < 0 || index >= rowCount_) return {};
  return pixels_.subspan(static_cast<std::size_t>(index) * bytesPerRow_, bytesPerRow_);
}

std::span<const std::uint8_t> TBMPReader::Row(std::int32_t index) const noexcept {
  // The other overload changes nothing in the object, so the cast only shares its range check; the
  // caller still gets read-only bytes.
  return const_cast<TBMPReader*>(this)->Row(index);
}

void TBMPReader::SetSize(std::int32_t width, std::int32_t height, std::uint16_t bitCount) {
  // No pixel memory means the bitmap allocates its own, and zero colour bits ask for the default
  // masks.
  SetFormat({}, width, 0, 0, 0, bitCount, height);
}

// Sets up the bitmap's format and memory. With an empty pixelMemory the object allocates;
// otherwise it only views the given memory, which must outlive that use. The argument checks all
// come before the first change to a member, so refused arguments leave the bitmap as it was.
void TBMPReader::SetFormat(std::span<std::uint8_t> pixelMemory, std::int32_t width, int blueBits, int greenBits,
                           int redBits, std::uint16_t bitCount, std::int32_t height) {
  if (bitCount == 0) {  // the display's depth: 32-bit true colour
    bitCount = 32;
    blueBits = greenBits = redBits = 8;
  }
  if (!ValidBitCount(bitCount)) {
    throw MediaError("bitmap with " + std::to_string(bitCount) + " bits per pixel not supported");
  }
  // Only the number of rows counts here; the sign of the height is dropped and the stored height
  // is positive.
  const std::int64_t rows = std::abs(std::int64_t{height});
  if (width < 1 || width > kMaxDimension || rows < 1 || rows > kMaxDimension) {
    throw MediaError("bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
  }
  if (blueBits < 0 || greenBits < 0 || redBits < 0) throw MediaError("negative colour bit count");
  // Depths without masks ignore the colour bits. Zeroing them also lets the comparison with the
  // present format succeed.
  if (!HasMasks(bitCount)) blueBits = greenBits = redBits = 0;
  // Decided before the defaults are filled in: three zero counts stay plain RGB, with 5 bits per
  // colour at depth 16 and 8 at depth 32.
  const std::uint32_t compression = blueBits || greenBits || redBits ? kBmpBitFields : kBmpRgb;
  if (HasMasks(bitCount) && compression == kBmpRgb) blueBits = greenBits = redBits = bitCount == 16 ? 5 : 8;

  // Three pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12 bytes: 9 of pixels and 3
  // of padding.
  const std::uint64_t bytesPerRow = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  const std::uint64_t imageSize = bytesPerRow * static_cast<std::uint64_t>(rows);
  // The size is computed in 64 bits and limited here, before it is narrowed for the header or used
  // for an allocation.
  if (imageSize > kMaxImageBytes) throw MediaError("bitmap of " + std::to_string(imageSize) + " bytes is too large");
  if (!pixelMemory.empty() && pixelMemory.size() < imageSize) throw MediaError("pixel memory smaller than the bitmap");

  if (HasMasks(bitCount)) {
    // The masks are packed with blue lowest, then green, then red. Counts of 5, 6 and 5 give red
    // 0xF800, green 0x07E0 and blue 0x001F.
    info_.colors[0] = QuadOf(ShiftedMask(redBits, blueBits + greenBits));
    info_.colors[1] = QuadOf(ShiftedMask(greenBits, blueBits));
    info_.colors[2] = QuadOf(ShiftedMask(blueBits, 0));
  }
  const bool ownsBitmap = HasBitmap() && pixels_.data() == ownedPixels_.data();
  // An owned bitmap of the same format keeps its memory and its old pixels, so callers cannot
  // count on zeroed rows. A borrowed one never takes this way out: it gets memory of its own
  // below.
  if (pixelMemory.empty() && ownsBitmap && width == info_.header.width && rows == rowCount_ &&
      bitCount == info_.header.bitCount && blueBits == blueBits_ && greenBits == greenBits_ && redBits == redBits_) {
    return;
  }

  BitmapInfoHeader& header = info_.header;
  header.size = kInfoHeaderSize;
  header.width = width;
  header.height = static_cast<std::int32_t>(rows);
  header.planes = 1;
  header.bitCount = bitCount;
  header.compression = compression;
  header.sizeImage = static_cast<std::uint32_t>(imageSize);
  blueBits_ = blueBits;
  greenBits_ = greenBits;
  redBits_ = redBits;
  rowCount_ = static_cast<std::int32_t>(rows);
  bytesPerRow_ = static_cast<std::uint32_t>(bytesPerRow);
  paddingBytes_ = static_cast<std::uint32_t>(bytesPerRow - PixelBytes(width, bitCount));
  if (!pixelMemory.empty()) {
    ownedPixels_ = {};
    // Larger memory is accepted, but only the part the bitmap needs is viewed.
    pixels_ = pixelMemory.first(static_cast<std::size_t>(imageSize));
  } else {
    // A new vector is zero-filled, so a fresh bitmap starts with all its pixels 0.
    ownedPixels_ = std::vector<std::uint8_t>(static_cast<std::size_t>(imageSize));
    pixels_ = ownedPixels_;
  }
}

// Checks that depth, compression and size go together and prepares format and palette. It reads no
// pixels; the caller must run ReadPixels afterwards.
void TBMPReader::LoadFromInfo(const BitmapInfo& info) {
  const BitmapInfoHeader& header = info.header;
  if (!ValidBitCount(header.bitCount)) {
    throw MediaError("BMP with " + std::to_string(header.bitCount) + " bits per pixel not supported");
  }
  const std::uint32_t compression = header.compression;
  // Each run-length scheme belongs to one depth, and bit fields make sense only where pixels have
  // masks.
  const bool fits = compression == kBmpRgb || (compression == kBmpRle8 && header.bitCount == 8) ||
                    (compression == kBmpRle4 && header.bitCount == 4) ||
                    (compression == kBmpBitFields && HasMasks(header.bitCount));
  if (!fits) {
    throw MediaError("BMP compression " + std::to_string(compression) + " with " + std::to_string(header.bitCount) +
                     " bits per pixel not supported");
  }
  int blueBits = 0, greenBits = 0, redBits = 0;
  if (compression == kBmpBitFields) {
    // SetFormat takes bit counts, not masks: 0xF800, 0x07E0 and 0x001F become 5, 6 and 5.
    redBits = MaskBits(ValueOf(info.colors[0]));
    greenBits = MaskBits(ValueOf(info.colors[1]));
    blueBits = MaskBits(ValueOf(info.colors[2]));
  }
  const std::int64_t rows = std::abs(std::int64_t{header.height});
  if (header.width < 1 || header.width > kMaxDimension || rows < 1 || rows > kMaxDimension) {
    throw MediaError("BMP size " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                     " out of range");
  }
  // The row count was limited above, so the cast loses nothing. The direction of the rows is not
  // passed on here; the callers hand it to ReadPixels.
  SetFormat({}, header.width, blueBits, greenBits, redBits, header.bitCount, static_cast<std::int32_t>(rows));
  if (header.bitCount <= 8) {
    info_.colors = info.colors;
    // Only the entries this depth can address are marked 255: 2, 16 or 256 of them.
    for (std::size_t i = 0; i < (std::size_t{1} << header.bitCount); ++i) info_.colors[i].reserved = 255;
  }
}

void TBMPReader::LoadFromFile(const std::filesystem::path& fileName) {
  // Opened outside the try, so the file name is added here only to errors from reading the
  // content.
  const MediaFileInput input(fileName);
  try {
    LoadFromStream(input);
  } catch (const MediaError& error) {
    throw error.WithContext(fileName.string());
  }
}

void TBMPReader::LoadFromStream(const MediaInput& stream) {
  try {
    const BmpFileHeader file = ReadBmpHeader(stream);
    const std::uint32_t compression = file.info.header.compression;
    // Run-length data may be much shorter than the bitmap it describes, so its length cannot be
    // checked against the header.
    if (compression != kBmpRle8 && compression != kBmpRle4) {
      // A file cut short still shows what it holds, but a few bytes that declare a huge bitmap
      // are refused before the bitmap is made.
      const std::uint64_t present = stream.Size() - file.pixelOffset;
      const std::uint64_t declared = DeclaredImageBytes(file.info.header);
      // 100 x 100 pixels of 24 bits declare 30000 bytes: 14999 are refused, 15000 are loaded and
      // the rest becomes 0. A declared size of 0 passes here and is refused by LoadFromInfo.
      if (present < declared / 2) {
        throw MediaError("BMP pixel data holds " + std::to_string(present) + " of " + std::to_string(declared) +
                             " bytes",
                         file.pixelOffset);
      }
    }
    // Must come before ReadPixels, which fills exactly the memory that is set up here.
    LoadFromInfo(file.info);
    ReadPixels(stream, file.pixelOffset, file.info.header.compression, file.info.header.height < 0);
  } catch (...) {
    // A failed load leaves an empty bitmap, not a prepared format with half its pixels.
    Clear();
    throw;
  }
}

void TBMPReader::LoadFromBitmap(const DibBitmap& bitmap) {
  try {
    LoadFromInfo(bitmap.info);
    // There is no file header here, so the pixels start at offset 0. Missing bytes become 0 and
    // are not an error.
    ReadPixels(MediaMemoryInput(bitmap.pixels), 0, bitmap.info.header.compression, bitmap.info.header.height < 0);
  } catch (...) {
    Clear();
    throw;
  }
}

// Fills the rows from the pixel data at offset: plain rows are read as far as the data goes,
// RLE data is decoded. Rows stored top row first are turned over, so row 0 is always the bottom.
void TBMPReader::ReadPixels(const MediaInput& input, std::uint64_t offset, std::uint32_t compression, bool topDown) {
  if (compression == kBmpRle8 || compression == kBmpRle4) {
    // Moves and early ends leave pixels unwritten, and SetFormat may have kept an old picture in
    // this memory.
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    DecodeRle(input, offset, compression == kBmpRle4);
  } else {
    // Stored rows and rows in memory have the same padded length, so one read fills them all.
    const std::size_t read = input.ReadAt(offset, pixels_);
    std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(read), pixels_.end(), std::uint8_t{0});
  }
  if (topDown) FlipRows();
}

void TBMPReader::FlipRows() noexcept {
  // Swaps rows from both ends towards the middle; with an odd row count the middle one stays in
  // place.
  for (std::int32_t low = 0, high = rowCount_ - 1; low < high; ++low, --high) {
    const auto a = Row(low);
    std::swap_ranges(a.begin(), a.end(), Row(high).begin());
  }
}

// BMP run-length data: (n > 0, v) is a run of n pixels of v (RLE4: the high and the low nibble
// in turn); 0,0 ends the row, 0,1 the bitmap, 0,2,dx,dy moves right and to later rows; 0,n with
// n >= 3 is n literal pixels padded to an even byte count. Runs, literals and moves are cut at
// the row's end, and decoding stops after the last row or at the end of the data.
void TBMPReader::DecodeRle(const MediaInput& input, std::uint64_t offset, bool rle4) {
  media::SequentialInput in(input, offset);
  const std::int64_t width = Width();
  std::int64_t row = 0;
  std::int64_t column = 0;
  std::span<std::uint8_t> rowBytes = Row(0);
  // Pixels past the row's end are dropped, so column never exceeds width.
  const auto put = [&](int value) {
    if (column < width) {
      if (rle4) SetNibble(rowBytes, column, value);
      else rowBytes[static_cast<std::size_t>(column)] = static_cast<std::uint8_t>(value);
      ++column;
    }
  };
  const auto moveTo = [&](std::int64_t newRow, std::int64_t newColumn) {
    row = newRow;
    column = std::min(newColumn, width);
    // A row past the last one gets an empty span. Nothing is written to it, because the main loop
    // tests row before the next code.
    rowBytes = row < rowCount_ ? Row(static_cast<std::int32_t>(row)) : std::span<std::uint8_t>();
  };

  while (row < rowCount_) {
    const int count = in.Next();
    const int value = in.Next();
    // Data that ends early is no error: the rows decoded so far stay, the others are 0.
    if (count < 0 || value < 0) return;
    if (count > 0) {
      // In RLE4 the bytes 5, 0x12 give the pixels 1, 2, 1, 2, 1. The value is already read, so the
      // loop may stop at the row's end.
      for (int i = 0; i < count && column < width; ++i) put(rle4 ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    if (value == 0) {
      moveTo(row + 1, 0);
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      const int dx = in.Next();
      const int dy = in.Next();
      if (dx < 0 || dy < 0) return;
      moveTo(row + dy, column + dx);
    } else {
      const int bytes = rle4 ? (value + 1) / 2 : value;
      int byte = 0;
      // Unlike a run, this loop goes on past the row's end: the literal bytes must be consumed, or
      // the next code would be read from the middle of them.
      for (int i = 0; i < value; ++i) {
        if (!rle4 || i % 2 == 0) {
          byte = in.Next();
          if (byte < 0) return;
        }
        put(rle4 ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
      }
      // Five RLE4 pixels take 3 bytes, so one filler byte follows. If it is missing, the next pass
      // sees the end of the data.
      if (bytes % 2 != 0) in.Next();  // literals end on a 16-bit boundary
    }
  }
}

// 1 bit: 1 when every pixel has the same value, else 2. When every pixel is 1, entry 1 moves to
// entry 0 and the pixels become 0, so a one-entry palette still describes the picture.
int TBMPReader::CountOneBit() {
  const std::int32_t width = Width();
  const std::size_t fullBytes = static_cast<std::size_t>(width / 8);
  const int restBits = width % 8;
  // Selects the pixels in the last, partly used byte, leftmost in the highest bit: a width of 10
  // leaves 2 bits and the mask 0xC0.
  const std::uint8_t restMask = static_cast<std::uint8_t>(0xFF00 >> restBits);
  bool anyZero = false;
  bool anyOne = false;
  for (std::int32_t y = 0; y < rowCount_; ++y) {
    const auto row = Row(y);
    for (std::size_t i = 0; i < fullBytes; ++i) {
      anyZero |= row[i] != 0xFF;
      anyOne |= row[i] != 0;
    }
    if (restBits) {
      const std::uint8_t rest = row[fullBytes] & restMask;
      anyZero |= rest != restMask;
      anyOne |= rest != 0;
    }
    // Once both values are found the answer is fixed, and neither palette nor pixels have been
    // touched.
    if (anyZero && anyOne) return 2;
  }
  if (anyOne) {
    info_.colors[0] = info_.colors[1];
    for (std::int32_t y = 0; y < rowCount_; ++y) {
      const auto row = Row(y);
      std::fill_n(row.begin(), fullBytes, std::uint8_t{0});
      // Clears only the bits that are pixels; the unused bits of the byte stay as they were.
      if (restBits) row[fullBytes] &= static_cast<std::uint8_t>(~restMask);
    }
  }
  return 1;
}

// 4 and 8 bits: the number of distinct pixel values. Below 16 (or 256) the used entries move,
// in ascending order, to the front of the palette and the pixels are renumbered.
int TBMPReader::CountAndPackIndexed() {
  const bool fourBits = BitCount() == 4;
  const int entries = fourBits ? 16 : 256;
  const std::int32_t width = Width();
  std::array<bool, 256> used{};
  for (std::int32_t y = 0; y < rowCount_; ++y) {
    const auto row = Row(y);
    for (std::int32_t x = 0; x < width; ++x) used[static_cast<std::size_t>(fourBits ? Nibble(row, x) : row[static_cast<std::size_t>(x)])] = true;
  }
  std::array<std::uint8_t, 256> newIndex{};
  int count = 0;
  // count never exceeds value, so an entry moves only towards the front and overwrites none that
  // is still to be read. Pixels 3 and 7 alone become 0 and 1, and their colours move to entries 0
  // and 1.
  for (int value = 0; value < entries; ++value) {
    if (!used[static_cast<std::size_t>(value)]) continue;
    newIndex[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(count);
    info_.colors[static_cast<std::size_t>(count)] = info_.colors[static_cast<std::size_t>(value)];
    ++count;
  }
  // With every value in use the numbering is unchanged, so the pixels need no second pass.
  if (count == entries) return count;
  for (std::int32_t y = 0; y < rowCount_; ++y) {
    const auto row = Row(y);
    for (std::int32_t x = 0; x < width; ++x) {
      if (fourBits) SetNibble(row, x, newIndex[static_cast<std::size_t>(Nibble(row, x))]);
      else row[static_cast<std::size_t>(x)] = newIndex[row[static_cast<std::size_t>(x)]];
    }
  }
  return count;
}

// The number of distinct colours; only the pixels count, never the row padding.
int TBMPReader::ColorCount() {
  if (!HasBitmap()) return 0;
  const std::int32_t width = Width();
  switch (BitCount()) {
    case 1:
      return CountOneBit();
    case 4:
    case 8:
      return CountAndPackIndexed();
    case 16: {
      std::vector<bool> seen(std::size_t{1} << 16);
      int count = 0;
      for (std::int32_t y = 0; y < rowCount_; ++y) {
        const auto row = Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
          const std::size_t at = static_cast<std::size_t>(x) * 2;
          // The whole 16-bit value is compared, including a bit that belongs to no colour mask.
          const std::size_t value = row[at] | std::size_t{row[at + 1]} << 8;
          if (!seen[value]) {
            seen[value] = true;
            ++count;
          }
        }
      }
      return count;
    }
    case 24:
    case 32: {
      // One bit per 24-bit colour: 2 MiB, made for the count and freed after it.
      std::vector<std::uint64_t> seen((std::size_t{1} << 24) / 64);
      const std::size_t step = BitCount() / 8;
      int count = 0;
      for (std::int32_t y = 0; y < rowCount_; ++y) {
        const auto row = Row(y);
        for (std::size_t at = 0; at < static_cast<std::size_t>(width) * step; at += step) {
          // Only the three colour bytes count; pixels of 32 bits that differ in the fourth byte
          // alone are one colour.
          const std::uint32_t value = row[at] | std::uint32_t{row[at + 1]} << 8 | std::uint32_t{row[at + 2]} << 16;
          // The upper bits choose the 64-bit word and the low six the bit in it: value 65 is bit 1
          // of word 1.
          std::uint64_t& word = seen[value >> 6];
          const std::uint64_t bit = std::uint64_t{1} << (value & 63);
          if (!(word & bit)) {
            word |= bit;
            ++count;
          }
        }
      }
      return count;
    }
    default:
      return 0;
  }
}

}  // namespace swf
