#pragma once
// The JPEG decoder behind DecodeJpeg and the photo streams: the header is read when it is made,
// the pixels are decoded row by row at a reduced DCT scale into a sink.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "image/photo_stream.h"
#include "platform/jpeg_errors.h"

namespace imaging::detail {

class JpegDecoder {
 public:
  // Reads the header of a JPEG in memory (kept alive by the caller), or of an open file (not
  // owned) read in blocks through buffer. ImageError for a damaged header or a size past the
  // limits; the file's read errors with the system's reason.
  JpegDecoder(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
  JpegDecoder(int fd, std::vector<std::uint8_t>& buffer, const DecodeLimits& limits);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  Size Dimensions() const noexcept { return size_; }
  // The output size at the smallest of libjpeg's scales (1/8, 1/4, 1/2, 1) that still covers
  // minimum in both directions; a zero minimum means full size.
  Size ChooseScale(Size minimum);
  // The most memory decoding for minimum takes: libjpeg's state and rows, and for a picture of
  // several scans (progressive) the coefficients of the whole picture.
  std::uint64_t MemoryNeeded(Size minimum);
  // Decodes at the scale for minimum, each row (B, G, R) to sink; rows is the buffer they are
  // decoded into. With a memoryLimit (0: the limits' own), libjpeg refuses to allocate more.
  // Returns the size decoded. ImageError for damaged or truncated data; the sink's exceptions pass.
  Size Decode(Size minimum, std::uint64_t memoryLimit, RowSink& sink, std::vector<std::uint8_t>& rows);

 private:
  struct FileSource;
  template <class Work>
  void ReleasingOnFailure(Work&& work);
  void Begin();
  void CheckHeader();
  [[noreturn]] void Fail() const;

  jpeg_decompress_struct info_{};
  platform::JpegErrorManager error_{};
  jpeg_progress_mgr progress_{};
  DecodeLimits limits_;
  std::unique_ptr<FileSource> file_;
  Size size_;
};

}  // namespace imaging::detail
