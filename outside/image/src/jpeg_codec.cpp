// JPEG through libjpeg-turbo: header reading, decoding at a reduced DCT scale, and baseline
// encoding. libjpeg reports errors by calling back; the callback jumps back to the setjmp in a
// function whose own locals are all trivial, so no C++ destructor is skipped, and the objects
// that need cleaning up live in the caller.

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "decoders.h"
#include "platform/jpeg_errors.h"

namespace imaging {
namespace {

using platform::JpegAbortWith;
using platform::JpegErrorManager;

// State of one decoding; it lives in DecodeJpeg's frame so that the jump skips no destructor.
struct DecodeJob {
  jpeg_decompress_struct info{};
  JpegErrorManager error{};
  jpeg_progress_mgr progress{};
  std::span<const std::uint8_t> bytes;
  const DecodeLimits* limits = nullptr;
  Size minimum;
  bool headerOnly = false;
  Size sourceSize;
  Picture picture;
  std::vector<std::uint8_t> cmykRow;

  ~DecodeJob() { jpeg_destroy_decompress(&info); }
};

// Adobe writes CMYK inverted; other writers store plain ink values.
void CmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned c = inverted ? cmyk[0] : 255 - cmyk[0];
    const unsigned m = inverted ? cmyk[1] : 255 - cmyk[1];
    const unsigned y = inverted ? cmyk[2] : 255 - cmyk[2];
    const unsigned k = inverted ? cmyk[3] : 255 - cmyk[3];
    bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
  }
}

// Returns false when libjpeg reported an error (the message is in job.error). C++ exceptions
// (the picture size checks, memory) pass through: no libjpeg frame is active when they start.
bool RunDecode(DecodeJob& job) {
  if (setjmp(job.error.jump)) return false;
  jpeg_decompress_struct& info = job.info;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = static_cast<long>(std::min<std::int64_t>(job.limits->maxPixels * 8, 1l << 31));
  job.progress.progress_monitor = platform::JpegLimitScans;
  info.progress = &job.progress;
  jpeg_mem_src(&info, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
  jpeg_read_header(&info, TRUE);
  job.sourceSize = {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  detail::CheckPictureSize(info.image_width, info.image_height, *job.limits, "JPEG");
  if (job.headerOnly) return true;

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info.dct_method = JDCT_ISLOW;
  // The smallest of the fast scales whose output still covers the size asked for.
  info.scale_denom = 8;
  const bool whole = job.minimum.width <= 0 && job.minimum.height <= 0;
  for (const unsigned eighths : {1u, 2u, 4u, 8u}) {
    if (whole && eighths < 8) continue;
    info.scale_num = eighths;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width >= static_cast<unsigned>(job.minimum.width) &&
        info.output_height >= static_cast<unsigned>(job.minimum.height)) {
      break;
    }
  }
  // A picture decoded at a reduced scale is shrunk further anyway: plain chroma upsampling
  // (merged with the colour conversion) then costs nothing visible and saves a fifth of the time.
  if (info.scale_num < info.scale_denom) info.do_fancy_upsampling = FALSE;
  job.picture = Picture(static_cast<int>(info.output_width), static_cast<int>(info.output_height), *job.limits);
  if (cmyk) job.cmykRow.resize(static_cast<std::size_t>(info.output_width) * 4);

  jpeg_start_decompress(&info);
  if (info.output_components != (cmyk ? 4 : 3)) JpegAbortWith(reinterpret_cast<j_common_ptr>(&info), "unexpected colour components");
  std::array<JSAMPROW, 16> rows;
  while (info.output_scanline < info.output_height) {
    const int first = static_cast<int>(info.output_scanline);
    if (cmyk) {
      rows[0] = job.cmykRow.data();
      jpeg_read_scanlines(&info, rows.data(), 1);
      CmykToBgr(job.cmykRow.data(), job.picture.Row(first), job.picture.Width(), info.saw_Adobe_marker);
      continue;
    }
    const int count = std::min<int>(rows.size(), static_cast<int>(info.output_height) - first);
    for (int i = 0; i < count; ++i) rows[i] = job.picture.Row(first + i);
    jpeg_read_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
  }
  jpeg_finish_decompress(&info);
  return true;
}

DecodeJob& Run(DecodeJob& job) {
  platform::InstallJpegErrorManager(job.error, job.info);
  if (!RunDecode(job)) throw ImageError(std::string("JPEG: ") + job.error.message);
  return job;
}

struct EncodeJob {
  jpeg_compress_struct info{};
  JpegErrorManager error{};
  const Picture* picture = nullptr;
  int quality = 90;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  ~EncodeJob() {
    jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

bool RunEncode(EncodeJob& job) {
  if (setjmp(job.error.jump)) return false;
  jpeg_compress_struct& info = job.info;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &job.buffer, &job.size);
  info.image_width = static_cast<JDIMENSION>(job.picture->Width());
  info.image_height = static_cast<JDIMENSION>(job.picture->Height());
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);  // JFIF, 4:2:0, Huffman tables of the standard, sequential
  jpeg_set_quality(&info, job.quality, TRUE);
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);
  std::array<JSAMPROW, 16> rows;
  while (info.next_scanline < info.image_height) {
    const int first = static_cast<int>(info.next_scanline);
    const int count = std::min<int>(rows.size(), static_cast<int>(info.image_height) - first);
    for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(job.picture->Row(first + i));
    jpeg_write_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

Size ReadJpegSize(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  DecodeJob job;
  job.bytes = bytes;
  job.limits = &limits;
  job.headerOnly = true;
  return Run(job).sourceSize;
}

namespace detail {

DecodedPicture DecodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Size minimum) {
  DecodeJob job;
  job.bytes = bytes;
  job.limits = &limits;
  job.minimum = minimum;
  return {std::move(Run(job).picture), {}, false};
}

}  // namespace detail

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality) {
  if (picture.Empty()) throw ImageError("JPEG: no picture to write");
  EncodeJob job;
  job.picture = &picture;
  job.quality = std::clamp(quality, 1, 100);
  platform::InstallJpegErrorManager(job.error, job.info);
  if (!RunEncode(job)) throw ImageError(std::string("JPEG: ") + job.error.message);
  return {job.buffer, job.buffer + job.size};
}

}  // namespace imaging
