// Fuzz entry: JPEG bytes through the size probe.
#include <cstddef>
#include <cstdint>

#include "swf/jpeg_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint16_t width = 0, height = 0;
  swf::GetJPEGSize(swf::MediaMemoryInput({data, size}), width, height);
  return 0;
}
