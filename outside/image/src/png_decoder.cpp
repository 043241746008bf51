// PNG through libpng's full interface: every colour type and depth is turned into 8-bit B,G,R
// (with alpha when the file has an alpha channel or a transparent colour). Sample values are
// taken as stored; gamma chunks are not applied, as other viewers of such photos do. A picture
// that is not interlaced is decoded one row at a time; an interlaced one needs all its rows.
// libpng reports errors by longjmp; as with JPEG the jump lands in a function without
// non-trivial locals.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
constexpr std::size_t kFileBlockBytes = 64 * 1024;
// libpng's and zlib's own state: the inflate window, a palette, one chunk being read.
constexpr std::uint64_t kDecoderStateBytes = 512 * 1024;
// Chunks a photo does not need, skipped unread instead of kept in memory: texts, colour profiles,
// suggested palettes, metadata.
constexpr png_byte kSkippedChunks[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0',
                                       'i', 'C', 'C', 'P', '\0', 's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0'};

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

}  // namespace

struct PngDecoder::Job {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The input: bytes in memory, or a file read in blocks through buffer.
  std::span<const std::uint8_t> bytes;
  int fd = -1;
  std::uint8_t* buffer = nullptr;
  std::size_t capacity = 0;
  std::size_t buffered = 0;  // bytes of the current block
  std::size_t used = 0;      // bytes of it handed to libpng
  std::uint64_t offset = 0;  // bytes handed to libpng so far
  char message[160] = {};

  ~Job() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }

  static void OnRead(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<Job*>(png_get_io_ptr(png));
    if (job->fd < 0) {
      if (length > job->bytes.size() - job->offset) png_error(png, "the file is truncated");
      std::memcpy(data, job->bytes.data() + job->offset, length);
      job->offset += length;
      return;
    }
    while (length > 0) {
      if (job->used == job->buffered) {
        ssize_t n;
        do {
          n = ::read(job->fd, job->buffer, job->capacity);
        } while (n < 0 && errno == EINTR);
        if (n < 0) png_error(png, std::strerror(errno));
        if (n == 0) png_error(png, "the file is truncated");
        job->buffered = static_cast<std::size_t>(n);
        job->used = 0;
      }
      const std::size_t count = std::min(length, job->buffered - job->used);
      std::memcpy(data, job->buffer + job->used, count);
      job->used += count;
      job->offset += count;
      data += count;
      length -= count;
    }
  }

  [[noreturn]] static void OnError(png_structp png, png_const_charp text) {
    auto* job = static_cast<Job*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", text);
    png_longjmp(png, 1);
  }

  static void OnWarning(png_structp, png_const_charp) {}
};

namespace {

// Runs libpng calls; false when libpng reported an error (its text is in the job's message).
template <class Call>
bool Guarded(png_structp png, Call call) {
  if (setjmp(png_jmpbuf(png))) return false;
  call();
  return true;
}

}  // namespace

PngDecoder::PngDecoder(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) : job_(std::make_unique<Job>()) {
  CheckChunks(bytes);
  job_->bytes = bytes;
  Begin(limits);
}

PngDecoder::PngDecoder(int fd, std::vector<std::uint8_t>& buffer, const DecodeLimits& limits)
    : job_(std::make_unique<Job>()) {
  buffer.resize(std::max(buffer.size(), kFileBlockBytes));
  job_->fd = fd;
  job_->buffer = buffer.data();
  job_->capacity = buffer.size();
  Begin(limits);
}

PngDecoder::~PngDecoder() = default;

void PngDecoder::Fail() const {
  throw ImageError(std::string("PNG: ") + job_->message + " at byte " + std::to_string(job_->offset));
}

void PngDecoder::Begin(const DecodeLimits& limits) {
  Job& job = *job_;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, Job::OnError, Job::OnWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  if (!job.png || !job.info) throw std::bad_alloc();
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  const bool read = Guarded(job.png, [&] {
    png_structp png = job.png;
    png_infop info = job.info;
    png_set_read_fn(png, &job, Job::OnRead);
    png_set_user_limits(png, static_cast<png_uint_32>(limits.maxSide), static_cast<png_uint_32>(limits.maxSide));
    png_set_chunk_malloc_max(png, kLargestChunkBytes);
    png_set_chunk_cache_max(png, kMostCachedChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, static_cast<int>(sizeof kSkippedChunks / 5));
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    hasAlpha_ = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    interlaced_ = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  });
  if (!read) Fail();
  CheckPictureSize(width, height, limits, "PNG");
  size_ = {static_cast<int>(width), static_cast<int>(height)};
}

std::uint64_t PngDecoder::MemoryNeeded() const {
  const std::uint64_t pixels = static_cast<std::uint64_t>(size_.width) * static_cast<std::uint64_t>(size_.height);
  // libpng's two rows of up to 8 bytes a pixel (16-bit RGBA before scaling), ours of 4; an
  // interlaced picture keeps all its rows.
  const std::uint64_t rows = static_cast<std::uint64_t>(size_.width) * 8 * 3;
  return kDecoderStateBytes + rows + (interlaced_ ? pixels * Channels() : 0);
}

void PngDecoder::Decode(DecodedRowSink& sink, std::vector<std::uint8_t>& rows) {
  Job& job = *job_;
  unsigned channels = 0;
  const bool ready = Guarded(job.png, [&] {
    png_structp png = job.png;
    png_set_expand(png);  // palette to RGB, small grey depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, job.info);
    channels = png_get_channels(png, job.info);
  });
  if (!ready) Fail();
  if (channels != Channels()) throw ImageError("PNG: unexpected channel count");

  const std::size_t rowBytes = static_cast<std::size_t>(size_.width) * channels;
  if (!interlaced_) {
    rows.resize(rowBytes);
    for (int y = 0; y < size_.height; ++y) {
      if (!Guarded(job.png, [&] { png_read_row(job.png, rows.data(), nullptr); })) Fail();
      sink.Row(rows.data(), static_cast<int>(channels));
    }
  } else {
    // The passes of an interlaced picture fill every row several times, so all rows are held
    // (in a buffer of its own: the reused row buffer would keep that size).
    std::vector<std::uint8_t> picture(rowBytes * static_cast<std::size_t>(size_.height));
    std::vector<png_bytep> pointers(static_cast<std::size_t>(size_.height));
    for (int y = 0; y < size_.height; ++y) pointers[static_cast<std::size_t>(y)] = picture.data() + rowBytes * static_cast<std::size_t>(y);
    if (!Guarded(job.png, [&] { png_read_image(job.png, pointers.data()); })) Fail();
    for (int y = 0; y < size_.height; ++y) sink.Row(pointers[static_cast<std::size_t>(y)], static_cast<int>(channels));
  }
  // What follows the pixels (text, time, the end marker) is not needed and not checked.
}

DecodedPicture DecodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  PngDecoder decoder(bytes, limits);
  PictureCollector collector(decoder.Dimensions(), decoder.HasAlpha(), false, limits);
  std::vector<std::uint8_t> rows;
  decoder.Decode(collector, rows);
  return collector.Take();
}

}  // namespace imaging::detail
