#pragma once
// The FLV holder: the audio and video tags of an FLV file, read so that a video placement can
// copy their data into a movie frame by frame. Only the tag list is kept in memory; the data
// is read from the file when asked for.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "swf/media_input.h"

namespace swf {

// FLV tag types.
inline constexpr std::uint8_t kFlvAudioTag = 8;
inline constexpr std::uint8_t kFlvVideoTag = 9;
// FLV audio sound format of MP3 data (the high four bits of the audio flags).
inline constexpr std::uint8_t kFlvSoundFormatMp3 = 2;

// One audio or video tag. Its data is what follows the tag's first byte (the flags byte).
struct FlvTag {
  std::uint64_t position = 0;  // file position of the data after the flags byte
  std::uint32_t size = 0;      // bytes of that data
  // The flags byte: video frame type (high four bits) and codec (low four), or the audio
  // sound format, rate, size and type bits.
  std::uint8_t flags = 0;
  std::uint32_t timestamp = 0;  // milliseconds
};

class FlvHolder {
 public:
  // A SWF movie counts video frames in 16 bits: further video tags are not kept.
  static constexpr std::size_t kMaxVideoTags = 0xFFFF;

  FlvHolder() = default;

  // Opens the file, keeps it open and reads its tag list. Throws std::system_error when it
  // cannot be opened or read, MediaError when it is not an FLV file. A tag cut off by the end
  // of the file ends the list.
  void LoadFromFile(const std::filesystem::path& fileName);
  // The same for an input the holder then owns.
  void LoadFromStream(std::unique_ptr<const MediaInput> stream);

  std::uint16_t VideoCount() const noexcept { return static_cast<std::uint16_t>(video_.size()); }
  // Throws MediaError when the index is out of range.
  const FlvTag& VideoTag(std::size_t index) const;
  // 0 without audio.
  std::size_t AudioCount() const noexcept { return audio_.size(); }
  // The audio tag at index modulo the count, so sound can loop. Throws MediaError when there is
  // no audio.
  const FlvTag& AudioTag(std::size_t index) const;

  // The codec of the first video tag (2 Sorenson H.263, 3 screen video, ...); 0 without video.
  std::uint8_t VideoCodec() const noexcept { return videoCodec_; }
  // The flags byte of the first audio tag; 0 without audio.
  std::uint8_t AudioFlags() const noexcept { return audioFlags_; }
  // The frame header that begins the first MP3 audio tag, when there is one.
  bool HasMp3FrameHeader() const noexcept { return hasMp3FrameHeader_; }
  const std::array<std::uint8_t, 4>& Mp3FrameHeader() const noexcept { return mp3FrameHeader_; }

  // The tag's data, read from the file. Throws std::system_error on a read error and
  // MediaError when the file holds less than the tag promised (it changed since loading) or
  // nothing is loaded.
  std::vector<std::uint8_t> ReadTagData(const FlvTag& tag) const;

 private:
  std::unique_ptr<const MediaInput> stream_;
  std::vector<FlvTag> video_;
  std::vector<FlvTag> audio_;
  std::uint8_t videoCodec_ = 0;
  std::uint8_t audioFlags_ = 0;
  bool hasMp3FrameHeader_ = false;
  std::array<std::uint8_t, 4> mp3FrameHeader_{};
};

}  // namespace swf
