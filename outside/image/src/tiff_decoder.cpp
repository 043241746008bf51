// TIFF through libtiff's RGBA reader, which covers every photometric interpretation, bit depth
// and compression libtiff knows. The first picture of the file is read: strip by strip when its
// rows are stored in strips from the top, otherwise whole. Errors and warnings are caught per
// file (no process-wide handler), and libtiff's single allocations are capped.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tiffio.h>

#include "decoders.h"

namespace imaging::detail {

// The input: bytes in memory, or an open file read with pread.
struct TiffDecoder::Input {
  std::span<const std::uint8_t> bytes;
  int fd = -1;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::string error;

  static tmsize_t OnRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* input = static_cast<Input*>(handle);
    if (size < 0) return -1;
    const std::uint64_t available = input->offset < input->size ? input->size - input->offset : 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), available));
    if (input->fd < 0) {
      if (count > 0) std::memcpy(buffer, input->bytes.data() + input->offset, count);
      input->offset += count;
      return static_cast<tmsize_t>(count);
    }
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(input->fd, static_cast<char*>(buffer) + done, count - done,
                                static_cast<off_t>(input->offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (input->error.empty()) input->error = std::strerror(errno);
        return -1;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    input->offset += done;
    return static_cast<tmsize_t>(done);
  }

  static tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return -1; }

  static toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
    auto* input = static_cast<Input*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = input->offset;
    if (whence == SEEK_END) base = input->size;
    // Offsets past the end are allowed, as for a file; reads there return nothing.
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    input->offset = base + offset;
    return input->offset;
  }

  static int OnClose(thandle_t) { return 0; }
  static toff_t OnSize(thandle_t handle) { return static_cast<Input*>(handle)->size; }

  static int OnError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
    auto* input = static_cast<Input*>(userData);
    if (input->error.empty()) {
      char text[256];
      std::vsnprintf(text, sizeof text, format, arguments);
      input->error = std::string(module ? module : "") + (module ? ": " : "") + text;
    }
    return 1;  // handled: the process-wide handler is not called
  }

  static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

namespace {

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

bool FileHasAlpha(TIFF* tiff) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds)) return false;
  return std::any_of(kinds, kinds + count,
                     [](std::uint16_t kind) { return kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA; });
}

// libtiff's RGBA pixels (R in the low byte) as B, G, R (and A) bytes.
void ToBgr(const std::uint32_t* in, std::uint8_t* out, int width, bool alpha) {
  const int channels = alpha ? 4 : 3;
  for (int x = 0; x < width; ++x, out += channels) {
    const std::uint32_t pixel = in[x];
    out[0] = static_cast<std::uint8_t>(TIFFGetB(pixel));
    out[1] = static_cast<std::uint8_t>(TIFFGetG(pixel));
    out[2] = static_cast<std::uint8_t>(TIFFGetR(pixel));
    if (alpha) out[3] = static_cast<std::uint8_t>(TIFFGetA(pixel));
  }
}

}  // namespace

void TiffDecoder::TiffCloser::operator()(TIFF* tiff) const { TIFFClose(tiff); }

TiffDecoder::TiffDecoder(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) : input_(std::make_unique<Input>()) {
  input_->bytes = bytes;
  input_->size = bytes.size();
  Begin(limits);
}

TiffDecoder::TiffDecoder(int fd, std::uint64_t size, const DecodeLimits& limits) : input_(std::make_unique<Input>()) {
  input_->fd = fd;
  input_->size = size;
  Begin(limits);
}

TiffDecoder::~TiffDecoder() { tiff_.reset(); }

ImageError TiffDecoder::Error(const std::string& what) const {
  return ImageError("TIFF: " + what + (input_->error.empty() ? "" : " (" + input_->error + ")"));
}

