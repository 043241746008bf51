// Fuzz entry point: the album program's parameter file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "album_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  galvent::ParseAlbumParameters({reinterpret_cast<const char*>(data), size});
  return 0;
}
