// The builder's sounds: event sounds (DefineSound) and the movie's stream sound, with the worked
// values of the block sizes and of the MP3 seek schedule, the frames of real MP3 layouts (an Info
// frame of another bit rate, padded frames, an ID3 tag), looping, the end of a sound without
// loop, a file that shrinks, and the formats the builder refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "builder_test_support.h"
#include "media_test_files.h"
#include "swf/flash_movie.h"
#include "swf/sound_tags.h"
#include "swf/swf_error.h"
#include "swf_test_support.h"
#include "test_support.h"

namespace swf {
namespace {

using builder_test::Bytes;

// MPEG-1 layer III, 44100 Hz, stereo: 128 kbit/s frames of 417 bytes (418 padded), 64 kbit/s of 208.
const auto kFrame128 = media_test::FrameHeader(3, 1, 9, 0, false);
// 144 x 128000 / 44100 is 417.96, cut to 417 bytes; the padding flag adds one byte and leaves the
// bit rate as it is.
const auto kFrame128Padded = media_test::FrameHeader(3, 1, 9, 0, true);
const auto kFrame64 = media_test::FrameHeader(3, 1, 5, 0, false);

// count frames whose bytes after the header count up from `mark`, so each block's frames can be
// told apart.
Bytes MarkedFrames(const std::array<std::uint8_t, 4>& header, int count, std::uint8_t mark = 1) {
  // The size of one frame is the total divided by count, which holds because one header gives
  // frames of one size. The count must be at least 1, since it is a divisor.
  Bytes bytes = media_test::Frames(header, count);
  const std::size_t size = bytes.size() / static_cast<std::size_t>(count);
  // The header takes bytes 0 to 3, so byte 4 is the first that can change without altering the
  // layout. With mark 1 and frames of 417 bytes, frame 2 gets the value 3 at 2 x 417 + 4 = 838.
  for (int i = 0; i < count; ++i) bytes[static_cast<std::size_t>(i) * size + 4] = static_cast<std::uint8_t>(mark + i);
  return bytes;
}

// The header form has to be kept beside the body, as the body's bytes alone do not tell which form
// the writer chose.
struct Block {
  bool longHeader = false;
  Bytes body;
};

// The SoundStreamBlock bodies of a saved movie, with the header form each had.
std::vector<Block> Blocks(const Bytes& movie) {
  // The reader owns the tags and is gone when the function returns, so the bodies are copied out
  // of it.
  const auto reader = builder_test::ReadBack(movie);
  std::vector<Block> blocks;
  for (const auto& entry : reader->TagList) {
    if (entry.TagCode != kTagSoundStreamBlock) continue;
    // A cast to a reference throws std::bad_cast if the reader made another type for this code, so
    // a wrong object fails the test at once.
    const auto& tag = dynamic_cast<const TSWFSoundStreamBlock&>(*entry.TagObject);
    blocks.push_back({entry.LongHeader, Bytes(tag.Data().begin(), tag.Data().end())});
  }
  return blocks;
}

// Low byte first, as SWF stores its numbers: 80 0D gives 0x0D80 = 3456. Both at and at + 1 must
// lie inside bytes; nothing checks it.
std::uint16_t U16(const Bytes& bytes, std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }

// Each test gets its own fixture and so its own directory. The directory must live until the movie
// is saved, because the stream sound reads its file again while the blocks are written.
class BuilderSound : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const auto path = dir_ / name;
    testing_support::WriteBytes(path, bytes);
    return path;
  }
  // A movie of `frames` frames at `rate` with the file as its background sound.
  Bytes StreamMovie(const std::filesystem::path& file, float rate, int frames, bool loop) {
    TFlashMovie movie(0, 0, 100, 100, rate, true);
    TFlashSound& sound = movie.GetBackgroundSound();
    // Looping is the default, so a test of a sound that ends has to switch it off.
    EXPECT_TRUE(sound.Loop);
    sound.LoadFromFile(file);
    sound.Loop = loop;
    // A movie frame holds at most one sound block, so frames is the upper limit of the blocks a
    // test can find.
    for (int i = 0; i < frames; ++i) movie.ShowFrame();
    return builder_test::SaveChecked(movie);
  }
  testing_support::TempDir dir_;
};