void TiffDecoder::Begin(const DecodeLimits& limits) {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  // Strip and tile buffers are sized from the header; a picture within the limits never needs
  // more than its whole raster in one piece.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(std::min<std::int64_t>(limits.maxPixels * 8, 1ll << 31)));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Input::OnError, input_.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Input::OnWarning, input_.get());
  // "m": no memory mapping; the reads go through the callbacks.
  tiff_.reset(TIFFClientOpenExt("picture", "rm", input_.get(), Input::OnRead, Input::OnWrite, Input::OnSeek,
                                Input::OnClose, Input::OnSize, nullptr, nullptr, options.get()));
  if (!tiff_) throw Error("not a readable TIFF file");
  TIFF* tiff = tiff_.get();
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    throw Error("no picture size");
  }
  CheckPictureSize(width, height, limits, "TIFF");
  char reason[1024] = {};
  if (!TIFFRGBAImageOK(tiff, reason)) throw Error(std::string("unsupported picture: ") + reason);
  size_ = {static_cast<int>(width), static_cast<int>(height)};
  hasAlpha_ = FileHasAlpha(tiff);
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip_ = static_cast<int>(std::clamp<std::uint32_t>(rowsPerStrip, 1, height));
  byStrips_ = !TIFFIsTiled(tiff) && orientation == ORIENTATION_TOPLEFT;
  input_->error.clear();  // complaints about optional tags while opening do not stop the picture
}

std::uint64_t TiffDecoder::MemoryNeeded() const {
  const auto width = static_cast<std::uint64_t>(size_.width);
  const std::uint64_t rows = byStrips_ ? static_cast<std::uint64_t>(rowsPerStrip_) : static_cast<std::uint64_t>(size_.height);
  // The RGBA raster of a strip (or of the whole picture), libtiff's decoded and raw strip or
  // tile buffers, and a converted row.
  const auto stripBytes = static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFIsTiled(tiff_.get()) ? TIFFTileSize(tiff_.get()) : TIFFStripSize(tiff_.get()), 0));
  return width * rows * 4 + 2 * stripBytes + width * 4 + 256 * 1024;
}

void TiffDecoder::Decode(DecodedRowSink& sink, std::vector<std::uint8_t>& rows) {
  TIFF* tiff = tiff_.get();
  const auto width = static_cast<std::size_t>(size_.width);
  const int channels = hasAlpha_ ? 4 : 3;
  std::vector<std::uint32_t> raster;
  rows.resize(width * 4);
  if (!byStrips_) {
    raster.resize(width * static_cast<std::size_t>(size_.height));
    if (!TIFFReadRGBAImageOriented(tiff, static_cast<std::uint32_t>(size_.width), static_cast<std::uint32_t>(size_.height),
                                   raster.data(), ORIENTATION_TOPLEFT, 1)) {
      throw Error("damaged picture data");
    }
    // The reader calls the error handler and still succeeds for some damage; refuse it too.
    if (!input_->error.empty()) throw Error("damaged picture data");
    for (int y = 0; y < size_.height; ++y) {
      ToBgr(raster.data() + width * static_cast<std::size_t>(y), rows.data(), size_.width, hasAlpha_);
      sink.Row(rows.data(), channels);
    }
    return;
  }
  raster.resize(width * static_cast<std::size_t>(rowsPerStrip_));
  for (int top = 0; top < size_.height; top += rowsPerStrip_) {
    if (!TIFFReadRGBAStrip(tiff, static_cast<std::uint32_t>(top), raster.data()) || !input_->error.empty()) {
      throw Error("damaged picture data");
    }
    // The strip's rows stand bottom-up, its last row first.
    const int count = std::min(rowsPerStrip_, size_.height - top);
    for (int i = count - 1; i >= 0; --i) {
      ToBgr(raster.data() + width * static_cast<std::size_t>(i), rows.data(), size_.width, hasAlpha_);
      sink.Row(rows.data(), channels);
    }
  }
}

DecodedPicture DecodeTiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  TiffDecoder decoder(bytes, limits);
  // The RGBA reader gives colours already multiplied by their alpha.
  PictureCollector collector(decoder.Dimensions(), decoder.HasAlpha(), true, limits);
  std::vector<std::uint8_t> rows;
  decoder.Decode(collector, rows);
  return collector.Take();
}

}  // namespace imaging::detail
