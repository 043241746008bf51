// ID3 tags and the MPEG audio reader: header tables, frame search, VBR headers and the derived
// bit rate, frame count and duration.
#include <gtest/gtest.h>

#include "media_test_files.h"
#include "swf/id3.h"
#include "swf/mpeg_audio.h"
#include "test_support.h"

namespace {

using media_test::Bytes;
using media_test::FrameHeader;
using media_test::Frames;
using swf::MediaMemoryInput;

// These are the ids as stored in the header bits, which do not match the numbers in the names: kV1
// is 3 and kL3 is 1.
constexpr int kV1 = swf::kMpegVersion1, kV2 = swf::kMpegVersion2, kV25 = swf::kMpegVersion25;
constexpr int kL1 = swf::kMpegLayer1, kL2 = swf::kMpegLayer2, kL3 = swf::kMpegLayer3;

// Appends an ID3v1 tag: "TAG", title, artist, album, year, comment, then bytes 125 to 127.
void AppendId3v1(Bytes& bytes, std::uint8_t byte125, std::uint8_t byte126, std::uint8_t genre) {
  Bytes tag(128, 0);
  auto put = [&](std::size_t at, std::string_view text) { std::copy(text.begin(), text.end(), tag.begin() + static_cast<std::ptrdiff_t>(at)); };
  put(0, "TAG");
  // The blanks here and the control characters after the album give the trimming something to
  // remove.
  put(3, "Song title   ");
  put(33, "Artist");
  put(63, "Album\x01\x02");
  put(93, "1999");
  put(97, "A comment that fills the field");  // 30 bytes
  // Must follow the comment: that text fills bytes 97 to 126, and these two assignments replace
  // its last two letters, leaving "the fie" and the bytes of the case.
  tag[125] = byte125;
  tag[126] = byte126;
  tag[127] = genre;
  bytes.insert(bytes.end(), tag.begin(), tag.end());
}

// The rejected headers each differ from the valid first one, FF FB 90 00, in a single field, so a
// failure points at one check.
TEST(MpegTables, FrameHeaderValidity) {
  struct Case { std::array<std::uint8_t, 4> bytes; bool valid; const char* why; };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x00}, true, "MPEG-1 layer III 128 kbit/s 44.1 kHz"},
      {{0xFF, 0xFB, 0x00, 0x00}, false, "free-format bit rate index 0"},
      {{0xFF, 0xFB, 0xF0, 0x00}, false, "bit rate index 15"},
      {{0xFF, 0xEB, 0x90, 0x00}, false, "reserved version"},
      {{0xFF, 0xF9, 0x90, 0x00}, false, "layer 0"},
      {{0xFF, 0xFB, 0x9C, 0x00}, false, "sample rate index 3"},
      {{0xFF, 0xFB, 0x90, 0x02}, false, "emphasis 2"},
      {{0xFF, 0x1B, 0x90, 0x00}, false, "sync bits missing"},
      {{0xFE, 0xFB, 0x90, 0x00}, false, "first byte not FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(swf::IsFrameHeader(c.bytes), c.valid) << c.why;
}

TEST(MpegTables, FrameLengthAndSamplesPerFrame) {
  struct Case { int version, layer, bitRateId, sampleRateId; bool padding; int length, samples; };
  const Case cases[] = {
      {kV1, kL3, 9, 0, false, 417, 1152},   // 128 kbit/s at 44.1 kHz
      {kV1, kL3, 9, 0, true, 418, 1152},
      {kV1, kL3, 9, 2, false, 576, 1152},   // 128 kbit/s at 32 kHz
      {kV1, kL1, 1, 0, false, 34, 384},     // 32 kbit/s: 48 x 32000 / 44100
      {kV1, kL1, 1, 0, true, 38, 384},      // layer I pads 4 bytes
      {kV1, kL2, 14, 2, true, 1729, 1152},  // the largest MPEG-1 frame
      {kV2, kL3, 8, 0, false, 208, 576},    // 64 kbit/s at 22.05 kHz
      {kV25, kL3, 1, 2, false, 72, 576},    // 8 kbit/s at 8 kHz
      {kV2, kL2, 14, 2, false, 1440, 1152}, // 160 kbit/s at 16 kHz
  };
  for (const auto& c : cases) {
    const auto frame = swf::DecodeFrameHeader(FrameHeader(c.version, c.layer, c.bitRateId, c.sampleRateId, c.padding));
    EXPECT_EQ(swf::MpegFrameLength(frame), c.length) << c.version << "/" << c.layer << "/" << c.bitRateId;
    EXPECT_EQ(swf::MpegSamplesPerFrame(frame.versionId, frame.layerId), c.samples);
  }
  EXPECT_EQ(swf::MpegSampleRate(kV25, 0), 11025);
  // Ids without a meaning give 0, so a caller has to check before dividing by these results.
  EXPECT_EQ(swf::MpegSampleRate(swf::kMpegVersionReserved, 0), 0);
  EXPECT_EQ(swf::MpegBitRate(kV1, 0, 9), 0);
  EXPECT_EQ(swf::MpegSamplesPerFrame(swf::kMpegVersionReserved, kL3), 0);
}

