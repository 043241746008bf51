#pragma once
// The photo filters (Chromira), loaded at run time from a fixed file name in the program's own
// folder, never from a name a setting could change.

#include <filesystem>

#include "chromira/chromira.h"

namespace projara {

class FilterLibrary {
 public:
  // Loads the library file; a missing library or entry leaves Convert() null (photos are then
  // converted without their filters).
  explicit FilterLibrary(const std::filesystem::path& file = DefaultFile());
  ~FilterLibrary();
  FilterLibrary(const FilterLibrary&) = delete;
  FilterLibrary& operator=(const FilterLibrary&) = delete;

  // TavConvertBitmap, or null. Valid while the object lives; may be called on any thread.
  TavConvertBitmapProc Convert() const noexcept { return convert_; }

  // Chromira.so in the folder of the running program.
  static std::filesystem::path DefaultFile();

 private:
  void* handle_ = nullptr;
  TavConvertBitmapProc convert_ = nullptr;
};

}  // namespace projara
