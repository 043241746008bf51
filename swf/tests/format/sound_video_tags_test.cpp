// Sound and video tags: byte tables, version rules, sound-info flags, stream heads and blocks,
// copies, and bodies too short for their fields.
#include <gtest/gtest.h>

#include <memory>

#include "swf/swf_error.h"
#include "swf/sound_tags.h"
#include "swf/video_tags.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::ExpectTagCase;
using swf_test::Hex;
using swf_test::ReadTag;
using swf_test::ToHex;
using swf_test::WriteTag;

TEST(SoundTags, DefineSound) {
  {
    // 16-bit mono samples at 44 kHz, uncompressed little-endian.
    TSWFDefineSound tag;
    tag.SoundId = 1;
    tag.SoundFormat = kSoundFormatUncompressedLE;
    tag.SoundRate = 3;
    tag.SoundSize = 1;
    tag.SoundSampleCount = 4;
    tag.SetData(Hex("00 00 FF 7F 00 00 01 80"));
    ExpectTagCase("uncompressed", tag,
                  "8F 03 | 01 00 | 3E | 04 00 00 00 | 00 00 FF 7F 00 00 01 80", 4);
  }
  {
    // MP3: SeekSamples stands between the sample count and the data.
    TSWFDefineSound tag;
    tag.SoundId = 2;
    tag.SoundFormat = kSoundFormatMP3;
    tag.SoundRate = 2;
    tag.SoundSize = 1;
    tag.SoundType = 1;
    tag.SoundSampleCount = 1152;
    tag.SeekSamples = 576;
    tag.SetData(Hex("FF FB 90 44"));
    ExpectTagCase("MP3", tag, "8D 03 | 02 00 | 2B | 80 04 00 00 | 40 02 | FF FB 90 44", 4);
  }
  {
    TSWFDefineSound tag;
    tag.SoundFormat = kSoundFormatNellymoser;
    ExpectTagCase("Nellymoser", tag, "87 03 | 00 00 | 60 | 00 00 00 00", 6);
    tag.SoundFormat = 1;  // ADPCM
    ExpectTagCase("ADPCM", tag, "87 03 | 00 00 | 10 | 00 00 00 00", 1);
    tag.SoundFormat = 16;
    EXPECT_THROW(WriteTag(tag), SwfError);
  }
}

TEST(SoundTags, DataViewsAndTheWriteEvent) {
  // A view of the creator's bytes is written without being copied into the tag.
  const Bytes samples = Hex("01 02 03 04");
  TSWFDefineSound tag;
  tag.SoundId = 1;
  tag.SetDataView(samples);
  EXPECT_FALSE(tag.OwnsData());
  EXPECT_EQ(tag.Data().data(), samples.data());
  EXPECT_EQ(ToHex(WriteTag(tag)), "8B 03 01 00 00 00 00 00 00 01 02 03 04");
  // A copy owns its bytes.
  const auto copy = tag.Clone();
  EXPECT_TRUE(dynamic_cast<TSWFDefineSound&>(*copy).OwnsData());
  EXPECT_EQ(ToHex(WriteTag(*copy)), "8B 03 01 00 00 00 00 00 00 01 02 03 04");

  // The event writes the data in place of the bytes; a copy keeps the event and no data.
  tag.OnDataWrite = [](TSWFDataObject&, TBitsEngine& engine) { engine.WriteBytes(Hex("AA BB")); };
  EXPECT_EQ(ToHex(WriteTag(tag)), "89 03 01 00 00 00 00 00 00 AA BB");
  const auto eventCopy = tag.Clone();
  EXPECT_EQ(dynamic_cast<TSWFDefineSound&>(*eventCopy).DataSize(), 0u);
  EXPECT_EQ(ToHex(WriteTag(*eventCopy)), "89 03 01 00 00 00 00 00 00 AA BB");
}