TEST(MpegAudio, FindsConstantBitRateStreamAfterId3v2Tag) {
  // The length is passed because the text starts with a zero byte, the encoding, which would end a
  // plain C string. The tag comes to 10 + 10 + 6 + 20 = 46 bytes, and the frame position below
  // counts from its end.
  Bytes file = media_test::Id3v2Tag(3, {{"TIT2", std::string("\0Title", 6)}}, 20);
  const std::size_t tagSize = file.size();
  const auto frames = Frames(FrameHeader(kV1, kL3, 9, 0, false), 50);
  file.insert(file.end(), frames.begin(), frames.end());
  AppendId3v1(file, 0, 0, 17);

  swf::TMPEGaudio mpeg;
  ASSERT_TRUE(mpeg.ReadFrom(MediaMemoryInput(file)));
  ASSERT_TRUE(mpeg.Frame().found);
  EXPECT_EQ(mpeg.ID3v2().Size(), tagSize);
  EXPECT_EQ(mpeg.Frame().position, 0);
  EXPECT_EQ(mpeg.Frame().size, 417);
  EXPECT_FALSE(mpeg.VBR().found);
  EXPECT_EQ(mpeg.BitRate(), 128);
  EXPECT_EQ(mpeg.SampleRate(), 44100);
  // 50 x 417 + 128 = 20978 bytes. 20978 / 417 still gives 50 frames, since the tag is shorter than
  // a frame, and 20978 x 8 / 128 / 1000 gives 1.311 s.
  const std::uint64_t audio = file.size() - tagSize;  // the ID3v1 tag counts as audio, as in the formula
  EXPECT_EQ(mpeg.Frames(), audio / 417);
  EXPECT_DOUBLE_EQ(mpeg.Duration(), static_cast<double>(audio) * 8 / 128 / 1000);
  EXPECT_EQ(mpeg.ID3v1().GenreID(), 17);
}

