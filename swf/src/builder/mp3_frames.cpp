#include "mp3_frames.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "swf/mpeg_audio.h"

namespace swf::builder {

namespace {

// Reads the data region through a window of its bytes, so the walk reads every byte about once.
class Window {
 public:
  Window(const MediaInput& input, std::uint64_t end) : input_(input), end_(end), buffer_(kSize) {}

  // The bytes [position, position + count) as far as the region holds them.
  std::span<const std::uint8_t> At(std::uint64_t position, std::size_t count) {
    if (position >= end_) return {};
    const std::uint64_t wanted = std::min<std::uint64_t>(count, end_ - position);
    if (position < start_ || position + wanted > start_ + length_) {
      start_ = position;
      length_ = input_.ReadAt(position, std::span(buffer_).first(static_cast<std::size_t>(
                                            std::min<std::uint64_t>(buffer_.size(), end_ - position))));
    }
    const std::size_t offset = static_cast<std::size_t>(position - start_);
    return std::span<const std::uint8_t>(buffer_).subspan(offset, std::min<std::size_t>(wanted, length_ - offset));
  }

 private:
  static constexpr std::size_t kSize = 256 * 1024;
  const MediaInput& input_;
  std::uint64_t end_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

struct Stream {
  int versionId = 0;
  int layerId = 0;
  int sampleRateId = 0;
};

// The frame at position when its header is usable (and of the stream's kind once that is known).
std::optional<MpegFrameData> FrameAt(Window& window, std::uint64_t position, const std::optional<Stream>& stream) {
  const auto bytes = window.At(position, 4);
  if (bytes.size() < 4) return std::nullopt;
  const auto header = bytes.first<4>();
  if (!IsFrameHeader(header)) return std::nullopt;
  MpegFrameData frame = DecodeFrameHeader(header);
  if (stream && (frame.versionId != stream->versionId || frame.layerId != stream->layerId ||
                 frame.sampleRateId != stream->sampleRateId)) {
    return std::nullopt;
  }
  frame.size = MpegFrameLength(frame);
  if (frame.size < 4) return std::nullopt;
  return frame;
}

// The next position from `from` where a frame starts that is followed by another frame of the
// same kind, or ends exactly at the region's end.
std::optional<std::uint64_t> FindSync(Window& window, std::uint64_t from, std::uint64_t end,
                                      const std::optional<Stream>& stream) {
  for (std::uint64_t position = from; position + 4 <= end; ++position) {
    const auto frame = FrameAt(window, position, stream);
    if (!frame) continue;
    const std::uint64_t next = position + static_cast<std::uint64_t>(frame->size);
    if (next == end) return position;
    const Stream kind{frame->versionId, frame->layerId, frame->sampleRateId};
    if (next < end && FrameAt(window, next, kind)) return position;
  }
  return std::nullopt;
}

}  // namespace

Mp3Frames Mp3Frames::Index(const MediaInput& input, std::uint64_t begin, std::uint64_t end) {
  Mp3Frames frames;
  end = std::min(end, input.Size());
  Window window(input, end);
  const auto first = FindSync(window, begin, end, std::nullopt);
  if (!first) return frames;
  const MpegFrameData firstFrame = *FrameAt(window, *first, std::nullopt);
  const std::optional<Stream> stream = Stream{firstFrame.versionId, firstFrame.layerId, firstFrame.sampleRateId};

  std::uint64_t position = *first;
  // A Xing, Info or VBRI header frame describes the stream and holds no sound.
  constexpr std::size_t kVbrHeaderReach = 64;
  if (FindVbrHeader(window.At(position, kVbrHeaderReach), 0, firstFrame).found) {
    position += static_cast<std::uint64_t>(firstFrame.size);
  }
  while (position + 4 <= end) {
    const auto frame = FrameAt(window, position, stream);
    if (!frame) {
      const auto next = FindSync(window, position + 1, end, stream);
      if (!next) break;
      position = *next;
      continue;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(frame->size);
    if (position + size > end) break;
    frames.starts_.push_back(position);
    frames.before_.push_back(frames.before_.back() + size);
    position += size;
  }
  return frames;
}

}  // namespace swf::builder
