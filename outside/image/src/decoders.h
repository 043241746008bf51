#pragma once
// The decoders of the single formats, behind DecodePicture and the photo streams, and the row
// sinks they share.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/photo_stream.h"
#include "image/picture.h"

typedef struct tiff TIFF;

namespace imaging::detail {

// Refuses a declared picture size that is not positive or passes the limits.
void CheckPictureSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits,
                      std::string_view format);

// A colour value with coverage alpha laid over the background's value; premultiplied when the
// value is already multiplied by its alpha.
inline std::uint8_t BlendOver(unsigned value, unsigned alpha, unsigned back, bool premultiplied) noexcept {
  // a * b / 255, rounded.
  const auto mulDiv255 = [](unsigned a, unsigned b) {
    const unsigned product = a * b + 128;
    return (product + (product >> 8)) >> 8;
  };
  const unsigned own = premultiplied ? value : mulDiv255(value, alpha);
  const unsigned total = own + mulDiv255(back, 255 - alpha);
  return static_cast<std::uint8_t>(total < 255 ? total : 255);
}

// Rows as a decoder makes them, top to bottom: B, G, R, or B, G, R, A with channels 4.
class DecodedRowSink {
 public:
  virtual void Row(const std::uint8_t* pixels, int channels) = 0;

 protected:
  ~DecodedRowSink() = default;
};

// Collects decoded rows into a picture and its alpha (kept apart, not yet flattened).
class PictureCollector final : public DecodedRowSink {
 public:
  PictureCollector(Size size, bool alpha, bool premultiplied, const DecodeLimits& limits);
  void Row(const std::uint8_t* pixels, int channels) override;
  DecodedPicture Take() noexcept { return std::move(decoded_); }

 private:
  DecodedPicture decoded_;
  int next_ = 0;
};

// Lays decoded rows over the background and hands them on as B, G, R rows.
class RowFlattener final : public DecodedRowSink {
 public:
  RowFlattener(RowSink& sink, Colour background, bool premultiplied, std::vector<std::uint8_t>& buffer, int width);
  void Row(const std::uint8_t* pixels, int channels) override;

 private:
  RowSink& sink_;
  std::uint8_t back_[3];
  bool premultiplied_;
  std::vector<std::uint8_t>& buffer_;
  int width_;
};

// A BMP file ("BM" header), or a packed DIB: one without the file header (info header, colour
// table and pixels, as on the clipboard).
enum class BmpLayout { File, PackedDib };
DecodedPicture DecodeBmp(std::span<const std::uint8_t> bytes, BmpLayout layout, const DecodeLimits& limits);

// Where the rows of an uncompressed 24-bit BMP file image lie, for reading them in place.
struct PlainBmpRows {
  Size size;
  std::size_t top = 0;       // offset of the top row
  std::ptrdiff_t step = 0;   // from one row to the one below (negative for a bottom-up picture)
};
// Nothing for any other kind of BMP image; ImageError when the headers are not sane or the rows
// run past the bytes.
std::optional<PlainBmpRows> FindPlainBmpRows(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

DecodedPicture DecodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Size minimum);
DecodedPicture DecodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
DecodedPicture DecodeTiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

// The PNG decoder: the header is read when it is made, the rows by Decode.
class PngDecoder {
 public:
  // A PNG in memory (kept alive by the caller; its chunks are checked first), or an open file
  // (not owned) read in blocks through buffer. ImageError for a damaged header or a size past
  // the limits.
  PngDecoder(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
  PngDecoder(int fd, std::vector<std::uint8_t>& buffer, const DecodeLimits& limits);
  ~PngDecoder();
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  Size Dimensions() const noexcept { return size_; }
  bool HasAlpha() const noexcept { return hasAlpha_; }
  // The most memory Decode takes: rows, or every row of an interlaced picture.
  std::uint64_t MemoryNeeded() const;
  // Each row to sink, with alpha when the picture has it; rows holds the decoded rows.
  void Decode(DecodedRowSink& sink, std::vector<std::uint8_t>& rows);

 private:
  struct Job;
  void Begin(const DecodeLimits& limits);
  [[noreturn]] void Fail() const;
  unsigned Channels() const noexcept { return hasAlpha_ ? 4u : 3u; }

  std::unique_ptr<Job> job_;
  Size size_;
  bool hasAlpha_ = false;
  bool interlaced_ = false;
};

// The TIFF decoder: the first picture's directory is read when it is made, the rows by Decode,
// strip by strip when the rows are stored in strips from the top, otherwise all at once. The
// colours come multiplied by their alpha.
class TiffDecoder {
 public:
  TiffDecoder(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
  // An open file (not owned) of size bytes.
  TiffDecoder(int fd, std::uint64_t size, const DecodeLimits& limits);
  ~TiffDecoder();
  TiffDecoder(const TiffDecoder&) = delete;
  TiffDecoder& operator=(const TiffDecoder&) = delete;

  Size Dimensions() const noexcept { return size_; }
  bool HasAlpha() const noexcept { return hasAlpha_; }
  std::uint64_t MemoryNeeded() const;
  void Decode(DecodedRowSink& sink, std::vector<std::uint8_t>& rows);

 private:
  struct Input;
  struct TiffCloser {
    void operator()(TIFF* tiff) const;
  };
  void Begin(const DecodeLimits& limits);
  ImageError Error(const std::string& what) const;

  std::unique_ptr<Input> input_;
  std::unique_ptr<TIFF, TiffCloser> tiff_;  // after input_, so it closes first
  Size size_;
  bool hasAlpha_ = false;
  bool byStrips_ = false;
  int rowsPerStrip_ = 1;
};

}  // namespace imaging::detail