// The files hold 8 real frames while their VBR headers claim 1000 frames and 3,000,000 bytes, so
// the expected values can come from the header alone and not from the file size.
TEST(MpegAudio, XingAndVbriHeadersGiveFramesBitRateAndDuration) {
  // offset is 4 header bytes plus the side information: 32 bytes for MPEG-1 stereo, 17 for mono.
  struct Case { int version, mode, offset; const char* kind; bool padding; int bitRate; };
  const Case cases[] = {
      // Worked values: 1000 frames, 3,000,000 bytes at 44.1 kHz: round((3000 - padding) x 44100 / 144 / 1000).
      {kV1, 0, 36, "Xing", false, 919},  // 918.75
      {kV1, 0, 36, "Xing", true, 918},   // 918.44
      {kV1, 3, 21, "Xing", false, 919},  // mono: the header sits after 17 bytes of side information
      {kV1, 0, 36, "VBRI", false, 919},
  };
  for (const auto& c : cases) {
    Bytes file = Frames(FrameHeader(c.version, kL3, 9, 0, c.padding, c.mode), 8);
    Bytes vbr;
    media_test::PutText(vbr, c.kind);
    if (std::string_view(c.kind) == "Xing") {
      media_test::Put32BE(vbr, 3);        // flags: frames and bytes present
      media_test::Put32BE(vbr, 1000);     // frames
      media_test::Put32BE(vbr, 3000000);  // bytes
    } else {
      // VBRI stores bytes before frames, the reverse of Xing, with three 16-bit fields ahead of
      // them.
      media_test::Put16BE(vbr, 1);        // version
      media_test::Put16BE(vbr, 0);        // delay
      media_test::Put16BE(vbr, 75);       // quality
      media_test::Put32BE(vbr, 3000000);  // bytes
      media_test::Put32BE(vbr, 1000);     // frames
    }
    // Overwrites zero bytes inside the first frame. Inserting would shift the second frame header
    // away from where the search expects it.
    std::copy(vbr.begin(), vbr.end(), file.begin() + c.offset);
    AppendId3v1(file, 0, 0, 0);

    swf::TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFrom(MediaMemoryInput(file)));
    ASSERT_TRUE(mpeg.VBR().found) << c.kind << " at " << c.offset;
    EXPECT_EQ(mpeg.VBR().id, c.kind);
    EXPECT_EQ(mpeg.VBR().frames, 1000u);
    EXPECT_EQ(mpeg.VBR().bytes, 3000000u);
    EXPECT_EQ(mpeg.Frames(), 1000u);
    EXPECT_EQ(mpeg.BitRate(), c.bitRate) << c.kind << " padding " << c.padding;
    EXPECT_DOUBLE_EQ(mpeg.Duration(), 1000.0 * 1152 / 44100);
  }
}

// The header sits at 4 + 9 = 13. A frame here has 576 samples, so 500 frames last 500 x 576 /
// 22050 = 13.06 s; counting 1152 would double it.
TEST(MpegAudio, MpegTwoMonoXingHeaderAfterNineBytesOfSideInformation) {
  Bytes file = Frames(FrameHeader(kV2, kL3, 8, 0, false, 3), 8);
  Bytes vbr;
  media_test::PutText(vbr, "Xing");
  media_test::Put32BE(vbr, 3);
  media_test::Put32BE(vbr, 500);
  media_test::Put32BE(vbr, 100000);
  std::copy(vbr.begin(), vbr.end(), file.begin() + 13);
  AppendId3v1(file, 0, 0, 0);
  swf::TMPEGaudio mpeg;
  ASSERT_TRUE(mpeg.ReadFrom(MediaMemoryInput(file)));
  ASSERT_TRUE(mpeg.VBR().found);
  EXPECT_DOUBLE_EQ(mpeg.Duration(), 500.0 * 576 / 22050);
}

// The file is 8000 + 4170 + 4000 + 128 = 16298 bytes, so the second block starts at 8149. The
// frame at 8000 lies before it and the next is at 8417, so the expected position is 8417 - 8149 =
// 268.
TEST(MpegAudio, SecondBlockFromTheMiddleGivesPositionInThatBlock) {
  Bytes file(8000, 0);  // no frame in the first block
  const auto frames = Frames(FrameHeader(kV1, kL3, 9, 0, false), 10);
  file.insert(file.end(), frames.begin(), frames.end());
  // These zeros move the middle of the file in among the frames; without them it would be at 6149,
  // before the first one.
  file.resize(file.size() + 4000);
  AppendId3v1(file, 0, 0, 0);
  const std::size_t blockStart = file.size() / 2;
  std::size_t firstInBlock = 8000;
  while (firstInBlock < blockStart) firstInBlock += 417;
  swf::TMPEGaudio mpeg;
  ASSERT_TRUE(mpeg.ReadFrom(MediaMemoryInput(file)));
  ASSERT_TRUE(mpeg.Frame().found);
  EXPECT_EQ(mpeg.Frame().position, static_cast<int>(firstInBlock - blockStart));
}

