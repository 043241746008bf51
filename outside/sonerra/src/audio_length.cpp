// GetAudioLength: the playing time of a sound file, read by the same readers that mixing uses,
// so a file whose length is reported is also one the mixer accepts.

#include "platform/text.h"
#include "sonerra/sonerra.h"
#include "sonerra/sound_reader.h"

extern "C" std::int32_t GetAudioLength(const char16_t* path) {
  if (!path || !*path) return 0;
  try {
    const auto reader = sonerra::SoundReader::Open(platform::ToUtf8(platform::View16(path)));
    return sonerra::FramesToMilliseconds(reader->CountFrames(), reader->Format().sampleRate);
  } catch (const std::exception&) {
    return 0;
  }
}
