// TavConvertBitmap: the flat entry point over the filters.

#include "chromira/chromira.h"

#include <cstring>
#include <new>

#include "filters.h"
#include "image/picture.h"

extern "C" int TavConvertBitmap(const void* source, int sourceSize, void* target, int targetSize,
                                const FilterParam* filter, int query) {
  // A query returns a byte count, so its failures come back as 0; an error code such as 1 would
  // pass for a size.
  const int failure = query ? 0 : kChromiraBadArgument;
  if (source == nullptr || sourceSize <= 0 || filter == nullptr || targetSize < 0) return failure;
  if (!query && target == nullptr) return failure;
  try {
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(source), static_cast<std::size_t>(sourceSize));
    const chromira::Filter parsed = chromira::ParseFilter(*filter);
    // The query branch returns before anything uses target, which may be null here.
    if (query) {
      // The headers suffice for the size; the pixels are read when the filter runs.
      const imaging::Size size = chromira::ResultSize(parsed, imaging::ReadBmpSize(bytes));
      return static_cast<int>(imaging::BmpFileSize(size));
    }
    imaging::Picture picture = imaging::Flatten(imaging::DecodeAs(imaging::PictureFormat::Bmp, bytes), imaging::kWhite);
    // The check runs before the filter, so a target that is too small costs no filtering and stays
    // untouched. The copy below goes by the image's own size, so ResultSize has to predict exactly
    // the dimensions ApplyFilter returns.
    if (imaging::BmpFileSize(chromira::ResultSize(parsed, picture.Dimensions())) > static_cast<std::uint64_t>(targetSize)) {
      return kChromiraTargetTooSmall;
    }
    const imaging::Picture result = chromira::ApplyFilter(parsed, std::move(picture));
    const auto image = result.FileImage();
    std::memcpy(target, image.data(), image.size());
    // Both handlers below turn an exception into a plain result, as C callers cannot catch one.
    return kChromiraOk;
  } catch (const imaging::ImageError&) {
    return query ? 0 : kChromiraBadBitmap;
  } catch (const std::bad_alloc&) {
    return query ? 0 : kChromiraFailed;
  }
}