// The frame search only believes bytes it has read: a second header that would lie past them
// is not looked for, however the block was filled.
TEST(MpegAudio, SecondHeaderPastTheBytesReadIsNotAFrame) {
  {
    Bytes file(300, 0);  // one 417-byte frame cannot be followed by another in 300 bytes
    const auto header = FrameHeader(kV1, kL3, 9, 0, false);
    std::copy(header.begin(), header.end(), file.begin());
    swf::TMPEGaudio mpeg;
    // True means that the tags could be read; whether audio was found is a separate answer.
    EXPECT_TRUE(mpeg.ReadFrom(MediaMemoryInput(file)));
    EXPECT_FALSE(mpeg.Frame().found);
  }
  {
    // MPEG-2.5 layer II at 8 kHz, 160 kbit/s: 2881-byte frames, longer than the block allows.
    Bytes file(20000, 0);
    const auto header = FrameHeader(kV25, kL2, 14, 2, true);
    ASSERT_EQ(swf::MpegFrameLength(swf::DecodeFrameHeader(header)), 2881);
    std::copy(header.begin(), header.end(), file.begin() + 1000);
    // The second header is really there, at 3881, so what rejects the frame is the limit of the
    // block.
    std::copy(header.begin(), header.end(), file.begin() + 1000 + 2881);
    swf::TMPEGaudio mpeg;
    EXPECT_TRUE(mpeg.ReadFrom(MediaMemoryInput(file)));
    EXPECT_FALSE(mpeg.Frame().found);
    EXPECT_EQ(mpeg.FileLength(), 0u);  // everything reset
  }
}

TEST(MpegAudio, ShortOrMissingFilesFailTheTagReads) {
  const Bytes file = Frames(FrameHeader(kV25, kL3, 1, 2, false), 1);  // 72 bytes: no room for ID3v1
  swf::TMPEGaudio mpeg;
  EXPECT_FALSE(mpeg.ReadFrom(MediaMemoryInput(file)));
  EXPECT_FALSE(mpeg.Frame().found);
  EXPECT_FALSE(mpeg.ReadFromFile("/nonexistent/file.mp3"));
}

TEST(Id3v1, VersionChoiceAndTrimmedFields) {
  // The version is 2 when byte 125 is zero or blank and byte 126 holds a track, so 'x' is track
  // 120. Otherwise both bytes belong to the 30-byte comment.
  struct Case { std::uint8_t byte125, byte126; int version; int track; const char* comment; };
  const Case cases[] = {
      {0, 5, 2, 5, "A comment that fills the fie"},  // v1.1: 28 comment bytes, then 0 and the track
      {' ', 'x', 2, 'x', "A comment that fills the fie"},
      {0, 0, 1, 0, "A comment that fills the fie"},
      {'a', 5, 1, 0, "A comment that fills the fiea"},  // 30 bytes, the trailing control byte trimmed
  };
  for (const auto& c : cases) {
    Bytes file(200, 0x55);
    AppendId3v1(file, c.byte125, c.byte126, 13);
    swf::TID3v1 tag;
    ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(file)));
    ASSERT_TRUE(tag.Exists());
    EXPECT_EQ(tag.VersionID(), c.version) << int{c.byte125} << "," << int{c.byte126};
    EXPECT_EQ(tag.Track(), c.track);
    EXPECT_EQ(tag.Comment(), c.comment);
    EXPECT_EQ(tag.Title(), "Song title");
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.GenreID(), 13);
  }
  // Version 1 keeps 30 comment bytes; trailing blanks and control characters go.
  Bytes file(200, 0);
  AppendId3v1(file, 'a', ' ', 0);
  swf::TID3v1 tag;
  ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(file)));
  EXPECT_EQ(tag.Comment(), "A comment that fills the fiea");

  // The same object is read again. True with Exists() false means readable but untagged, and the
  // genre of the last read must give way to 255.
  Bytes untagged(500, 0);
  ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(untagged)));
  EXPECT_FALSE(tag.Exists());
  EXPECT_EQ(tag.GenreID(), 255);
  EXPECT_FALSE(tag.ReadFrom(MediaMemoryInput(Bytes(127, 0))));
}