TEST_F(BuilderSound, SamplesPerFrameAreCutNotRounded) {
  const auto file = Write("tone.wav", media_test::WavFile({.channels = 1, .sampleRate = 44100, .bitsPerSample = 16,
                                                           .data = Bytes(400, 0)}));
  // 44100 / 12.5 is 3528 exactly, while 44100 / 29.97 is 1471.47 and gives 1471.
  const struct {
    float rate;
    std::uint16_t samples;
  } cases[] = {{15, 2940}, {12.5f, 3528}, {12, 3675}, {7, 6300}, {29.97f, 1471}};
  for (const auto& c : cases) {
    // A sound of its own for each rate, because PrepareStreamHead also stores the sample count in
    // the sound, where SamplesPerSWFFrame reads it.
    TFlashSound sound(nullptr, file);
    TSWFSoundStreamHead2 head;
    sound.PrepareStreamHead(head, c.rate);
    EXPECT_EQ(head.StreamSoundSampleCount, c.samples) << c.rate;
    EXPECT_EQ(sound.SamplesPerSWFFrame(), c.samples) << c.rate;
  }
  TFlashSound sound(nullptr, file);
  TSWFSoundStreamHead2 head;
  // At half a frame per second a frame would need 88200 samples, more than the 16-bit field holds.
  // At rate 0 there is no quotient at all. Both are errors, not cut values.
  EXPECT_THROW(sound.PrepareStreamHead(head, 0.5f), SwfError);
  EXPECT_THROW(sound.PrepareStreamHead(head, 0), SwfError);
}

TEST_F(BuilderSound, RateCodesAndHeadFields) {
  // The codes 0 to 3 stand for 5512, 11025, 22050 and 44100 Hz. Other rates still get a code:
  // 16000 gets 2, and 32000 and 48000 get 0.
  const struct {
    std::uint32_t rate;
    std::uint8_t code;
  } cases[] = {{5512, 0}, {11025, 1}, {16000, 2}, {22050, 2}, {32000, 0}, {44100, 3}, {48000, 0}};
  for (const auto& c : cases) {
    TFlashSound sound(nullptr, Write("rate.wav", media_test::WavFile({.channels = 2, .sampleRate = c.rate,
                                                                      .bitsPerSample = 8, .data = Bytes(8, 0)})));
    EXPECT_EQ(sound.RateCode(), c.code) << c.rate;
    TSWFSoundStreamHead2 head;
    sound.PrepareStreamHead(head, 12);
    EXPECT_EQ(head.StreamSoundCompression, kSoundFormatUncompressedLE);
    EXPECT_EQ(head.StreamSoundRate, c.code);
    EXPECT_EQ(head.PlaybackSoundRate, c.code);
    // Size 0 means 8-bit samples and type 1 means stereo, both taken from the WAV header.
    EXPECT_EQ(head.StreamSoundSize, 0);
    EXPECT_EQ(head.StreamSoundType, 1);
  }
}

TEST_F(BuilderSound, UncompressedBlocksOfSixteenBitStereo) {
  // 22050 Hz at 10 frames per second: 4 x (2205 - 1) = 8816 bytes a block, long headers.
  Bytes data(8816 * 2 + 100);
  // The pattern repeats after 256 bytes, and 8816 is no multiple of 256: the second block starts
  // with 16, the first with 0. A block read from the wrong place therefore differs.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const auto file = Write("stereo.wav", media_test::WavFile({.channels = 2, .sampleRate = 22050,
                                                             .bitsPerSample = 16, .data = data}));
  const auto blocks = Blocks(StreamMovie(file, 10, 5, false));
  // Two whole blocks, a third of the 100 bytes left and silence, then no more.
  ASSERT_EQ(blocks.size(), 3u);
  // A short tag header can announce at most 62 bytes, so 8816 needs the long form.
  for (const Block& block : blocks) {
    EXPECT_TRUE(block.longHeader);
    EXPECT_EQ(block.body.size(), 8816u);
  }
  EXPECT_EQ(blocks[0].body, Bytes(data.begin(), data.begin() + 8816));
  EXPECT_EQ(blocks[1].body, Bytes(data.begin() + 8816, data.begin() + 2 * 8816));
  Bytes last(data.begin() + 2 * 8816, data.end());
  // The third block holds the last 100 bytes and 8716 zeros, since zero is silence in 16-bit
  // samples. A block keeps its full size even when the sound ends inside it.
  last.resize(8816, 0);
  EXPECT_EQ(blocks[2].body, last);
}

