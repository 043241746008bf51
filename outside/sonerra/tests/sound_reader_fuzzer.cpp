// Fuzz entry for everything that reads outside sound files: the bytes become a file (in memory),
// which is opened, scanned, decoded and converted as the mixer does, and measured by
// GetAudioLength.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "sonerra/sonerra.h"
#include "sonerra/sound_reader.h"
#include "sound_converter.h"

namespace {

// Enough decoding to pass every kind of block, little enough to keep each run short.
constexpr std::int64_t kMaxFrames = 200000;

void Decode(const std::string& path) {
  try {
    const auto reader = sonerra::SoundReader::Open(path);
    reader->CountFrames();
    reader->Seek(reader->Format().sampleRate / 10);
    sonerra::SoundConverter converter(*reader, 11025, 2);
    std::vector<float> block(4096 * 2);
    std::int64_t frames = 0;
    while (frames < kMaxFrames) {
      const std::size_t got = converter.Pull(block);
      if (got == 0) break;
      frames += static_cast<std::int64_t>(got);
    }
  } catch (const std::exception&) {
    // Refusing the input is the expected outcome for most of it.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::UniqueFd fd(::memfd_create("sound", MFD_CLOEXEC));
  if (!fd.Valid() || !platform::WriteAll(fd.Get(), std::as_bytes(std::span(data, size)))) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd.Get());
  Decode(path);
  GetAudioLength(platform::ToUtf16(path).c_str());
  return 0;
}
