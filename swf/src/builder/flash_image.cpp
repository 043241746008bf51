/*
 * Loads a JPEG or BMP file and writes it as a bitmap tag of the movie. LoadFromFile picks the path
 * by extension. A JPEG stays in its open file and is copied into the body when written, unless it
 * is progressive and gets re-encoded in memory. A BMP is kept as its reader, and its pixels are
 * converted and deflated at the first write, then reused. state_ records where the data is at the
 * moment, and later steps depend on it; separate alpha data exists for JPEG pictures alone.
 */
#include "swf/flash_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "jpeg_recode.h"
#include "swf/bitmap_tags.h"
#include "swf/bmp_reader.h"
#include "swf/jpeg_size.h"
#include "swf/media_input.h"
#include "swf/swf_error.h"
#include "zlib_deflater.h"

namespace swf {

namespace {

// How far from the end of a JPEG file its end marker is looked for.
constexpr std::size_t kTailScan = 64 * 1024;
constexpr std::size_t kShortTailScan = 4 * 1024;

// The extension in capitals without its dot: "photo.Jpg" gives "JPG", a name without one gives an
// empty string. The lambda takes unsigned char because toupper is undefined for negative values.
std::string UpperExtension(const std::filesystem::path& fileName) {
  std::string extension = fileName.extension().string();
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension;
}

// The bytes of a JPEG file up to and including its last end marker (FF D9) near the end; the
// whole file when it does not start like a JPEG or no end marker is found there.
std::uint64_t EmbeddedJpegLength(const MediaInput& file) {
  // Data after the last end marker is left out of the embedded picture. In a file of 10000 bytes
  // the first look covers the last 4096, from offset 5904; a marker whose D9 is at tail index 4001
  // is found with i = 4002, giving a length of 9906.
  const std::uint64_t size = file.Size();
  std::array<std::uint8_t, 2> start{};
  if (file.ReadAt(0, start) != start.size() || start[0] != 0xFF || start[1] != 0xD8) return size;
  // The marker is nearly always in the last few bytes: a short look first, the whole range after.
  std::vector<std::uint8_t> tail;
  for (const std::size_t scan : {kShortTailScan, kTailScan}) {
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, scan));
    tail.resize(tailSize);
    const std::uint64_t tailStart = size - tailSize;
    // Shrinks the buffer to the bytes really read, so the search does not run over stale ones.
    tail.resize(file.ReadAt(tailStart, tail));
    // Runs backwards so the last marker wins; stopping at 2 keeps i - 2 from going below zero.
    for (std::size_t i = tail.size(); i >= 2; --i) {
      if (tail[i - 2] == 0xFF && tail[i - 1] == 0xD9) return tailStart + i;
    }
    // The first look already covered the whole file, so a longer one would find nothing new.
    if (tailSize == size) break;
  }
  return size;
}

// The tags store sides in 16 bits, so a larger picture is refused here instead of being cut by the
// cast.
std::uint16_t CheckedSide(std::uint32_t value, const char* what) {
  if (value > 0xFFFF) throw SwfError(std::string("picture ") + what + " of " + std::to_string(value) + " pixels");
  return static_cast<std::uint16_t>(value);
}

// A colour channel times alpha / 255, rounded to the nearest (an exact half cannot occur).
std::uint8_t Premultiply(std::uint8_t channel, std::uint8_t alpha) {
  // Doubling both parts keeps the rounding in whole numbers: channel 10 at alpha 200 is 7.84,
  // computed as (4000 + 255) / 510 = 8. Alpha 255 returns the channel unchanged and alpha 0
  // returns 0.
  return static_cast<std::uint8_t>((2u * channel * alpha + 255u) / 510u);
}

// A channel of `bits` bits widened or narrowed to 5 bits.
std::uint32_t ToFiveBits(std::uint32_t value, int bits) {
  // Wider channels drop their low bits. Narrower ones repeat their pattern until 5 bits are
  // filled, so full intensity stays full: the 3-bit value 101 becomes 101101, and its top five
  // bits 10110 are 22.
  if (bits >= 5) return value >> (bits - 5);
  // A width of zero would keep the loop below from advancing.
  if (bits <= 0) return 0;
  std::uint32_t wide = 0;
  for (int filled = 0; filled < 5; filled += bits) wide = (wide << bits) | value;
  const int total = (5 + bits - 1) / bits * bits;
  return wide >> (total - 5);
}

}  // namespace

