// PNG through libpng's full interface: every colour type and depth is turned into 8-bit B,G,R
// (with alpha when the file has an alpha channel or a transparent colour). Sample values are
// taken as stored; gamma chunks are not applied, as other viewers of such photos do.
// libpng reports errors by longjmp; as with JPEG the jump lands in a function without
// non-trivial locals.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "byte_reader.h"
#include "decoders.h"

namespace imaging::detail {
namespace {

constexpr png_alloc_size_t kLargestChunkBytes = 8 << 20;  // text and profile chunks included
constexpr png_uint_32 kMostCachedChunks = 128;

struct DecodeJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
  const DecodeLimits* limits = nullptr;
  char message[128] = {};
  Picture picture;
  std::vector<std::uint8_t> bgra;  // only for pictures with alpha
  std::vector<png_bytep> rows;
  bool hasAlpha = false;

  ~DecodeJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void OnRead(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<DecodeJob*>(png_get_io_ptr(png));
  if (length > job->bytes.size() - job->offset) png_error(png, "the file is truncated");
  std::memcpy(data, job->bytes.data() + job->offset, length);
  job->offset += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp text) {
  auto* job = static_cast<DecodeJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", text);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Walks the chunk list before libpng sees it: every chunk must lie inside the file, and no
// chunk but the pixel data may be larger than kLargestChunkBytes. libpng sizes its buffer from
// a chunk's declared length, so a few bytes could otherwise claim gigabytes.
void CheckChunks(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes, {"PNG"});
  reader.Skip(8);  // signature
  while (reader.Remaining() > 0) {
    const auto header = reader.Bytes(8);
    const std::uint32_t length = platform::LoadU32BE(header.data());
    const bool pixels = std::equal(header.begin() + 4, header.end(), "IDAT");
    if (!pixels && length > kLargestChunkBytes) reader.Fail("chunk of " + std::to_string(length) + " bytes is too large");
    if (static_cast<std::uint64_t>(length) + 4 > reader.Remaining()) reader.Fail("chunk runs past the end of the file");
    reader.Skip(length + 4);  // data and CRC
    if (std::equal(header.begin() + 4, header.end(), "IEND")) break;
  }
}

// Returns false when libpng reported an error (its text is in job.message).
bool RunDecode(DecodeJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_structp png = job.png;
  png_infop info = job.info;
  png_set_read_fn(png, &job, OnRead);
  png_set_user_limits(png, static_cast<png_uint_32>(job.limits->maxSide), static_cast<png_uint_32>(job.limits->maxSide));
  png_set_chunk_malloc_max(png, kLargestChunkBytes);
  png_set_chunk_cache_max(png, kMostCachedChunks);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  CheckPictureSize(width, height, *job.limits, "PNG");
  const int colourType = png_get_color_type(png, info);
  job.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  png_set_expand(png);  // palette to RGB, small grey depths to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const unsigned channels = png_get_channels(png, info);
  if (channels != (job.hasAlpha ? 4u : 3u)) png_error(png, "unexpected channel count");

  job.picture = Picture(static_cast<int>(width), static_cast<int>(height), *job.limits);
  job.rows.resize(height);
  if (job.hasAlpha) {
    job.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = job.bgra.data() + static_cast<std::size_t>(y) * width * 4;
  } else {
    for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = job.picture.Row(static_cast<int>(y));
  }
  png_read_image(png, job.rows.data());
  // What follows the pixels (text, time, the end marker) is not needed and not checked.
  return true;
}

}  // namespace

DecodedPicture DecodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  CheckChunks(bytes);
  DecodeJob job;
  job.bytes = bytes;
  job.limits = &limits;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  if (!job.png || !job.info) throw std::bad_alloc();
  if (!RunDecode(job)) throw ImageError(std::string("PNG: ") + job.message + " at byte " + std::to_string(job.offset));

  DecodedPicture decoded{std::move(job.picture), {}, false};
  if (job.hasAlpha) {
    const int width = decoded.picture.Width();
    decoded.alpha.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(decoded.picture.Height()));
    for (int y = 0; y < decoded.picture.Height(); ++y) {
      const std::uint8_t* in = job.rows[static_cast<std::size_t>(y)];
      std::uint8_t* out = decoded.picture.Row(y);
      std::uint8_t* alpha = decoded.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = 0; x < width; ++x) {
        std::memcpy(out + 3 * x, in + 4 * x, 3);
        alpha[x] = in[4 * x + 3];
      }
    }
  }
  return decoded;
}

}  // namespace imaging::detail
