// Fuzz entry: WAV bytes through TWaveReader (MPEG data inside included).
#include <cstddef>
#include <cstdint>

#include "swf/media_error.h"
#include "swf/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const swf::TWaveReader wave(swf::MediaMemoryInput({data, size}), swf::SoundFileKind::Wav);
    volatile double sink = wave.Duration() + wave.SampleCount() + wave.DataSize();
    (void)sink;
  } catch (const swf::MediaError&) {
  }
  return 0;
}