// An empty file name creates an image without a picture, to be loaded later.
TFlashImage::TFlashImage(TFlashMovie* owner, const std::filesystem::path& fileName) : TFlashIDObject(owner) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

TFlashImage::~TFlashImage() = default;

// Drops the picture and its alpha data but keeps fileName_ and convertProgressive_, so the
// conversion setting carries over to the next load.
void TFlashImage::Reset() {
  isJpeg_ = hasAlpha_ = false;
  width_ = height_ = rowWidth_ = 0;
  losslessFormat_ = 0;
  paletteSize_ = 0;
  state_ = TImageDataState::None;
  jpegFile_.reset();
  jpegBytes_ = 0;
  imageData_ = {};
  alphaData_ = {};
  bmp_.reset();
}

// The extension is checked before Reset, so an unsupported name leaves the current picture intact.
// A failure after that point has already discarded it. Alpha set by FillAlpha is lost as well and
// has to be filled again after loading.
void TFlashImage::LoadFromFile(const std::filesystem::path& fileName) {
  const std::string extension = UpperExtension(fileName);
  if (extension != "JPG" && extension != "JPEG" && extension != "BMP") {
    throw SwfError("Image format \"" + extension + "\" not supported!");
  }
  Reset();
  fileName_ = fileName;
  if (extension == "BMP") {
    LoadBmp(fileName);
  } else {
    LoadJpeg(fileName);
  }
}

// Keeps the file open instead of reading it, and notes how many of its bytes belong to the
// picture. The contents are read here only when the size probe found no dimensions and conversion
// is on.
void TFlashImage::LoadJpeg(const std::filesystem::path& fileName) {
  isJpeg_ = true;
  auto file = std::make_unique<MediaFileInput>(fileName);
  if (file->Size() > kMaxFileBytes) {
    throw SwfError("image file " + fileName.string() + " of " + std::to_string(file->Size()) + " bytes is too large");
  }
  GetJPEGSize(*file, width_, height_);
  jpegFile_ = std::move(file);
  jpegBytes_ = EmbeddedJpegLength(*jpegFile_);
  state_ = TImageDataState::JpegFile;
  if (!convertProgressive_ || (width_ != 0 && height_ != 0)) return;
  // No size from the probe: a progressive file, which is re-encoded; any other file cannot be
  // embedded.
  if (!ConvertIfProgressive(ReadWholeJpegFile())) {
    jpegFile_.reset();
    jpegBytes_ = 0;
    state_ = TImageDataState::Empty;
  }
}

// Reads jpegBytes_ bytes, not the whole file, so anything behind the end marker stays out. Needs
// jpegFile_ to be open.
std::vector<std::uint8_t> TFlashImage::ReadWholeJpegFile() const {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(jpegBytes_));
  if (jpegFile_->ReadAt(0, bytes) != bytes.size()) {
    throw SwfError("image file " + fileName_.string() + " became shorter while it was read");
  }
  return bytes;
}

// Returns false and changes nothing when the data is not progressive. Otherwise the re-encoded
// picture replaces the file as the source, and the file is closed.
bool TFlashImage::ConvertIfProgressive(std::span<const std::uint8_t> jpeg) {
  builder::JpegRecodeResult result = builder::RecodeProgressiveJpeg(jpeg);
  if (!result.progressive) return false;
  // The size comes from the decoded picture, which the probe could not read.
  width_ = CheckedSide(result.width, "width");
  height_ = CheckedSide(result.height, "height");
  imageData_ = std::move(result.baseline);
  jpegFile_.reset();
  jpegBytes_ = 0;
  state_ = TImageDataState::JpegInMemory;
  return true;
}