TEST_F(BuilderSound, SmallUncompressedBlocksGetShortHeadersAndLoop) {
  // 8-bit mono at 600 Hz and 12 frames per second: blocks of 50 bytes; 120 bytes of sound loop.
  Bytes data(120);
  // Each byte equals its own offset in the sound, so a failing comparison shows where the block
  // was read from.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  const auto file = Write("mono.wav", media_test::WavFile({.channels = 1, .sampleRate = 600, .bitsPerSample = 8,
                                                           .data = data}));
  const auto blocks = Blocks(StreamMovie(file, 12, 4, true));
  ASSERT_EQ(blocks.size(), 4u);
  Bytes expected;
  while (expected.size() < 200) expected.insert(expected.end(), data.begin(), data.end());
  // Block 2 crosses the end of the sound: bytes 100 to 119, then 0 to 29. Block 3 goes on with 30
  // to 79. With 50 bytes the short header is enough, and here the block takes all 50 samples of
  // the frame, not one fewer.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(blocks[i].longHeader);
    EXPECT_EQ(blocks[i].body, Bytes(expected.begin() + 50 * i, expected.begin() + 50 * (i + 1))) << i;
  }
}

TEST_F(BuilderSound, Mp3SeekScheduleAtTwelveFramesPerSecond) {
  // 1152 samples a frame, 3675 a movie frame.
  const auto file = Write("tone.mp3", MarkedFrames(kFrame128, 100));
  const auto blocks = Blocks(StreamMovie(file, 12, 12, false));
  // A block gets (seek + 3675) / 1152 frames, cut, and the remainder is the next seek. Block 0:
  // 3675 gives 3 frames and leaves 219. Block 5: 1095 + 3675 = 4770 gives 4 frames and leaves 162.
  const int frames[] = {3, 3, 3, 3, 3, 4, 3, 3, 3, 3, 4, 3};
  const int seeks[] = {0, 219, 438, 657, 876, 1095, 162, 381, 600, 819, 1038, 105};
  ASSERT_EQ(blocks.size(), 12u);
  std::uint8_t mark = 1;
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    const Bytes& body = blocks[i].body;
    // Four bytes precede the frames: the sample count and the seek, two bytes each. Three frames
    // make 4 + 1251 = 1255 bytes.
    ASSERT_EQ(body.size(), 4u + 417u * static_cast<std::size_t>(frames[i]));
    EXPECT_EQ(U16(body, 0), 1152 * frames[i]);
    EXPECT_EQ(U16(body, 2), seeks[i]);
    // The mark runs on from block to block, so a frame that is left out, repeated or out of order
    // shows up.
    for (int f = 0; f < frames[i]; ++f) EXPECT_EQ(body[4 + 417 * static_cast<std::size_t>(f) + 4], mark++);
  }
}

TEST_F(BuilderSound, Mp3BlocksCarryWholeFramesOfRealLayouts) {
  // An ID3v2 tag, an Info frame of another bit rate, then frames of 418 and 417 bytes in turn.
  Bytes file = media_test::Id3v2Tag(3, {{"TIT2", "title \xFF\xFB\x90"}}, 20);
  Bytes info = media_test::Frames(kFrame64, 1);
  // In a stereo MPEG-1 frame the Info mark stands after 4 header bytes and 32 bytes of side
  // information.
  std::memcpy(info.data() + 36, "Info", 4);
  // The frame count is a big-endian number at offset 8 of the mark, so its lowest byte is at 11.
  // It says 20, twice the frames that follow.
  info[36 + 11] = 20;  // frames
  file.insert(file.end(), info.begin(), info.end());
  std::uint8_t mark = 1;
  for (int i = 0; i < 10; ++i) {
    const Bytes frame = MarkedFrames(i % 2 == 0 ? kFrame128Padded : kFrame128, 1, mark++);
    file.insert(file.end(), frame.begin(), frame.end());
  }
  TFlashSound sound(nullptr, Write("layout.mp3", file));
  // Ten are counted from the frames themselves: the Info frame and its 20 are left out, and so are
  // the tag's bytes FF FB 90, which look like a frame header.
  EXPECT_EQ(sound.FrameCount(), 10u);
  // The first sound frame is a padded one. Taking the size from the Info frame would give 208.
  EXPECT_EQ(sound.FrameSize(), 418);
  EXPECT_EQ(sound.SamplesPerFrame(), 1152);

  const auto blocks = Blocks(StreamMovie(dir_ / "layout.mp3", 12, 6, false));
  // 3 + 3 + 3 frames, then the last frame and two frames of silence; nothing after.
  ASSERT_EQ(blocks.size(), 4u);
  // The frames alternate from 418, so the first block has two padded frames and the second,
  // starting with the fourth frame, has one.
  EXPECT_EQ(blocks[0].body.size(), 4u + 418 + 417 + 418);
  EXPECT_EQ(blocks[1].body.size(), 4u + 417 + 418 + 417);
  EXPECT_EQ(blocks[0].body[4], 0xFF);
  EXPECT_EQ(blocks[0].body[4 + 4], 1);
  EXPECT_EQ(blocks[1].body[4 + 4], 4);
  const Bytes& last = blocks[3].body;
  // The tenth frame is not padded and has 417 bytes. Each frame of silence takes FrameSize, 418
  // zeros.
  ASSERT_EQ(last.size(), 4u + 417 + 2 * 418);
  EXPECT_EQ(last[4 + 4], 10);
  EXPECT_EQ(Bytes(last.begin() + 4 + 417, last.end()), Bytes(2 * 418, 0));
}

