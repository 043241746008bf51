/*
 * Turns a photo file into a picture that fits a given box, with or without the filters stored on
 * its element. The target size is worked out first, then the photo is decoded and shrunk, and only
 * then do filters run on the smaller pixels. Both entry points that take an element look for a
 * cached result under a path derived from the photo and its filter list, and fall back to the
 * photo itself. A photo that cannot be loaded comes back as an empty picture.
 */
#include "work_picture.h"

#include "panel_model.h"

#include <vector>

#include "image/image.h"
#include "pavenna/pavenna.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"

namespace pavenna {
namespace fs = std::filesystem;

imaging::Size FittedWorkSize(int width, int height, int maxWidth, int maxHeight) {
  if (width <= maxWidth && height <= maxHeight) return {width, height};
  // A picture no wider in ratio than the box is limited by its height: 300 x 1200 in 320 x 240
  // becomes 300 x 240 / 1200 = 60 wide and 240 high. Otherwise the width limits: 1000 x 500 in 720
  // x 540 becomes 720 x 360.
  if (static_cast<double>(width) / height <= static_cast<double>(maxWidth) / maxHeight) {
    return {std::max(1, platform::RoundToInt(static_cast<double>(width) * maxHeight / height)), maxHeight};
  }
  // The lower bound of 1 keeps a very flat picture from vanishing: 5000 x 1 in a width of 320
  // would round 0.064 down to 0.
  return {maxWidth, std::max(1, platform::RoundToInt(static_cast<double>(height) * maxWidth / width))};
}

Picture LoadWorkPicture(const fs::path& photo, int maxWidth, int maxHeight, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return Picture();
  };
  BitmapImage image;
  if (!image.Load(platform::ToUtf16(photo.string()).c_str())) return fail(image.LastError());
  const imaging::Size size = FittedWorkSize(image.GetBitmapWidth(), image.GetBitmapHeight(), maxWidth, maxHeight);
  // Resampling is skipped when the photo already fits, so its pixels stay as decoded.
  if ((size.width != image.GetBitmapWidth() || size.height != image.GetBitmapHeight()) &&
      !image.Resize(size.width, size.height)) {
    return fail(image.LastError());
  }
  int bytes = 0;
  const std::uint8_t* bmp = image.GetBitmapData(&bytes);
  if (!bmp || bytes <= 0) return fail(image.LastError().empty() ? "no pixels" : image.LastError());
  // A failed conversion is reported through error like the failures above, so callers need only
  // test for an empty picture.
  try {
    return PictureFromBmp(std::span(bmp, static_cast<std::size_t>(bytes)));
  } catch (const std::exception& failure) {
    return fail(failure.what());
  }
}

namespace {

std::vector<FilterParam> FiltersOf(BaseElement* element) {
  // A negative count becomes an empty list; cast directly to size_t it would ask for a huge
  // vector.
  std::vector<FilterParam> list(static_cast<std::size_t>(std::max(0, IEGetFilterCount(element))));
  for (std::size_t i = 0; i < list.size(); ++i) IEGetFilterParam(element, static_cast<std::int32_t>(i), &list[i]);
  return list;
}

fs::path PhotoOf(BaseElement* element) { return platform::ToUtf8(platform::View16(IEGetFileName(element))); }

// The photo shrunk to fit maxWidth x maxHeight and run through its filters; empty when it cannot
// be loaded.
Picture FilteredPhoto(const fs::path& photo, std::span<const FilterParam> filters, const TImageFilter& filter,
                      int maxWidth, int maxHeight) {
  Picture picture = LoadWorkPicture(photo, maxWidth, maxHeight, nullptr);
  if (picture.Empty()) return picture;
  // Filters run in the element's order, each on the result of the one before.
  for (const FilterParam& one : filters) filter.ApplyFilter(picture, one);
  return picture;
}

}  // namespace

Picture DialogPicture(BaseElement* element, EditCache* cache, const TImageFilter* filters) {
  constexpr int kBoxWidth = 320, kBoxHeight = 240;
  if (!element) return {};
  const fs::path photo = PhotoOf(element);
  // With an error code, a failing file query answers false instead of throwing.
  std::error_code missing;
  if (photo.empty() || !fs::is_regular_file(photo, missing)) return {};
  // Without filters the list stays empty, which also bypasses the cache, so the caller gets the
  // unedited photo.
  const std::vector<FilterParam> list = filters ? FiltersOf(element) : std::vector<FilterParam>();
  if (cache && !list.empty()) {
    if (auto cached = cache->Read(cache->PathFor(photo, list))) {
      const imaging::Size size = FittedWorkSize(cached->Width(), cached->Height(), kBoxWidth, kBoxHeight);
      // 720 x 540 does not fit the box and goes on to be resampled to 320 x 240. If that throws,
      // the photo is loaded and filtered afresh below.
      if (size.width == cached->Width() && size.height == cached->Height()) return std::move(*cached);
      // The cache is at the panel's working size: shrink it as a photo would be.
      try {
        return imaging::Resample(*cached, size);
      } catch (const std::exception&) {
      }
    }
  }
  if (!filters) return LoadWorkPicture(photo, kBoxWidth, kBoxHeight, nullptr);
  return FilteredPhoto(photo, list, *filters, kBoxWidth, kBoxHeight);
}

// Does no image work itself: it returns a key and a function that makes the picture when called.
// An element without filters yields an empty result.
EditedPicture EditedPictureOf(BaseElement* element) {
  if (!element) return {};
  std::vector<FilterParam> filters = FiltersOf(element);
  if (filters.empty()) return {};
  fs::path photo = PhotoOf(element);
  fs::path cacheFile;
  try {
    cacheFile = EditCache(EditCache::PanelFolder()).PathFor(photo, filters);
  } catch (const std::exception&) {
  }
  // No file to name (a missing photo): the storyline shows the file as it is, a placeholder.
  if (cacheFile.empty()) return {};
  EditedPicture edited;
  edited.key = platform::ToUtf16(cacheFile.string());
  // The function owns copies of the path and filters, so it does not touch the element when it
  // runs later.
  edited.make = [photo = std::move(photo), filters = std::move(filters), cacheFile]() -> Picture {
    // The cache is looked up at call time, so a file written after this function was made is still
    // used.
    if (auto cached = EditCache::Peek(cacheFile)) return std::move(*cached);
    const TImageFilter filter;
    return FilteredPhoto(photo, filters, filter, kWorkWidth, kWorkHeight);
  };
  return edited;
}

}  // namespace pavenna