// Switching on converts a picture already loaded from a file; one that is not progressive stays as
// it is. Switching off affects later loads and does not bring back a converted file.
void TFlashImage::SetConvertProgressive(bool value) {
  const bool turnedOn = value && !convertProgressive_;
  convertProgressive_ = value;
  if (turnedOn && state_ == TImageDataState::JpegFile) ConvertIfProgressive(ReadWholeJpegFile());
}

// Chooses the lossless format by bit depth without converting pixels, so state_ stays None until
// the first write. The reader is stored last, which leaves bmp_ empty when the depth is not
// supported.
void TFlashImage::LoadBmp(const std::filesystem::path& fileName) {
  auto reader = std::make_unique<TBMPReader>();
  reader->LoadFromFile(fileName);
  width_ = CheckedSide(static_cast<std::uint32_t>(reader->Width()), "width");
  height_ = CheckedSide(static_cast<std::uint32_t>(reader->Height()), "height");
  switch (reader->BitCount()) {
    case 1:
    case 4:
    case 8:
      losslessFormat_ = kLosslessColorMapped;
      paletteSize_ = reader->ColorCount();
      // Rows of a lossless bitmap are padded to 4 bytes. At one byte per pixel a width of 5
      // becomes 8.
      rowWidth_ = static_cast<std::uint16_t>((width_ + 3u) / 4u * 4u);
      break;
    case 16:
      losslessFormat_ = kLossless15Bit;
      // Two bytes per pixel need an even pixel count for the same 4-byte padding: 5 becomes 6. The
      // formats below use 4 bytes per pixel and need none.
      rowWidth_ = static_cast<std::uint16_t>((width_ + 1u) / 2u * 2u);
      break;
    case 24:
      losslessFormat_ = kLossless24Bit;
      rowWidth_ = width_;
      break;
    case 32:
      losslessFormat_ = kLosslessArgb;
      rowWidth_ = width_;
      hasAlpha_ = true;
      break;
    default:
      throw SwfError("BMP with " + std::to_string(reader->BitCount()) + " bits per pixel not supported");
  }
  bmp_ = std::move(reader);
}

// Gives a JPEG one alpha byte per pixel, which switches it to the DefineBitsJPEG3 tag. Call it
// after loading, since the array's length comes from the current size; for a BMP it does nothing.
void TFlashImage::FillAlpha(std::uint8_t value) {
  if (!isJpeg_) return;
  alphaData_.assign(std::size_t{width_} * height_, value);
}

int TFlashImage::GetMinVersion() const {
  if (isJpeg_) return alphaData_.empty() ? 2 : 3;
  return hasAlpha_ ? 3 : 2;
}

// A guess for reserving memory, counting alpha at a quarter of its raw size because it is deflated
// on writing. A BMP not yet converted is in state None and counts as 0.
std::uint64_t TFlashImage::EstimatedSize() const {
  switch (state_) {
    case TImageDataState::JpegFile:
      return jpegBytes_ + alphaData_.size() / 4;
    case TImageDataState::None:
    case TImageDataState::Empty:
      return 0;
    default:
      return imageData_.size() + alphaData_.size() / 4;
  }
}

// The source must be a TFlashImage, as the cast is unchecked. The JPEG file is opened a second
// time by its path and the BMP reader is copied, so the two images do not share either.
void TFlashImage::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  const auto& s = static_cast<const TFlashImage&>(source);
  if (&s == this) return;
  fileName_ = s.fileName_;
  isJpeg_ = s.isJpeg_;
  hasAlpha_ = s.hasAlpha_;
  width_ = s.width_;
  height_ = s.height_;
  rowWidth_ = s.rowWidth_;
  losslessFormat_ = s.losslessFormat_;
  paletteSize_ = s.paletteSize_;
  state_ = s.state_;
  jpegFile_ = s.jpegFile_ ? std::make_unique<MediaFileInput>(s.jpegFile_->Path()) : nullptr;
  jpegBytes_ = s.jpegBytes_;
  imageData_ = s.imageData_;
  alphaData_ = s.alphaData_;
  bmp_ = s.bmp_ ? std::make_unique<TBMPReader>(*s.bmp_) : nullptr;
  // The source's data already follows its setting, so the setting is copied as it stands.
  convertProgressive_ = s.convertProgressive_;
}

