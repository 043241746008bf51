// The FLV holder over a hand-made file.
#include <gtest/gtest.h>

#include <memory>
#include <system_error>

#include "media_test_files.h"
#include "swf/flv.h"
#include "swf/media_error.h"
#include "swf/mpeg_audio.h"
#include "test_support.h"

namespace {

using media_test::Bytes;
using swf::FlvHolder;

// FLV header: "FLV", version 1, audio and video present, header size 9; then the first
// previous-tag size (0).
Bytes FlvHeader() {
  Bytes bytes = {'F', 'L', 'V', 1, 0x05};
  media_test::Put32BE(bytes, 9);
  media_test::Put32BE(bytes, 0);
  return bytes;
}

// One tag: type, data size (24 bits), timestamp (24 bits and an extension byte), stream id 0,
// the data, then the previous-tag size.
void PutTag(Bytes& bytes, std::uint8_t type, std::uint32_t timestamp, const Bytes& data) {
  bytes.push_back(type);
  media_test::Put24BE(bytes, static_cast<std::uint32_t>(data.size()));
  media_test::Put24BE(bytes, timestamp & 0xFFFFFF);
  bytes.push_back(static_cast<std::uint8_t>(timestamp >> 24));
  media_test::Put24BE(bytes, 0);
  bytes.insert(bytes.end(), data.begin(), data.end());
  media_test::Put32BE(bytes, static_cast<std::uint32_t>(11 + data.size()));
}

Bytes VideoData(std::uint8_t frameType, std::uint8_t codec, std::uint8_t fill, std::size_t size) {
  Bytes data = {static_cast<std::uint8_t>(frameType << 4 | codec)};
  data.resize(size + 1, fill);
  return data;
}

Bytes Mp3AudioData(int frames) {
  // MP3, 22 kHz, 16-bit, stereo: 0x2 << 4 | 2 << 2 | 1 << 1 | 1.
  Bytes data = {0x2B};
  const Bytes mp3 = media_test::Frames(media_test::FrameHeader(swf::kMpegVersion2, swf::kMpegLayer3, 8, 0, false), frames);
  data.insert(data.end(), mp3.begin(), mp3.end());
  return data;
}

FlvHolder Load(const Bytes& file) {
  FlvHolder holder;
  holder.LoadFromStream(std::make_unique<swf::MediaMemoryInput>(file));
  return holder;
}

TEST(FlvHolder, ListsVideoAndAudioTags) {
  Bytes file = FlvHeader();
  PutTag(file, 18, 0, Bytes(30, 2));  // script data: not kept
  PutTag(file, 9, 0, VideoData(1, 2, 0xA1, 100));
  const std::uint64_t firstAudioData = file.size() + 11 + 1;
  PutTag(file, 8, 0, Mp3AudioData(1));
  PutTag(file, 9, 100, VideoData(2, 2, 0xA2, 50));
  PutTag(file, 8, 26, Mp3AudioData(2));
  PutTag(file, 9, 0x01000005, VideoData(2, 2, 0xA3, 10));

  const FlvHolder holder = Load(file);
  ASSERT_EQ(holder.VideoCount(), 3);
  ASSERT_EQ(holder.AudioCount(), 2u);
  EXPECT_EQ(holder.VideoCodec(), 2);
  EXPECT_EQ(holder.AudioFlags(), 0x2B);
  ASSERT_TRUE(holder.HasMp3FrameHeader());
  EXPECT_EQ(swf::DecodeFrameHeader(holder.Mp3FrameHeader()).versionId, swf::kMpegVersion2);

  EXPECT_EQ(holder.VideoTag(0).size, 100u);
  EXPECT_EQ(holder.VideoTag(0).flags >> 4, 1);  // key frame
  EXPECT_EQ(holder.VideoTag(1).flags >> 4, 2);
  EXPECT_EQ(holder.VideoTag(2).timestamp, 0x01000005u);
  EXPECT_EQ(holder.ReadTagData(holder.VideoTag(1)), Bytes(50, 0xA2));
  EXPECT_EQ(holder.AudioTag(0).position, firstAudioData);
  EXPECT_EQ(holder.AudioTag(1).size, 2u * 208);
  EXPECT_EQ(holder.AudioTag(2).position, holder.AudioTag(0).position);  // index modulo the count
  EXPECT_EQ(holder.AudioTag(5).position, holder.AudioTag(1).position);
  EXPECT_THROW(holder.VideoTag(3), swf::MediaError);
}

TEST(FlvHolder, DamagedOrForeignFiles) {
  Bytes file = FlvHeader();
  PutTag(file, 9, 0, VideoData(1, 3, 1, 20));
  PutTag(file, 9, 0, Bytes{});  // an empty tag has no flags byte: skipped
  PutTag(file, 9, 40, VideoData(2, 3, 2, 20));
  file.erase(file.end() - 10, file.end());  // the last tag is cut off
  const FlvHolder holder = Load(file);
  EXPECT_EQ(holder.VideoCount(), 1);
  EXPECT_EQ(holder.VideoCodec(), 3);
  EXPECT_EQ(holder.AudioCount(), 0u);
  EXPECT_FALSE(holder.HasMp3FrameHeader());
  EXPECT_THROW(holder.AudioTag(0), swf::MediaError);  // no modulo by zero

  Bytes badOffset = FlvHeader();
  badOffset[8] = 3;  // header size below 9
  EXPECT_THROW(Load(badOffset), swf::MediaError);
  Bytes farOffset = FlvHeader();
  farOffset[5] = 0xFF;  // header size past the end: no tags
  EXPECT_EQ(Load(farOffset).VideoCount(), 0);
  EXPECT_THROW(Load(Bytes{'F', 'W', 'S', 6}), swf::MediaError);
  EXPECT_THROW(Load(Bytes{}), swf::MediaError);

  testing_support::TempDir dir;
  FlvHolder fromFile;
  EXPECT_THROW(fromFile.LoadFromFile(dir / "missing.flv"), std::system_error);
  EXPECT_THROW(fromFile.ReadTagData({}), swf::MediaError);
}

}  // namespace