TEST(Id3v2, VersionThreeFramesAreReadAndTrimmed) {
  // Where a digit follows the zero byte the literal is split, as in "\0" "2004": written together,
  // \020 would be one octal escape.
  Bytes file = media_test::Id3v2Tag(3, {{"TIT2", std::string("\0  The Title \0", 14)},
                                        {"TPE1", std::string("\0Artist", 7)},
                                        {"TALB", std::string("\0Album", 6)},
                                        {"TYER", std::string("\0" "2004", 5)},
                                        {"TRCK", std::string("\0" "7/12", 5)},
                                        {"TCON", std::string("\0(17)(9)Rock", 12)},
                                        {"COMM", std::string("\0engHello there ", 16)},
                                        {"APIC", std::string(600, 'x')}},
                                    64);
  file.resize(file.size() + 400);
  swf::TID3v2 tag;
  ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(file)));
  EXPECT_TRUE(tag.Exists());
  EXPECT_EQ(tag.VersionID(), 3);
  // Size covers the 10-byte header, the frames and the 64 bytes of padding, but not the 400 bytes
  // after the tag.
  EXPECT_EQ(tag.Size(), file.size() - 400);
  EXPECT_EQ(tag.Title(), "The Title");
  EXPECT_EQ(tag.Artist(), "Artist");
  EXPECT_EQ(tag.Album(), "Album");
  EXPECT_EQ(tag.Year(), "2004");
  EXPECT_EQ(tag.Track(), 7);
  EXPECT_EQ(tag.Genre(), "Rock");
  EXPECT_EQ(tag.Comment(), "Hello there");
}

TEST(Id3v2, TrackThatIsNotANumberIsZero) {
  const Bytes file = media_test::Id3v2Tag(3, {{"TRCK", std::string("\0side A", 7)}});
  swf::TID3v2 tag;
  ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(file)));
  EXPECT_EQ(tag.Track(), 0);
}

TEST(Id3v2, OtherVersionsAreSizedButTheirFramesNotRead) {
  Bytes file = media_test::Id3v2Tag(4, {{"TIT2", std::string("\0Title", 6)}});
  file.resize(file.size() + 10);
  swf::TID3v2 tag;
  ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(file)));
  EXPECT_EQ(tag.VersionID(), 4);
  EXPECT_EQ(tag.Size(), file.size() - 10);
  EXPECT_EQ(tag.Title(), "");
}

TEST(Id3v2, TagLargerThanTheFileHasSizeZero) {
  Bytes file = media_test::Id3v2Tag(3, {{"TIT2", std::string("\0Title", 6)}});
  // Byte 9 is the lowest byte of the size, which uses 7 bits of each byte. The tag now claims 10 +
  // 127 = 137 bytes in a file of 26.
  file[9] = 0x7F;  // size grows past the file
  swf::TID3v2 tag;
  ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(file)));
  EXPECT_TRUE(tag.Exists());
  EXPECT_EQ(tag.Size(), 0u);
  EXPECT_EQ(tag.Title(), "");
  EXPECT_FALSE(tag.ReadFrom(MediaMemoryInput(Bytes{'I', 'D', '3', 3, 0})));
}

// A frame that claims more bytes than the tag holds ends the walk; frames before it stay.
TEST(Id3v2, FrameSizesAreCheckedAgainstTheTag) {
  // The first two sizes would wrap or turn negative in 32-bit sums. 200 is an ordinary number, but
  // the whole tag is 10 + 16 + 17 + 100 = 143 bytes.
  for (const std::uint32_t badSize : {0xFFFFFFF0u, 0x80000000u, 200u}) {
    Bytes file = media_test::Id3v2Tag(3, {{"TIT2", std::string("\0Title", 6)}, {"TPE1", std::string("\0Artist", 7)}}, 100);
    const std::size_t secondSize = 10 + 16 + 4;  // header, first frame, then the second frame's id
    file[secondSize] = static_cast<std::uint8_t>(badSize >> 24);
    file[secondSize + 1] = static_cast<std::uint8_t>(badSize >> 16);
    file[secondSize + 2] = static_cast<std::uint8_t>(badSize >> 8);
    file[secondSize + 3] = static_cast<std::uint8_t>(badSize);
    // With 1000 more bytes the file could hold a 200-byte frame, so the limit has to be the end of
    // the tag and not of the file.
    file.resize(file.size() + 1000, 'z');
    swf::TID3v2 tag;
    ASSERT_TRUE(tag.ReadFrom(MediaMemoryInput(file)));
    EXPECT_EQ(tag.Title(), "Title");
    EXPECT_EQ(tag.Artist(), "") << badSize;
  }
}

}  // namespace
