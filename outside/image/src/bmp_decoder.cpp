// BMP files and packed DIBs: the core (OS/2) and info headers up to version 5, palettes of 1, 4
// and 8 bits, RLE8 and RLE4, 16 and 32 bits with or without bit fields, and 24 bits.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "decoders.h"

namespace imaging {
namespace detail {
namespace {

// Decodes BMP files and packed DIBs into a 24-bit picture with optional alpha, and works out
// declared sizes from the headers alone. DecodeBmp parses the header, checks the size and the
// pairing of bit count and compression, reads the palette, moves to the pixels and only then
// allocates Output, which one of two pixel decoders fills. The order matters: the palette is read
// from where the header parser stopped, and the pixel decoders rely on the earlier checks.
// ReadBmpSize and DeclaredBmpSize share the header parser but decode no pixels.
enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kOs2HeaderBytes = 64;
constexpr std::uint32_t kLargestHeaderBytes = 4096;

// One colour channel of a bit-field pixel.
class Channel {
 public:
  Channel() = default;
  // Derives the shift and the largest value from the mask. 0x7C00 has ten zero bits below it,
  // which leaves 31, five bits wide, so max_ is 31. Rounding up to a full power of two less one
  // also covers a mask with gaps, and the 64-bit shift is needed for a mask of all 32 bits.
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    const std::uint32_t span = mask >> shift_;
    max_ = (std::uint64_t{1} << std::bit_width(span)) - 1;
  }
  bool Present() const noexcept { return mask_ != 0; }
  // Scales to 0..255 with rounding, so that the channel's maximum becomes exactly 255: with max_
  // 31, the value 31 gives 255 and 16 gives (4080 + 15) / 31 = 132. The product needs 64 bits when
  // the channel is wide.
  std::uint8_t Extract(std::uint32_t pixel) const noexcept {
    if (mask_ == 0) return 0;
    const std::uint64_t value = (pixel & mask_) >> shift_;
    return static_cast<std::uint8_t>((value * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  std::uint64_t max_ = 1;
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  unsigned bitsPerPixel = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t dataSize = 0;
  std::uint32_t coloursUsed = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  bool hasMasks = false;
};

// Expects the reader just past the header size field, and leaves it after the header and after any
// masks that follow it, which is where a palette would start. infoStart is the offset of the size
// field itself.
Header ReadInfoHeader(ByteReader& reader, std::size_t infoStart, std::uint32_t headerSize) {
  Header header;
  // The core header has 16-bit unsigned sides and no compression field; the defaults of Header
  // stand for the rest, so it is read as uncompressed and bottom-up with a full palette.
  if (headerSize == kCoreHeaderBytes) {
    header.width = reader.U16LE();
    header.height = reader.U16LE();
    reader.Skip(2);  // planes
    header.bitsPerPixel = reader.U16LE();
    return header;
  }
  if (headerSize < kInfoHeaderBytes || headerSize > kLargestHeaderBytes) {
    reader.Fail("unsupported info header size " + std::to_string(headerSize));
  }
  header.width = reader.I32LE();
  const std::int64_t height = reader.I32LE();
  header.topDown = height < 0;
  // The negation is done in 64 bits because the lowest 32-bit value has no positive counterpart in
  // 32 bits.
  header.height = height < 0 ? -height : height;
  reader.Skip(2);  // planes
  header.bitsPerPixel = reader.U16LE();
  header.compression = reader.U32LE();
  header.dataSize = reader.U32LE();
  reader.Skip(8);  // resolution
  header.coloursUsed = reader.U32LE();
  reader.Skip(4);  // important colours
  if (headerSize == kOs2HeaderBytes && header.compression > kRle4) {
    reader.Fail("OS/2 Huffman and RLE24 compression are not supported");
  }
  // Versions 2 to 5 carry the masks in the header; a version 1 header with bit fields is
  // followed by them.
  if (headerSize >= 52 && headerSize != kOs2HeaderBytes) {
    // A header of 52 bytes has room for three masks after the first 40 bytes, one of 56 or more
    // for the alpha mask too. A missing alpha mask stays 0, which Channel treats as absent.
    for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) header.masks[i] = reader.U32LE();
    header.hasMasks = true;
  }
  // Skips whatever a longer header holds beyond the fields read here, such as colour space data.
  reader.Seek(infoStart + headerSize);
  if (headerSize == kInfoHeaderBytes &&
      (header.compression == kBitFields || header.compression == kAlphaBitFields)) {
    for (int i = 0; i < (header.compression == kAlphaBitFields ? 4 : 3); ++i) header.masks[i] = reader.U32LE();
    header.hasMasks = true;
  }
  return header;
}

// Refuses pairings the pixel decoders have no branch for. DecodeUncompressed, for one, treats any
// bit count other than 1, 4, 8, 16 and 24 as 32.
void CheckCombination(const ByteReader& reader, const Header& header) {
  const unsigned bits = header.bitsPerPixel;
  switch (header.compression) {
    case kRgb:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        reader.Fail("unsupported bit count " + std::to_string(bits));
      }
      break;
    case kRle8:
      if (bits != 8) reader.Fail("RLE8 needs 8 bits per pixel");
      break;
    case kRle4:
      if (bits != 4) reader.Fail("RLE4 needs 4 bits per pixel");
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (bits != 16 && bits != 32) reader.Fail("bit fields need 16 or 32 bits per pixel");
      if (!header.hasMasks) reader.Fail("bit fields without masks");
      break;
    default:
      reader.Fail("unsupported compression " + std::to_string(header.compression));
  }
  if (header.topDown && (header.compression == kRle8 || header.compression == kRle4)) {
    reader.Fail("a top-down picture cannot be run-length encoded");
  }
}

using Palette = std::vector<std::array<std::uint8_t, 3>>;  // B, G, R

// Returns no entries above 8 bits per pixel. Otherwise it reads the smallest of the declared count
// (0 meaning all), what the bit count can index, and what fits before end. An 8-bit picture that
// declares 0 colours but has 64 bytes before its pixels gets min(256, 256, 16) = 16 four-byte
// entries.
Palette ReadPalette(ByteReader& reader, const Header& header, bool coreEntries, std::uint64_t end) {
  Palette palette;
  if (header.bitsPerPixel > 8) return palette;
  const std::uint64_t most = std::uint64_t{1} << header.bitsPerPixel;
  const std::uint64_t declared = header.coloursUsed == 0 ? most : header.coloursUsed;
  const std::size_t entryBytes = coreEntries ? 3 : 4;
  // Some writers declare more colours than they store before the pixels: take what is there.
  const std::uint64_t room = end > reader.Position() ? (end - reader.Position()) / entryBytes : 0;
  const std::uint64_t count = std::min({declared, most, room});
  palette.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto entry = reader.Bytes(entryBytes);
    palette.push_back({entry[0], entry[1], entry[2]});
  }
  if (palette.empty()) reader.Fail("a palette picture without colours");
  return palette;
}

class Output {
 public:
  Output(const Header& header, const DecodeLimits& limits)
      : picture_(static_cast<int>(header.width), static_cast<int>(header.height), limits), topDown_(header.topDown) {}

