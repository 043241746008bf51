#pragma once
// The conversion of one photo for the movie: decoded row by row and shrunk while the rows stream
// to fit the picture size (never enlarged), run through its filters and written as a JPEG.
// Independent conversions may run on different threads at the same time, each with its own
// scratch buffers; they share one memory budget.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chromira/chromira.h"
#include "common/filter_param.h"
#include "image/photo_stream.h"
#include "memory_budget.h"
#include "stop_request.h"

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

// How one conversion ended: converted, stopped, or failed with the reason.
struct PhotoResult {
  enum class Kind { Converted, Stopped, Failed } kind = Kind::Converted;
  std::string reason;  // for Failed: why (the system's reason, the decoder's words)
};

// Converts job into the JPEG output (an existing file, replaced). The photo's memory is reserved
// from budget before it is decoded (waiting for room); a stop request ends the wait and the
// decoding. A filter that fails leaves the picture as it was. Does not throw.
PhotoResult ConvertPhoto(const PhotoJob& job, const PhotoSettings& settings, const std::filesystem::path& output,
                         imaging::StreamScratch& scratch, MemoryBudget& budget, const StopRequest& stop) noexcept;

}  // namespace projara
