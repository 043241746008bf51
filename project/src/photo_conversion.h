#pragma once
// The conversion of one photo for the movie: loaded, shrunk to fit the picture size (never
// enlarged), run through its filters and written as a JPEG. Independent conversions may run on
// different threads at the same time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chromira/chromira.h"
#include "common/filter_param.h"

namespace projara {

// One photo to convert: its file and its filters in order.
struct PhotoJob {
  std::u16string source;
  std::vector<FilterParam> filters;
};

// What every conversion of one pre-processing shares.
struct PhotoSettings {
  int width = 0;  // the largest picture size
  int height = 0;
  std::uint32_t backColour = 0;  // 0x00BBGGRR, laid behind transparent parts
  int imageFlag = 0;             // handed to the JPEG writer
  TavConvertBitmapProc filter = nullptr;  // null: the filters are skipped
  std::filesystem::path folder;           // where the JPEGs are created
};

// Converts job into the JPEG output (an existing file, replaced). Empty on success, otherwise
// why it failed (the picture is missing, damaged or truncated, or the JPEG cannot be written).
// A filter that fails leaves the picture as it was. Does not throw.
std::string ConvertPhoto(const PhotoJob& job, const PhotoSettings& settings, const std::filesystem::path& output) noexcept;

}  // namespace projara