  // Row of the file's row order (bottom-up unless the picture is top-down).
  std::uint8_t* FileRow(std::int64_t fileRow) {
    const int y = static_cast<int>(topDown_ ? fileRow : picture_.Height() - 1 - fileRow);
    return picture_.Row(y);
  }
  // The plane is made on first use and starts opaque, so pictures without an alpha channel never
  // pay for it.
  std::uint8_t* AlphaRow(std::int64_t fileRow) {
    if (alpha_.empty()) alpha_.assign(static_cast<std::size_t>(picture_.Width()) * static_cast<std::size_t>(picture_.Height()), 255);
    const std::int64_t y = topDown_ ? fileRow : picture_.Height() - 1 - fileRow;
    return alpha_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.Width());
  }
  int Width() const { return picture_.Width(); }
  int Height() const { return picture_.Height(); }

  DecodedPicture Finish() {
    // Many writers leave the alpha of 32-bit pictures at 0 throughout: that means opaque.
    if (std::all_of(alpha_.begin(), alpha_.end(), [](std::uint8_t a) { return a == 0; })) alpha_.clear();
    return {std::move(picture_), std::move(alpha_), false};
  }

 private:
  Picture picture_;
  std::vector<std::uint8_t> alpha_;
  bool topDown_;
};

// An index past a short palette gives black instead of reading beyond the entries.
void PutIndex(std::uint8_t* pixel, const Palette& palette, unsigned index) {
  if (index < palette.size()) {
    std::memcpy(pixel, palette[index].data(), 3);
  } else {
    pixel[0] = pixel[1] = pixel[2] = 0;
  }
}

void DecodeUncompressed(ByteReader& reader, const Header& header, const Palette& palette, Output& out) {
  const unsigned bits = header.bitsPerPixel;
  // File rows are padded to 4 bytes, while lastRow counts only the bytes that hold pixels. Five
  // pixels at 24 bits give a stride of 16 and a last row of 15.
  const std::uint64_t stride = (static_cast<std::uint64_t>(out.Width()) * bits + 31) / 32 * 4;
  const std::uint64_t lastRow = (static_cast<std::uint64_t>(out.Width()) * bits + 7) / 8;
  // The padding after the last row is often left out.
  if (stride * static_cast<std::uint64_t>(out.Height() - 1) + lastRow > reader.Remaining()) {
    reader.Fail("pixel data is truncated");
  }
  const std::uint8_t* data = reader.Bytes(reader.Remaining()).data();

  std::array<Channel, 4> channels;
  // Masks count only when the compression asks for them. A longer header that carries masks but
  // says kRgb gets the fixed 5-5-5 or 8-8-8 layout, without alpha.
  if (header.compression == kBitFields || header.compression == kAlphaBitFields) {
    for (int i = 0; i < 4; ++i) channels[i] = Channel(header.masks[i]);
  } else if (bits == 16) {
    channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()};
  } else if (bits == 32) {
    channels = {Channel(0x00FF0000), Channel(0x0000FF00), Channel(0x000000FF), Channel()};
  }
  const bool hasAlpha = channels[3].Present();