TEST(SoundTags, StartSoundInfoFlags) {
  {
    TSWFStartSound tag;
    tag.SoundId = 1;
    ExpectTagCase("no flags", tag, "C3 03 | 01 00 | 00", 1);
    tag.SyncStop = true;
    ExpectTagCase("SyncStop", tag, "C3 03 | 01 00 | 20", 1);
  }
  {
    TSWFStartSound tag;
    tag.SoundId = 1;
    tag.SyncNoMultiple = true;
    tag.SetInPoint(0x10);
    tag.SetOutPoint(0x20);
    tag.SetLoopCount(3);
    tag.HasEnvelope = true;
    tag.SoundEnvelopes.push_back({0x44, 0x100, 0x8000});
    ExpectTagCase("every field", tag,
                  "D6 03 | 01 00 | 1F | 10 00 00 00 | 20 00 00 00 | 03 00 | 01 | 44 00 00 00 00 01 00 80", 1);
    // A loop count of 0 clears HasLoops: no loop count is written.
    tag.SetLoopCount(0);
    EXPECT_FALSE(tag.HasLoops);
    ExpectTagCase("no loops", tag,
                  "D4 03 | 01 00 | 1B | 10 00 00 00 | 20 00 00 00 | 01 | 44 00 00 00 00 01 00 80", 1);
  }
  {
    // HasEnvelope without points: the flag is written clear, no count follows, and the object's
    // flag is cleared.
    TSWFStartSound tag;
    tag.SoundId = 2;
    tag.HasEnvelope = true;
    EXPECT_EQ(ToHex(WriteTag(tag)), "C3 03 02 00 00");
    EXPECT_FALSE(tag.HasEnvelope);
  }
  {
    // The count is one byte: 256 points cannot be written.
    TSWFStartSound tag;
    tag.HasEnvelope = true;
    tag.SoundEnvelopes.resize(256);
    EXPECT_THROW(WriteTag(tag), SwfError);
  }
  {
    // The copy takes values only for the flags set in the source, through the setters.
    TSWFStartSound source;
    source.SetInPoint(5);
    source.SoundEnvelopes.push_back({1, 2, 3});  // HasEnvelope clear: not copied
    TSWFStartSound copy;
    copy.Assign(source);
    EXPECT_TRUE(copy.HasInPoint);
    EXPECT_EQ(copy.InPoint(), 5u);
    EXPECT_FALSE(copy.HasOutPoint);
    EXPECT_TRUE(copy.SoundEnvelopes.empty());
  }
}

// 44 kHz 16-bit stereo playback of an uncompressed 16-bit mono stream, 1000 samples a frame.
void FillStereoHead(TSWFSoundStreamHead& tag) {
  tag.PlaybackSoundRate = 3;
  tag.PlaybackSoundSize = 1;
  tag.PlaybackSoundType = 1;
  tag.StreamSoundCompression = kSoundFormatUncompressedLE;
  tag.StreamSoundRate = 3;
  tag.StreamSoundSize = 1;
  tag.StreamSoundSampleCount = 1000;
}

TEST(SoundTags, StreamHeads) {
  {
    TSWFSoundStreamHead tag;
    FillStereoHead(tag);
    ExpectTagCase("head", tag, "84 04 | 0F | 3E | E8 03", 1);
    tag.StreamSoundCompression = kSoundFormatMP3;
    tag.StreamSoundType = 1;
    tag.LatencySeek = 0x0102;
    ExpectTagCase("MP3 head", tag, "86 04 | 0F | 2F | E8 03 | 02 01", 4);
  }
  {
    TSWFSoundStreamHead2 tag;
    FillStereoHead(tag);
    ExpectTagCase("head 2", tag, "44 0B | 0F | 3E | E8 03", 3);
    tag.StreamSoundCompression = kSoundFormatNellymoser;
    EXPECT_EQ(tag.GetMinVersion(), 6);
    tag.StreamSoundCompression = kSoundFormatMP3;
    EXPECT_EQ(tag.GetMinVersion(), 4);
    tag.StreamSoundRate = 4;  // wider than its two bits
    EXPECT_THROW(WriteTag(tag), SwfError);
  }
  {
    // MP3 read from a 4-byte body: no LatencySeek; written again it gets one (0).
    const auto read = ReadTag(Hex("84 04 0F 2F E8 03"));
    EXPECT_EQ(dynamic_cast<const TSWFSoundStreamHead&>(*read).LatencySeek, 0);
    EXPECT_EQ(ToHex(WriteTag(*read)), "86 04 0F 2F E8 03 00 00");
  }
  {
    // Reserved bits in front of the playback rate are dropped, so the head can be written.
    const auto read = ReadTag(Hex("84 04 FF 3E E8 03"));
    EXPECT_EQ(dynamic_cast<const TSWFSoundStreamHead&>(*read).PlaybackSoundRate, 3);
    EXPECT_EQ(ToHex(WriteTag(*read)), "84 04 0F 3E E8 03");
  }
}