TEST_F(BuilderSound, LoopingMp3StartsAgain) {
  const auto file = Write("loop.mp3", MarkedFrames(kFrame128, 4));
  const auto blocks = Blocks(StreamMovie(file, 12, 5, true));
  ASSERT_EQ(blocks.size(), 5u);
  // Frames 1 2 3 | 4 1 2 | 3 4 1 | ...
  EXPECT_EQ(blocks[1].body[4 + 4], 4);
  // The sound starts again inside a block: after frame 4 the block is filled up with frames 1 and
  // 2, not with silence.
  EXPECT_EQ(blocks[1].body[4 + 417 + 4], 1);
  EXPECT_EQ(blocks[2].body[4 + 4], 3);
  EXPECT_EQ(blocks[2].body[4 + 2 * 417 + 4], 1);
}

TEST_F(BuilderSound, AShrunkFileIsPaddedAndEndsTheStream) {
  const auto file = Write("shrinks.mp3", MarkedFrames(kFrame128, 30));
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashSound& sound = movie.GetBackgroundSound();
  // Loop keeps its default of true here, and the stream ends all the same once the file has run
  // short.
  sound.LoadFromFile(file);
  for (int i = 0; i < 6; ++i) movie.ShowFrame();
  // The sound still counts the 30 frames found on loading. Block 1 wants bytes 1251 to 2501, but
  // the file now ends at 1768: 517 bytes are read and 734 become zeros.
  std::filesystem::resize_file(file, 417 * 4 + 100);
  const auto blocks = Blocks(builder_test::SaveChecked(movie));
  // The second block promised three frames: it holds them, the missing bytes as zeros.
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(blocks[1].body.size(), 4u + 3 * 417);
  EXPECT_EQ(blocks[1].body[4 + 4], 4);
  EXPECT_EQ(blocks[1].body.back(), 0);
}

TEST_F(BuilderSound, EventSoundsAndTheirStart) {
  Bytes data(64);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(200 - i);
  const auto wav = Write("click.wav", media_test::WavFile({.channels = 2, .sampleRate = 11025,
                                                           .bitsPerSample = 16, .data = data}));
  // The frames are kept apart from the tagged file, so that the saved sound can be compared with
  // them alone.
  const Bytes frames = MarkedFrames(kFrame128, 3);
  Bytes mp3 = media_test::Id3v2Tag(3, {{"TIT2", "x"}});
  mp3.insert(mp3.end(), frames.begin(), frames.end());
  const auto mp3File = Write("jingle.mp3", mp3);

  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashSound& click = movie.AddSound(wav);
  TFlashSound& jingle = movie.AddSound(mp3File);
  jingle.SeekSamples = 5;
  // Just the first sound is started, so the StartSound tag found below must carry id 1.
  ASSERT_NE(click.StartSound(), nullptr);
  movie.ShowFrame();
  EXPECT_EQ(click.GetMinVersion(), 1);
  // MP3 sound needs SWF 4, while uncompressed sound fits version 1.
  EXPECT_EQ(jingle.GetMinVersion(), 4);
  EXPECT_EQ(movie.GetSoundList().Count(), 2u);

  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  const auto* first = builder_test::FindTag<TSWFDefineSound>(*reader);
  const auto* second = builder_test::FindTag<TSWFDefineSound>(*reader, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->SoundId, 1);
  EXPECT_EQ(first->SoundFormat, 0);
  EXPECT_EQ(first->SoundRate, 1);
  EXPECT_EQ(first->SoundSize, 1);
  EXPECT_EQ(first->SoundType, 1);
  // 64 bytes at 2 channels of 2 bytes make 16 samples: the count is per channel pair.
  EXPECT_EQ(first->SoundSampleCount, 16u);
  EXPECT_EQ(Bytes(first->Data().begin(), first->Data().end()), data);
  EXPECT_EQ(second->SoundFormat, 2);
  EXPECT_EQ(second->SeekSamples, 5);
  // The frames without the tag.
  EXPECT_EQ(Bytes(second->Data().begin(), second->Data().end()), frames);
  const auto* start = builder_test::FindTag<TSWFStartSound>(*reader);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->SoundId, 1);
}

