// Fuzz entry: BMP bytes through TBMPReader, then a copy, the colour count and every row.
#include <cstddef>
#include <cstdint>

#include "swf/bmp_reader.h"
#include "swf/media_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  swf::TBMPReader reader;
  try {
    reader.LoadFromStream(swf::MediaMemoryInput({data, size}));
  } catch (const swf::MediaError&) {
    return 0;
  }
  swf::TBMPReader copy = reader;
  volatile int sink = copy.ColorCount();
  for (std::int32_t y = 0; y < copy.Height(); ++y) sink = sink + copy.Row(y).back();
  (void)sink;
  return 0;
}
