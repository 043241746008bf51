/*
 * Indexes the audio and video tags of an FLV file without holding their data in memory.
 * LoadFromStream walks the tags once, notes position, size, flags and timestamp, and then keeps
 * the stream. ReadTagData fetches a tag's bytes from that stream later, so it works only after a
 * successful load.
 */
#include "swf/flv.h"

#include <string>

#include "byte_cursor.h"
#include "swf/media_error.h"
#include "swf/mpeg_audio.h"

namespace swf {

namespace {

constexpr std::size_t kFileHeaderSize = 9;
constexpr std::size_t kTagHeaderSize = 11;
constexpr std::size_t kPreviousTagSize = 4;

}  // namespace

void FlvHolder::LoadFromFile(const std::filesystem::path& fileName) {
  auto input = std::make_unique<MediaFileInput>(fileName);
  try {
    LoadFromStream(std::move(input));
  } catch (const MediaError& error) {
    throw error.WithContext(fileName.string());
  }
}

void FlvHolder::LoadFromStream(std::unique_ptr<const MediaInput> stream) {
  *this = FlvHolder();
  const MediaInput& input = *stream;
  media::SequentialInput in(input);
  std::array<std::uint8_t, kFileHeaderSize> header{};
  if (!in.Read(header) || header[0] != 'F' || header[1] != 'L' || header[2] != 'V') {
    throw MediaError("not an FLV file", 0);
  }
  const std::uint32_t headerSize = media::ByteCursor(std::span(header).subspan(5), {5, "FLV header"}).U32BE();
  if (headerSize < kFileHeaderSize) throw MediaError("FLV header size below 9", 5);

  std::vector<FlvTag> video;
  std::vector<FlvTag> audio;
  // Four bytes follow the header and each tag. With a 9-byte header the first tag starts at 13.
  std::uint64_t position = std::uint64_t{headerSize} + kPreviousTagSize;
  while (position + kTagHeaderSize <= input.Size()) {
    // The reads below stay inside the current tag's data, so the reader is never ahead of
    // position.
    in.Skip(position - in.Position());
    std::array<std::uint8_t, kTagHeaderSize> tagHeader{};
    if (!in.Read(tagHeader)) break;
    media::ByteCursor cursor(tagHeader, {position, "FLV tag header"});
    const std::uint8_t type = cursor.U8() & 0x1F;  // the top bits mark filtered (encrypted) tags
    const std::uint32_t dataSize = cursor.U24BE();
    const std::uint32_t timestamp = cursor.U24BE() | std::uint32_t{cursor.U8()} << 24;
    const std::uint64_t dataStart = position + kTagHeaderSize;
    if (dataSize > input.Size() - dataStart) break;  // cut off by the end of the file
    position = dataStart + dataSize + kPreviousTagSize;
    if ((type != kFlvAudioTag && type != kFlvVideoTag) || dataSize == 0) continue;

    const auto flags = static_cast<std::uint8_t>(in.Next());
    // The flags byte is kept apart, so position and size describe only what follows it.
    const FlvTag tag{dataStart + 1, dataSize - 1, flags, timestamp};
    if (type == kFlvVideoTag) {
      if (video.empty()) videoCodec_ = flags & 0x0F;
      // Video tags over the limit are left out, but the walk goes on for the audio.
      if (video.size() < kMaxVideoTags) video.push_back(tag);
      continue;
    }
    if (audio.empty()) audioFlags_ = flags;
    audio.push_back(tag);
    if (!hasMp3FrameHeader_ && flags >> 4 == kFlvSoundFormatMp3 && tag.size >= 4) {
      std::array<std::uint8_t, 4> frameHeader{};
      if (in.Read(frameHeader) && IsFrameHeader(frameHeader)) {
        mp3FrameHeader_ = frameHeader;
        hasMp3FrameHeader_ = true;
      }
    }
  }
  // Stored only after the whole walk, so an error on the way leaves an empty holder.
  video_ = std::move(video);
  audio_ = std::move(audio);
  stream_ = std::move(stream);
}

const FlvTag& FlvHolder::VideoTag(std::size_t index) const {
  if (index >= video_.size()) {
    throw MediaError("FLV video tag " + std::to_string(index) + " of " + std::to_string(video_.size()));
  }
  return video_[index];
}

const FlvTag& FlvHolder::AudioTag(std::size_t index) const {
  if (audio_.empty()) throw MediaError("FLV holder has no audio tags");
  // The index wraps around, so audio repeats: with 10 tags, index 12 gives tag 2.
  return audio_[index % audio_.size()];
}

std::vector<std::uint8_t> FlvHolder::ReadTagData(const FlvTag& tag) const {
  if (!stream_) throw MediaError("FLV holder has no file");
  std::vector<std::uint8_t> data(tag.size);
  // The file was measured at load time but is read only now, so a short read is still possible.
  if (stream_->ReadAt(tag.position, data) != data.size()) throw MediaError("FLV tag data cut short", tag.position);
  return data;
}

}  // namespace swf