TEST(SoundTags, StreamBlocks) {
  TSWFSoundStreamBlock tag;
  tag.StreamSoundCompression = kSoundFormatMP3;
  tag.SampleCount = 576;
  tag.SetData(Hex("FF FB"));
  // Read by the movie reader (compression 0), the whole body is data and writes back unchanged.
  ExpectTagCase("MP3 block", tag, "C6 04 | 40 02 | 00 00 | FF FB", 1);
  const auto read = ReadTag(Hex("C6 04 40 02 00 00 FF FB"));
  EXPECT_EQ(dynamic_cast<const TSWFSoundStreamBlock&>(*read).DataSize(), 6u);

  // Told the compression before reading, the block reads its MP3 fields.
  const Bytes body = Hex("40 02 FE FF FF FB");
  ByteCursor cursor(body);
  TBitsEngine engine(cursor);
  TSWFSoundStreamBlock block;
  block.StreamSoundCompression = kSoundFormatMP3;
  block.BodySize = static_cast<std::uint32_t>(body.size());
  block.ReadFromStream(engine);
  EXPECT_EQ(block.SampleCount, 576);
  EXPECT_EQ(block.SeekSamples, -2);
  EXPECT_EQ(ToHex(block.Data()), "FF FB");
}

TEST(VideoTags, StreamAndFrames) {
  {
    TSWFDefineVideoStream tag;
    tag.CharacterID = 1;
    tag.NumFrames = 10;
    tag.Width = 320;
    tag.Height = 240;
    tag.VideoFlagsDeblocking = 2;
    tag.VideoFlagsSmoothing = 1;
    tag.CodecID = 2;
    // Always the long header, also for ten bytes.
    ExpectTagCase("video stream", tag, "3F 0F 0A 00 00 00 | 01 00 | 0A 00 | 40 01 | F0 00 | 05 | 02", 6);
    tag.CodecID = kVideoCodecScreenVideo;
    EXPECT_EQ(tag.GetMinVersion(), 7);
    // The copy has the source's size, frame count, flags and codec.
    const auto copy = tag.Clone();
    const auto& video = dynamic_cast<const TSWFDefineVideoStream&>(*copy);
    EXPECT_EQ(video.Width, 320);
    EXPECT_EQ(video.Height, 240);
    EXPECT_EQ(video.NumFrames, 10);
    EXPECT_EQ(video.VideoFlagsDeblocking, 2);
    EXPECT_EQ(video.VideoFlagsSmoothing, 1);
    EXPECT_EQ(video.CodecID, kVideoCodecScreenVideo);
    EXPECT_EQ(copy->GetMinVersion(), 7);
  }
  {
    TSWFVideoFrame tag;
    tag.StreamID = 1;
    tag.FrameNum = 2;
    tag.SetData(Hex("AA BB"));
    ExpectTagCase("video frame", tag, "46 0F | 01 00 | 02 00 | AA BB", 6);
  }
}

TEST(SoundVideoTags, ShortBodiesRaise) {
  const char* bad[] = {
      "86 03 01 00 3E 04 00 00",  // DefineSound: sample count cut short
      "87 03 01 00 2B 04 00 00 00",  // DefineSound MP3: no SeekSamples
      "C3 03 01 00 01",  // StartSound: HasInPoint without the in point
      "C4 03 01 00 08 02",  // StartSound: two envelope points announced, none there
      "83 04 0F 3E E8",  // SoundStreamHead: half a sample count
      "42 0F 01 00",  // VideoFrame: two bytes cannot hold both ids
      "3F 0F 05 00 00 00 01 00 0A 00 40",  // DefineVideoStream cut short
  };
  swf_test::ExpectReadRaises(bad, std::nullopt);
}

TEST(SoundVideoTags, CharacterIds) {
  struct Collect final : TSWFCharacterIdVisitor {
    std::vector<int> defined, used;
    void Defines(std::uint16_t& id) override { defined.push_back(id); }
    void RefersTo(std::uint16_t& id) override { used.push_back(id); }
  } collect;
  TSWFDefineSound sound;
  sound.SoundId = 1;
  TSWFStartSound start;
  start.SoundId = 2;
  TSWFDefineVideoStream video;
  video.CharacterID = 3;
  TSWFVideoFrame frame;
  frame.StreamID = 4;
  TSWFSoundStreamHead2 head;
  for (TSWFObject* tag : std::initializer_list<TSWFObject*>{&sound, &start, &video, &frame, &head}) {
    tag->VisitCharacterIds(collect);
  }
  EXPECT_EQ(collect.defined, (std::vector<int>{1, 3}));
  EXPECT_EQ(collect.used, (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace swf
