#include "photo_conversion.h"

#include <span>

#include "image/image.h"
#include "image/picture.h"
#include "platform/text.h"

namespace projara {
namespace {

// Runs one filter on working; on success the result replaces it (held in storage).
void ApplyFilter(TavConvertBitmapProc convert, const FilterParam& filter, std::span<const std::uint8_t>& working,
                 std::vector<std::uint8_t>& storage) {
  const int sourceSize = static_cast<int>(working.size());
  const int needed = convert(working.data(), sourceSize, nullptr, 0, &filter, 1);
  if (needed <= 0) return;
  std::vector<std::uint8_t> output(static_cast<std::size_t>(needed));
  if (convert(working.data(), sourceSize, output.data(), needed, &filter, 0) != kChromiraOk) return;
  storage = std::move(output);
  working = storage;
}

}  // namespace

std::string ConvertPhoto(const PhotoJob& job, const PhotoSettings& settings, const std::filesystem::path& output) noexcept {
  try {
    BitmapImage image;
    if (!image.Load(job.source.c_str())) return image.LastError();
    // Transparent parts go over the slide's background whether or not the photo is shrunk.
    image.SetBackColor(settings.backColour);
    const imaging::Size size{image.GetBitmapWidth(), image.GetBitmapHeight()};
    if (size.width > settings.width || size.height > settings.height) {
      const imaging::Size fitted = imaging::FitInside(size, {settings.width, settings.height});
      if (!image.Resize(fitted.width, fitted.height)) return image.LastError();
    }
    // A damaged picture may load and fail only when its pixels are decoded.
    int bytes = 0;
    const std::uint8_t* bmp = image.GetBitmapData(&bytes);
    if (bmp == nullptr || bytes <= 0) return image.LastError().empty() ? "no pixels" : image.LastError();

    // The picture as the object holds it until a filter changes it: no copy without filters.
    std::span<const std::uint8_t> working(bmp, static_cast<std::size_t>(bytes));
    std::vector<std::uint8_t> filtered;
    if (settings.filter) {
      for (const FilterParam& filter : job.filters) ApplyFilter(settings.filter, filter, working, filtered);
    }
    if (!SaveBitmapAsJpeg(platform::ToUtf16(output.string()).c_str(), working.data(), settings.width, settings.height,
                          kJpegSizeFitShrinkOnly, settings.backColour, settings.imageFlag)) {
      return "the JPEG cannot be written";
    }
    return {};
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace projara