void TFlashImage::WriteToStream(TBitsEngine& engine) {
  if (isJpeg_) {
    WriteJpegTag(engine);
  } else if (bmp_) {
    WriteLosslessTag(engine);
  } else {
    throw SwfError("image " + std::to_string(GetCharacterId()) + " has no picture");
  }
}

void TFlashImage::WriteJpegTag(TBitsEngine& engine) {
  // Hands the JPEG data to either tag type. The callback and the view both refer to this image, so
  // it must outlive the tag's writing, which it does as the tags are local below.
  const auto giveData = [this](TSWFDataObject& tag) {
    if (state_ == TImageDataState::JpegFile) {
      // The file's bytes go straight into the body: the one copy the picture needs.
      tag.OnDataWrite = [this](TSWFDataObject&, TBitsEngine& e) {
        // The space is claimed in the output first and then filled from the file, so a short read
        // has to throw: the body would hold undefined bytes.
        std::uint8_t* target = e.Output().Append(static_cast<std::size_t>(jpegBytes_));
        if (jpegFile_->ReadAt(0, {target, static_cast<std::size_t>(jpegBytes_)}) != jpegBytes_) {
          throw SwfError("image file " + fileName_.string() + " became shorter after it was opened");
        }
      };
    } else {
      tag.SetDataView(imageData_);
    }
  };
  if (alphaData_.empty()) {
    TSWFDefineBitsJPEG2 tag;
    tag.CharacterId = GetCharacterId();
    giveData(tag);
    tag.WriteToStream(engine);
  } else {
    TSWFDefineBitsJPEG3 tag;
    tag.CharacterId = GetCharacterId();
    giveData(tag);
    tag.SetAlphaData(builder::Deflate(alphaData_));
    tag.WriteToStream(engine);
  }
}

// Converts the pixels on the first write and reuses the compressed data afterwards.
void TFlashImage::WriteLosslessTag(TBitsEngine& engine) {
  if (state_ != TImageDataState::LosslessData) BuildLosslessData();
  const auto fill = [this](TSWFDefineBitsLossless& tag) {
    tag.CharacterId = GetCharacterId();
    tag.BitmapFormat = losslessFormat_ == kLosslessArgb ? kBitmap32Bit : losslessFormat_;
    tag.BitmapWidth = width_;
    tag.BitmapHeight = height_;
    // The tag stores the colour count less one, so that 256 colours fit a byte as 255.
    if (losslessFormat_ == kLosslessColorMapped) tag.BitmapColorTableSize = static_cast<std::uint8_t>(paletteSize_ - 1);
    tag.SetDataView(imageData_);
  };
  if (hasAlpha_) {
    TSWFDefineBitsLossless2 tag;
    fill(tag);
    tag.WriteToStream(engine);
  } else {
    TSWFDefineBitsLossless tag;
    fill(tag);
    tag.WriteToStream(engine);
  }
}

