// Fuzz entry: FLV bytes through the FLV holder, reading every tag's data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "swf/flv.h"
#include "swf/media_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  swf::FlvHolder holder;
  try {
    holder.LoadFromStream(std::make_unique<swf::MediaMemoryInput>(std::span<const std::uint8_t>(data, size)));
    std::size_t total = 0;
    for (std::size_t i = 0; i < holder.VideoCount(); ++i) total += holder.ReadTagData(holder.VideoTag(i)).size();
    // Twice the count is deliberate: AudioTag takes its index modulo the count, so the second half
    // reads the same tags through wrapped indexes. With no audio tags the loop never runs, which
    // avoids the throw for an empty list.
    for (std::size_t i = 0; i < holder.AudioCount() * 2; ++i) total += holder.ReadTagData(holder.AudioTag(i)).size();
    volatile std::size_t sink = total;
    (void)sink;
  } catch (const swf::MediaError&) {
  }
  return 0;
}
