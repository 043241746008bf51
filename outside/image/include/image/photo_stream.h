#pragma once
// Photos converted while their rows stream: a photo file decoded row by row and shrunk as the
// rows arrive, and a JPEG written row by row into a file. A large photo then never stands in
// memory whole: a JPEG is decoded at the smallest of libjpeg's scales that covers the size
// asked for, PNG rows and TIFF strips are shrunk as they are decoded. The formats that cannot
// stream (a progressive JPEG's coefficients, an interlaced PNG, a tiled TIFF, a BMP) say how much
// memory they need before they take it, so that a caller can wait for room.
//
// Objects are independent: different photos may be converted on different threads at once, each
// thread with its own StreamScratch.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "image/picture.h"

namespace imaging {

// Quality of every JPEG the library writes: photos shown at screen size, so artefacts stay
// invisible while files stay small.
inline constexpr int kJpegWriteQuality = 90;

// Receives a picture row by row, top to bottom: width pixels of three bytes B, G, R. May throw;
// the exception ends the conversion and passes to its caller.
class RowSink {
 public:
  virtual void Row(const std::uint8_t* bgr) = 0;

 protected:
  ~RowSink() = default;
};

// Buffers one thread reuses from photo to photo (file reads, decoded rows, resampling sums, the
// encoder's output block), so that a worker converting many photos allocates and faults them in
// once. Their contents mean nothing between uses. Used by one conversion at a time.
struct StreamScratch {
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> flattened;
  std::vector<std::int32_t> sums;
  std::vector<std::uint16_t> column;
  std::vector<std::uint8_t> resampled;
  std::vector<std::uint8_t> output;
};

// A photo file opened for conversion: its header is read, its pixels not yet.
class PhotoStream {
 public:
  // Opens a photo (BMP, DIB, JPEG, PNG or TIFF, found by its content) and reads its header. Only
  // a regular file is opened, never blocking: a named pipe, a device or a folder is refused at
  // once. Throws ImageError saying why the file cannot be used (the system's reason for a file
  // that cannot be opened). scratch must outlive the stream.
  static std::unique_ptr<PhotoStream> Open(const std::filesystem::path& path, StreamScratch& scratch,
                                           const DecodeLimits& limits = {});
  virtual ~PhotoStream() = default;

  // The picture's size in pixels.
  virtual Size Dimensions() const noexcept = 0;
  // The most memory Read(target) allocates beyond the scratch, in bytes: the decoder's state,
  // and the whole picture where the format cannot stream.
  virtual std::uint64_t MemoryNeeded(Size target) const = 0;
  // Decodes the picture resampled to exactly target (shrinking by area averaging), transparent
  // parts laid over background, and hands each row to sink as soon as it is made. Throws
  // ImageError for damaged or truncated data; the sink's exceptions pass. Called once.
  virtual void Read(Size target, Colour background, RowSink& sink) = 0;
};

// Where an encoder's bytes go, one block at a time.
class ByteOutput {
 public:
  // Throws ImageError when the bytes cannot be written.
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;

 protected:
  ~ByteOutput() = default;
};

// Writes to an open file descriptor (not owned); a failed write throws ImageError with the
// system's reason (a full disk says so).
class FileOutput final : public ByteOutput {
 public:
  explicit FileOutput(int fd) noexcept : fd_(fd) {}
  void Write(std::span<const std::uint8_t> bytes) override;

 private:
  int fd_;
};

// Encodes rows into a baseline JPEG (JFIF, 4:2:0, the given quality 1..100), passing the bytes
// to output in blocks of the scratch's output buffer as they are made. Every one of size.height
// rows must be given, then Finish.
class JpegStreamWriter final : public RowSink {
 public:
  JpegStreamWriter(ByteOutput& output, Size size, int quality, StreamScratch& scratch);
  ~JpegStreamWriter();
  JpegStreamWriter(const JpegStreamWriter&) = delete;
  JpegStreamWriter& operator=(const JpegStreamWriter&) = delete;

  void Row(const std::uint8_t* bgr) override;
  // Ends the JPEG and writes what is left of it. ImageError when rows are missing or on failure.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Collects rows into a picture of the given size.
class PictureSink final : public RowSink {
 public:
  explicit PictureSink(Size size, const DecodeLimits& limits = {}) : picture_(size.width, size.height, limits) {}
  void Row(const std::uint8_t* bgr) override;
  // The picture; complete once every row was given.
  Picture Take() noexcept { return std::move(picture_); }

 private:
  Picture picture_;
  int next_ = 0;
};

// Hands the rows of a BMP file image in memory to sink, resampled to exactly target, transparent
// parts over background. An uncompressed 24-bit image is read in place; other kinds are decoded
// first. Throws ImageError when the image is not a sane BMP.
void StreamBmpImage(std::span<const std::uint8_t> image, Size target, Colour background, RowSink& sink,
                    StreamScratch& scratch, const DecodeLimits& limits = {});

}  // namespace imaging
