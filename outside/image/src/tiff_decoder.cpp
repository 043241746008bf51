// TIFF through libtiff's RGBA reader, which covers every photometric interpretation, bit depth
// and compression libtiff knows. The first picture of the file is read. Errors and warnings are
// caught per file (no process-wide handler), and libtiff's single allocations are capped.

#include <algorithm>
#include <cstring>
#include <tiffio.h>

#include "decoders.h"

namespace imaging::detail {
namespace {

struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  std::uint64_t offset = 0;
  std::string error;
};

tmsize_t OnRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size < 0) return -1;
  const std::uint64_t available = file->offset < file->bytes.size() ? file->bytes.size() - file->offset : 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), available);
  if (count > 0) std::memcpy(buffer, file->bytes.data() + file->offset, static_cast<std::size_t>(count));
  file->offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = file->offset;
  if (whence == SEEK_END) base = file->bytes.size();
  // Offsets past the end are allowed, as for a file; reads there return nothing.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  file->offset = base + offset;
  return file->offset;
}

int OnClose(thandle_t) { return 0; }
toff_t OnSize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }

int OnError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  auto* file = static_cast<MemoryFile*>(userData);
  if (file->error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    file->error = std::string(module ? module : "") + (module ? ": " : "") + text;
  }
  return 1;  // handled: the process-wide handler is not called
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffDeleter {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

bool HasAlpha(TIFF* tiff) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds)) return false;
  return std::any_of(kinds, kinds + count,
                     [](std::uint16_t kind) { return kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA; });
}

}  // namespace

DecodedPicture DecodeTiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  MemoryFile file{bytes, 0, {}};
  const auto fail = [&](const std::string& what) -> ImageError {
    return ImageError("TIFF: " + what + (file.error.empty() ? "" : " (" + file.error + ")"));
  };
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  // Strip and tile buffers are sized from the header; a picture within the limits never needs
  // more than its whole raster in one piece.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(std::min<std::int64_t>(limits.maxPixels * 8, 1ll << 31)));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &file);
  // "m": no memory mapping; the bytes are already in memory.
  std::unique_ptr<TIFF, TiffDeleter> tiff(TIFFClientOpenExt("picture", "rm", &file, OnRead, OnWrite, OnSeek, OnClose,
                                                            OnSize, nullptr, nullptr, options.get()));
  if (!tiff) throw fail("not a readable TIFF file");

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
    throw fail("no picture size");
  }
  CheckPictureSize(width, height, limits, "TIFF");
  char reason[1024] = {};
  if (!TIFFRGBAImageOK(tiff.get(), reason)) throw fail(std::string("unsupported picture: ") + reason);

  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  file.error.clear();  // complaints about optional tags while opening do not stop the picture
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    throw fail("damaged picture data");
  }
  // The reader calls the error handler and still succeeds for some damage; refuse it too.
  if (!file.error.empty()) throw fail("damaged picture data");

  DecodedPicture decoded{Picture(static_cast<int>(width), static_cast<int>(height), limits), {}, true};
  const bool alpha = HasAlpha(tiff.get());
  if (alpha) decoded.alpha.resize(raster.size());
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* out = decoded.picture.Row(static_cast<int>(y));
    const std::uint32_t* in = raster.data() + static_cast<std::size_t>(y) * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = in[x];
      out[3 * x] = static_cast<std::uint8_t>(TIFFGetB(pixel));
      out[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(pixel));
      out[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetR(pixel));
      if (alpha) decoded.alpha[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(TIFFGetA(pixel));
    }
  }
  return decoded;
}

}  // namespace imaging::detail