// The pixel rows top row first (the reader keeps them bottom row first), in the layout of the
// lossless format, compressed as they are made.
void TFlashImage::BuildLosslessData() {
  const TBMPReader& bmp = *bmp_;
  const std::size_t width = width_;
  builder::ZlibDeflater deflater(std::size_t{rowWidth_} * height_ * 4);
  std::vector<std::uint8_t> row;
  switch (losslessFormat_) {
    case kLosslessColorMapped: {
      const auto& colors = bmp.Colors();
      std::vector<std::uint8_t> palette;
      for (int i = 0; i < paletteSize_; ++i) {
        const RgbQuad& c = colors[static_cast<std::size_t>(i)];
        palette.insert(palette.end(), {c.red, c.green, c.blue});
      }
      // The palette goes in front of the rows, as part of the same compressed stream.
      deflater.Add(palette);
      // The row starts as zeros and the loop fills width pixels, so the padding stays 0.
      row.assign(rowWidth_, 0);
      const int bits = bmp.BitCount();
      // Row 0 is the bottom of the picture, so counting down from height_ - 1 yields the top row
      // first.
      for (std::int32_t y = height_ - 1; y >= 0; --y) {
        const auto source = bmp.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
          if (bits == 1) {
            // The leftmost pixel is the highest bit: for x = 10 this is byte 1 shifted right by 5.
            row[x] = (source[x / 8] >> (7 - x % 8)) & 1;
          } else if (bits == 4) {
            // Even pixels sit in the high half of the byte, odd ones in the low half.
            row[x] = x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2] & 0x0F;
          } else {
            row[x] = source[x];
          }
        }
        deflater.Add(row);
      }
      break;
    }
    case kLossless15Bit: {
      // PIX15 is 5 bits per channel under a reserved bit; a 565 file (or other masks) is narrowed.
      const int red = bmp.RedBits(), green = bmp.GreenBits(), blue = bmp.BlueBits();
      // Three zero widths mean the file gave no masks and are treated as 5 bits each.
      const bool as555 = (red == 5 && green == 5 && blue == 5) || (red == 0 && green == 0 && blue == 0);
      row.assign(std::size_t{rowWidth_} * 2, 0);
      for (std::int32_t y = height_ - 1; y >= 0; --y) {
        const auto source = bmp.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
          // The file has the low byte first, while the tag takes the high byte first, hence the
          // swap when the row is stored below.
          std::uint32_t value = source[2 * x] | std::uint32_t{source[2 * x + 1]} << 8;
          if (!as555) {
            // Blue is taken from the lowest bits, then green, then red. The 565 green 0x07E0 gives
            // g = 63, narrowed to 31, and is stored as 0x03E0.
            const std::uint32_t b = value & ((1u << blue) - 1);
            const std::uint32_t g = (value >> blue) & ((1u << green) - 1);
            const std::uint32_t r = (value >> (blue + green)) & ((1u << red) - 1);
            value = ToFiveBits(r, red) << 10 | ToFiveBits(g, green) << 5 | ToFiveBits(b, blue);
          }
          row[2 * x] = static_cast<std::uint8_t>(value >> 8);
          row[2 * x + 1] = static_cast<std::uint8_t>(value);
        }
        deflater.Add(row);
      }
      break;
    }
    case kLossless24Bit: {
      row.assign(width * 4, 0);
      for (std::int32_t y = height_ - 1; y >= 0; --y) {
        const auto source = bmp.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
          // Each output pixel is a filler byte followed by red, green and blue, whereas the file
          // keeps blue first.
          row[4 * x] = 255;
          row[4 * x + 1] = source[3 * x + 2];
          row[4 * x + 2] = source[3 * x + 1];
          row[4 * x + 3] = source[3 * x];
        }
        deflater.Add(row);
      }
      break;
    }
    case kLosslessArgb: {
      // A file whose alpha bytes are all 0 carries no alpha at all (the usual 32-bit BMP): it is
      // opaque, not invisible.
      bool anyAlpha = false;
      // This scan must finish before any row is compressed, because the decision applies to the
      // whole picture. It stops at the first non-zero alpha.
      for (std::int32_t y = 0; y < height_ && !anyAlpha; ++y) {
        const auto source = bmp.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
          if (source[4 * x + 3] != 0) {
            anyAlpha = true;
            break;
          }
        }
      }
      row.assign(width * 4, 0);
      for (std::int32_t y = height_ - 1; y >= 0; --y) {
        const auto source = bmp.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
          const std::uint8_t alpha = anyAlpha ? source[4 * x + 3] : 255;
          // Players take the colours of an alpha bitmap as multiplied by alpha already.
          row[4 * x] = alpha;
          row[4 * x + 1] = Premultiply(source[4 * x + 2], alpha);
          row[4 * x + 2] = Premultiply(source[4 * x + 1], alpha);
          row[4 * x + 3] = Premultiply(source[4 * x], alpha);
        }
        deflater.Add(row);
      }
      break;
    }
    default:
      throw SwfError("image " + std::to_string(GetCharacterId()) + " has no lossless format");
  }
  imageData_ = deflater.Finish();
  // From here WriteLosslessTag uses imageData_ and does not convert again.
  state_ = TImageDataState::LosslessData;
}

}  // namespace swf
