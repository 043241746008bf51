// Fuzz entry: MP3 bytes through the ID3 readers, the MPEG audio reader and TWaveReader.
#include <cstddef>
#include <cstdint>

#include "swf/id3.h"
#include "swf/media_error.h"
#include "swf/mpeg_audio.h"
#include "swf/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const swf::MediaMemoryInput input({data, size});
  swf::TMPEGaudio mpeg;
  if (mpeg.ReadFrom(input)) {
    volatile double sink = mpeg.Duration() + mpeg.BitRate() + mpeg.Frames() + mpeg.SampleRate();
    (void)sink;
  }
  try {
    const swf::TWaveReader wave(input, swf::SoundFileKind::Mp3);
    volatile double sink = wave.Duration() + wave.SampleCount() + wave.FrameCount();
    (void)sink;
  } catch (const swf::MediaError&) {
  }
  return 0;
}