  const int width = out.Width();
  for (std::int64_t row = 0; row < out.Height(); ++row) {
    const std::uint8_t* in = data + static_cast<std::size_t>(row * static_cast<std::int64_t>(stride));
    std::uint8_t* pixel = out.FileRow(row);
    switch (bits) {
      case 1:
      case 4:
      case 8: {
        const unsigned perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0; at 1 bit, x = 0 shifts by 7.
          const unsigned shift = 8 - bits * (x % perByte + 1);
          PutIndex(pixel + 3 * x, palette, (in[x / perByte] >> shift) & mask);
        }
        break;
      }
      case 24:
        std::memcpy(pixel, in, static_cast<std::size_t>(width) * 3);
        break;
      default: {
        std::uint8_t* alpha = hasAlpha ? out.AlphaRow(row) : nullptr;
        for (int x = 0; x < width; ++x) {
          std::uint32_t value;
          if (bits == 16) {
            value = platform::LoadU16LE(in + 2 * x);
          } else {
            value = platform::LoadU32LE(in + 4 * x);
          }
          // The channels are in mask order, red first, while the picture stores B, G, R, hence the
          // reversed indices.
          pixel[3 * x] = channels[2].Extract(value);
          pixel[3 * x + 1] = channels[1].Extract(value);
          pixel[3 * x + 2] = channels[0].Extract(value);
          if (alpha) alpha[x] = channels[3].Extract(value);
        }
      }
    }
  }
}

// RLE8 and RLE4: runs and absolute blocks, with end-of-line, end-of-picture and delta codes.
// Pixels the codes skip stay at palette entry 0.
void DecodeRunLength(ByteReader& reader, const Header& header, const Palette& palette, Output& out) {
  const bool four = header.compression == kRle4;
  const int width = out.Width();
  const std::int64_t height = out.Height();
  // Indices are gathered in file row order first, because delta codes can jump over pixels and
  // those must still get the colour of entry 0.
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::int64_t x = 0;
  std::int64_t y = 0;
  // Pixels beyond the right edge or the last row are dropped, but x still advances; a run does not
  // wrap into the next row, and only an end-of-line code returns x to 0.
  const auto put = [&](unsigned index) {
    if (x < width && y < height) indices[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(index);
    ++x;
  };
  while (y < height) {
    const unsigned count = reader.U8();
    const unsigned code = reader.U8();
    if (count > 0) {
      // In RLE4 the code byte holds two colours that alternate, high half first: count 5 with code
      // 0x12 gives 1, 2, 1, 2, 1.
      for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? code >> 4 : code & 15) : code);
      continue;
    }
    if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of picture
      break;
    } else if (code == 2) {  // delta
      x += reader.U8();
      y += reader.U8();
    } else {  // absolute block of `code` pixels, padded to an even byte count
      // Five RLE4 pixels take 3 bytes and one byte of padding, so 4 are read; the padding must be
      // consumed to keep the next code pair aligned.
      const std::size_t bytes = four ? (code + 1) / 2 : code;
      const auto block = reader.Bytes(bytes + bytes % 2);
      for (unsigned i = 0; i < code; ++i) put(four ? (i % 2 == 0 ? block[i / 2] >> 4 : block[i / 2] & 15) : block[i]);
    }
  }
  for (std::int64_t row = 0; row < height; ++row) {
    std::uint8_t* pixel = out.FileRow(row);
    const std::uint8_t* index = indices.data() + static_cast<std::size_t>(row * width);
    for (int i = 0; i < width; ++i) PutIndex(pixel + 3 * i, palette, index[i]);
  }
}

}  // namespace

