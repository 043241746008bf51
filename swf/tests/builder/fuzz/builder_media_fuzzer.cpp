// Fuzz entry: the builder's own readers of outside bytes. The first byte chooses: even, the MP3
// frame index of a stream sound (its frames must lie in order inside the data); odd, the
// progressive-to-baseline JPEG conversion (a clear SwfError or a baseline picture).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "jpeg_recode.h"
#include "mp3_frames.h"
#include "swf/media_input.h"
#include "swf/swf_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    const swf::MediaMemoryInput input(bytes);
    const auto frames = swf::builder::Mp3Frames::Index(input, 0, bytes.size());
    std::uint64_t previousEnd = 0;
    for (std::size_t i = 0; i < frames.Count(); ++i) {
      if (frames.Start(i) < previousEnd || frames.Size(i) < 4 || frames.Start(i) + frames.Size(i) > bytes.size()) {
        std::abort();
      }
      previousEnd = frames.Start(i) + frames.Size(i);
    }
  } else {
    try {
      const auto result = swf::builder::RecodeProgressiveJpeg(bytes);
      if (result.progressive && result.baseline.size() < 4) std::abort();
    } catch (const swf::SwfError&) {
    }
  }
  return 0;
}