TEST_F(BuilderSound, FormatsTheBuilderCannotWriteAreRefused) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"float.wav", media_test::WavFile({.formatTag = 3, .bitsPerSample = 32, .data = Bytes(16, 0)})},
      {"layer2.wav", media_test::WavFile({.formatTag = 80, .data = MarkedFrames(kFrame128, 3)})},
      {"deep.wav", media_test::WavFile({.bitsPerSample = 24, .data = Bytes(12, 0)})},
      {"surround.wav", media_test::WavFile({.channels = 6, .data = Bytes(24, 0)})},
      {"noise.wav", Bytes(64, 7)},
      {"tune.ogg", Bytes{'O', 'g', 'g', 'S'}},
  };
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  for (const auto& c : cases) {
    const auto file = Write(c.name, c.bytes);
    // The message is checked as well as the type, which takes a catch block. An exception of
    // another type leaves the test and fails it.
    try {
      movie.AddSound(file);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const SwfError& error) {
      EXPECT_NE(std::string(error.what()).find("unsupported sound format"), std::string::npos) << error.what();
    }
  }
  // One movie serves all the cases, so an empty list shows that no refused file left an object
  // behind.
  EXPECT_TRUE(movie.GetObjectList().empty());
  // An ADPCM sound is kept, without data.
  TFlashSound& adpcm = movie.AddSound(Write("adpcm.wav", media_test::WavFile({.formatTag = 2, .bitsPerSample = 4,
                                                                              .data = Bytes(32, 1)})));
  EXPECT_EQ(adpcm.Compression(), kSoundAdpcm);
  // A name of no file gives an empty sound.
  TFlashSound& empty = movie.AddSound(dir_ / "missing.wav");
  EXPECT_EQ(empty.DataSize(), 0u);
  // A background sound that was given no file: the movie must still save, without stream blocks.
  movie.GetBackgroundSound();
  movie.ShowFrame();
  const auto reader = builder_test::ReadBack(builder_test::SaveChecked(movie));
  EXPECT_TRUE(builder_test::FindTag<TSWFDefineSound>(*reader)->Data().empty());
  EXPECT_EQ(Blocks(movie.SaveToBytes()).size(), 0u);
}

TEST_F(BuilderSound, ACopyReadsTheFileOnItsOwn) {
  const auto file = Write("copied.mp3", MarkedFrames(kFrame128, 5));
  // Held by pointer so that it can be destroyed before the copy is used. A copy that leaned on the
  // source's open file or frame table would fail below.
  auto source = std::make_unique<TFlashSound>(nullptr, file);
  TFlashSound copy;
  copy.Assign(*source);
  source.reset();
  EXPECT_EQ(copy.FrameCount(), 5u);
  TSWFSoundStreamHead2 head;
  // This call must come first: it sets the samples per movie frame from which WriteStreamBlock
  // works out its number of frames.
  copy.PrepareStreamHead(head, 12);
  ByteBuffer out;
  TBitsEngine engine(out);
  copy.WriteStreamBlock(engine);
  // Six bytes of long tag header, four of sample count and seek, and three frames: 1261 bytes.
  EXPECT_EQ(out.Size(), 6u + 4 + 3 * 417);
}

}  // namespace
}  // namespace swf