DecodedPicture DecodeBmp(std::span<const std::uint8_t> bytes, BmpLayout layout, const DecodeLimits& limits) {
  const bool packedDib = layout == BmpLayout::PackedDib;
  ByteReader reader(bytes, {packedDib ? "DIB" : "BMP"});
  std::optional<std::uint32_t> pixelOffset;
  if (!packedDib) {
    const auto magic = reader.Bytes(2);
    if (magic[0] != 'B' || magic[1] != 'M') reader.Fail("no BM signature");
    reader.Skip(8);  // file size (often wrong) and reserved
    pixelOffset = reader.U32LE();
  }
  const std::size_t infoStart = reader.Position();
  const std::uint32_t headerSize = reader.U32LE();
  const Header header = ReadInfoHeader(reader, infoStart, headerSize);
  CheckPictureSize(header.width, header.height, limits, packedDib ? "DIB" : "BMP");
  CheckCombination(reader, header);

  // In a file the palette may reach up to the pixel offset. A packed DIB has no such offset, and
  // one that does not lie past the header sets no bound either, so the end of the data is used.
  const std::uint64_t paletteEnd = pixelOffset && *pixelOffset > reader.Position() ? *pixelOffset : reader.End();
  const Palette palette = ReadPalette(reader, header, headerSize == kCoreHeaderBytes, paletteEnd);
  if (pixelOffset) {
    if (*pixelOffset < infoStart + headerSize) reader.Fail("pixel data offset lies inside the header");
    // A packed DIB skips this step: its pixels follow the palette directly, where the reader
    // already stands.
    reader.Seek(*pixelOffset);
  }

  Output out(header, limits);
  if (header.compression == kRle8 || header.compression == kRle4) {
    DecodeRunLength(reader, header, palette, out);
  } else {
    DecodeUncompressed(reader, header, palette, out);
  }
  return out.Finish();
}

}  // namespace detail

// Does not check the bit count or compression, so a size returned here does not promise that
// DecodeBmp accepts the picture.
Size ReadBmpSize(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  ByteReader reader(bytes, {"BMP"});
  const auto magic = reader.Bytes(2);
  if (magic[0] != 'B' || magic[1] != 'M') reader.Fail("no BM signature");
  reader.Seek(14);
  const std::uint32_t headerSize = reader.U32LE();
  const detail::Header header = detail::ReadInfoHeader(reader, 14, headerSize);
  detail::CheckPictureSize(header.width, header.height, limits, "BMP");
  return {static_cast<int>(header.width), static_cast<int>(header.height)};
}

// The caller gives no length, so reading goes in two steps: the first 18 bytes yield the header
// size, and that bounds the second reader. The caller must have at least those 18 bytes and the
// header they declare readable.
std::uint64_t DeclaredBmpSize(const std::uint8_t* header, const DecodeLimits& limits) {
  if (header == nullptr) throw ImageError("BMP: no image");
  // The file header and the first fields of the info header tell how far the image reaches.
  constexpr std::size_t kPeekBytes = 14 + 4;
  ByteReader peek({header, kPeekBytes}, {"BMP"});
  const auto magic = peek.Bytes(2);
  if (magic[0] != 'B' || magic[1] != 'M') peek.Fail("no BM signature");
  const std::uint32_t fileSize = peek.U32LE();
  peek.Skip(4);
  const std::uint32_t pixelOffset = peek.U32LE();
  const std::uint32_t headerSize = peek.U32LE();
  // Checked before the second reader is built, because its span is computed from headerSize.
  if (headerSize != detail::kCoreHeaderBytes && (headerSize < detail::kInfoHeaderBytes || headerSize > detail::kLargestHeaderBytes)) {
    peek.Fail("unsupported info header size " + std::to_string(headerSize));
  }
  // Room for the largest info header read plus the bit-field masks that may follow it; only
  // what the header declares is read.
  ByteReader reader({header, 14 + static_cast<std::size_t>(std::max(headerSize, detail::kInfoHeaderBytes)) + 16}, {"BMP"});
  reader.Seek(14 + 4);  // past the header size, read above
  const detail::Header info = detail::ReadInfoHeader(reader, 14, headerSize);
  detail::CheckPictureSize(info.width, info.height, limits, "BMP");
  std::uint64_t size;
  if (info.compression == detail::kRle8 || info.compression == detail::kRle4) {
    // The length of run-length data cannot be worked out from the dimensions, so the declared data
    // size is used, or the file size field when that is 0.
    size = info.dataSize != 0 ? static_cast<std::uint64_t>(pixelOffset) + info.dataSize : fileSize;
  } else {
    const std::uint64_t stride = (static_cast<std::uint64_t>(info.width) * info.bitsPerPixel + 31) / 32 * 4;
    // For 3x2 pixels at 24 bits with offset 54 the stride is 12 and the result 54 + 24 = 78. The
    // last row counts with its padding here, although DecodeUncompressed accepts a file without
    // it.
    size = static_cast<std::uint64_t>(pixelOffset) + stride * static_cast<std::uint64_t>(info.height);
  }
  if (size > limits.maxFileBytes) throw ImageError("BMP: the image is larger than allowed");
  return size;
}

}  // namespace imaging
