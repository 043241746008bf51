// TWaveReader: WAV chunks and format records, MP3 information, and the faults it must turn
// into clear errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "media_test_files.h"
#include "swf/media_error.h"
#include "swf/mpeg_audio.h"
#include "swf/wave_reader.h"
#include "test_support.h"

namespace {

using media_test::Bytes;
using swf::MediaMemoryInput;
using swf::SoundFileKind;
using swf::TWaveReader;

// The 128 added bytes are zeros and still belong to the file, so size, duration and sample count
// expectations below include them. The frame count doesn't change: 100 frames of 417 bytes plus
// 128 make 41828 bytes, and 41828 / 417 still truncates to 100.
Bytes Mp3File(const std::array<std::uint8_t, 4>& header, int frames) {
  Bytes file = media_test::Frames(header, frames);
  file.resize(file.size() + 128);  // room for an ID3v1 tag, none present
  return file;
}

TEST(WaveReader, PcmFieldsFromChunksAndFormatRecord) {
  // Two channels of 16 bits take 4 bytes per sample, so the 26448 data bytes hold 6612 samples,
  // about 0.3 seconds at 22050 Hz.
  const Bytes file = media_test::WavFile({.formatTag = 1, .channels = 2, .sampleRate = 22050, .bitsPerSample = 16,
                                          .data = Bytes(8816 * 3, 0)});
  const TWaveReader wave(MediaMemoryInput(file), SoundFileKind::Wav);
  EXPECT_EQ(wave.FormatTag(), 1);
  EXPECT_EQ(wave.Channels(), 2);
  EXPECT_EQ(wave.SamplesPerSec(), 22050u);
  EXPECT_EQ(wave.BitsPerSample(), 16);
  // The RIFF header takes 12 bytes and the chunk header 8, which puts the format record at 20. Its
  // 16 bytes and the 8-byte header of the data chunk put the sound at 44.
  EXPECT_EQ(wave.FormatOffset(), 20u);
  EXPECT_EQ(wave.FormatSize(), 16u);
  EXPECT_EQ(wave.DataOffset(), 44u);
  EXPECT_EQ(wave.DataSize(), 8816u * 3);
  EXPECT_EQ(wave.SampleCount(), 8816u * 3 / 4);
  EXPECT_DOUBLE_EQ(wave.Duration(), 8816.0 * 3 / 4 / 22050);
  // PCM has no MPEG frames, so the count stays zero instead of being derived from the data size.
  EXPECT_EQ(wave.FrameCount(), 0u);
}

TEST(WaveReader, AdpcmAndEightBitSampleCounts) {
  // The count comes from the bits alone: 1000 bytes * 8 / 4 bits = 2000 samples. Nothing is taken
  // off for ADPCM block headers.
  const TWaveReader adpcm(MediaMemoryInput(media_test::WavFile({.formatTag = 2, .channels = 1, .sampleRate = 11025,
                                                                 .bitsPerSample = 4, .data = Bytes(1000, 0)})),
                          SoundFileKind::Wav);
  EXPECT_EQ(adpcm.FormatTag(), 2);
  EXPECT_EQ(adpcm.SampleCount(), 2000u);
  const TWaveReader eightBit(MediaMemoryInput(media_test::WavFile({.formatTag = 1, .channels = 1, .sampleRate = 8000,
                                                                    .bitsPerSample = 8, .data = Bytes(123, 0x80)})),
                             SoundFileKind::Wav);
  EXPECT_EQ(eightBit.SampleCount(), 123u);
}

TEST(WaveReader, LargeFormatChunkReadsOnlyItsStart) {
  // The extra bytes enlarge the format record to 316, so the data offset has to follow the stored
  // chunk size and not a fixed 44. It becomes 344, and 400 bytes of 16-bit mono give 200 samples.
  const Bytes file = media_test::WavFile({.formatTag = 1, .channels = 1, .sampleRate = 44100, .bitsPerSample = 16,
                                          .extraFormatBytes = 300, .data = Bytes(400, 0)});
  const TWaveReader wave(MediaMemoryInput(file), SoundFileKind::Wav);
  EXPECT_EQ(wave.FormatSize(), 316u);
  EXPECT_EQ(wave.DataOffset(), 20u + 316 + 8);
  EXPECT_EQ(wave.SampleCount(), 200u);
}

TEST(WaveReader, DataChunkIsCutToTheFile) {
  Bytes file = media_test::WavFile({.data = Bytes(1000, 0)});
  // The data chunk header still claims 1000 bytes while 400 remain in the file. Size and sample
  // count must both follow what is there: 400 / 4 = 100.
  file.resize(file.size() - 600);
  const TWaveReader wave(MediaMemoryInput(file), SoundFileKind::Wav);
  EXPECT_EQ(wave.DataSize(), 400u);
  EXPECT_EQ(wave.SampleCount(), 100u);

  // A file written to a pipe keeps the placeholder sizes 0xFFFFFFFF.
  Bytes streamed = media_test::WavFile({.data = Bytes(1000, 0)});
  // Bytes 4 to 7 hold the RIFF size. Bytes 40 to 43 hold the data size, which is true only while
  // the format record has its plain 16 bytes.
  std::fill_n(streamed.begin() + 4, 4, 0xFF);
  std::fill_n(streamed.begin() + 40, 4, 0xFF);
  const TWaveReader piped(MediaMemoryInput(streamed), SoundFileKind::Wav);
  // The end of the chunk must be worked out without 32-bit wrap: 44 + 0xFFFFFFFF would become 43,
  // and the chunk would seem to end before it starts.
  EXPECT_EQ(piped.DataSize(), 1000u);
  EXPECT_EQ(piped.SampleCount(), 250u);
}

// Zero channels, bits or rate would divide by zero: each is a clear error instead.
TEST(WaveReader, ZeroChannelsBitsOrRateAreErrors) {
  // Each layout zeroes one field and leaves the others at their defaults, so the error can be
  // traced to that field.
  const media_test::WavLayout cases[] = {
      {.channels = 0, .data = Bytes(100, 0)},
      {.bitsPerSample = 0, .data = Bytes(100, 0)},
      {.sampleRate = 0, .data = Bytes(100, 0)},
  };
  for (const auto& layout : cases) {
    EXPECT_THROW(TWaveReader(MediaMemoryInput(media_test::WavFile(layout)), SoundFileKind::Wav), swf::MediaError);
  }
  // A WAVE without "fmt " reads as a record of zeros.
  Bytes noFormat;
  media_test::PutText(noFormat, "RIFF");
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 8 for the data chunk header and 4 of
  // sound.
  media_test::Put32LE(noFormat, 4 + 8 + 4);
  media_test::PutText(noFormat, "WAVEdata");
  media_test::Put32LE(noFormat, 4);
  media_test::Put32LE(noFormat, 0);
  EXPECT_THROW(TWaveReader(MediaMemoryInput(noFormat), SoundFileKind::Wav), swf::MediaError);
}

TEST(WaveReader, FilesWithoutWaveDataLeaveEveryFieldZero) {
  testing_support::TempDir dir;
  testing_support::WriteString(dir / "text.wav", "This is not a RIFF file at all, just some text.");
  testing_support::WriteString(dir / "sound.ogg", "OggS");
  // The three paths reach the same result differently: wrong content under a .wav name, a file
  // that doesn't exist, and an extension that is neither WAV nor MP3. None of them may throw,
  // unlike a missing .mp3.
  for (const auto& path : {dir / "text.wav", dir / "missing.wav", dir / "sound.ogg"}) {
    const TWaveReader wave(path);
    EXPECT_EQ(wave.FormatTag(), 0) << path;
    EXPECT_EQ(wave.SampleCount(), 0u);
    EXPECT_EQ(wave.DataSize(), 0u);
    EXPECT_EQ(wave.Duration(), 0.0);
  }
}

TEST(WaveReader, ExtensionDecidesInAnyCase) {
  EXPECT_EQ(swf::SoundFileKindOf("a/b/Song.Mp3"), SoundFileKind::Mp3);
  EXPECT_EQ(swf::SoundFileKindOf("take.WAV"), SoundFileKind::Wav);
  // A name without a dot has no extension, even if the name itself is "wav". In the next case the
  // last extension counts, so ".mp3" before ".bak" is ignored.
  EXPECT_EQ(swf::SoundFileKindOf("wav"), SoundFileKind::Other);
  EXPECT_EQ(swf::SoundFileKindOf("music.mp3.bak"), SoundFileKind::Other);
}

TEST(WaveReader, Mp3InformationAtFortyFourAndThirtyTwoKilohertz) {
  // The frame sizes follow from 144 * 128000 / rate: at 44100 Hz that is 417.96, cut to 417, and
  // at 32000 Hz exactly 576. The pair covers both a truncated and an exact division.
  struct Case { int sampleRateId; int rate; int frameSize; };
  for (const Case c : {Case{0, 44100, 417}, Case{2, 32000, 576}}) {
    testing_support::TempDir dir;
    const Bytes file = Mp3File(media_test::FrameHeader(swf::kMpegVersion1, swf::kMpegLayer3, 9, c.sampleRateId, false), 100);
    testing_support::WriteBytes(dir / "song.mp3", file);
    const TWaveReader wave(dir / "song.mp3");
    EXPECT_EQ(wave.FormatTag(), swf::kWaveFormatMp3File);
    EXPECT_EQ(wave.Channels(), 2);
    EXPECT_EQ(wave.SamplesPerSec(), static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(wave.BitsPerSample(), 16);
    EXPECT_EQ(wave.SamplesPerFrame(), 1152);
    EXPECT_EQ(wave.FrameSize(), c.frameSize);
    EXPECT_EQ(wave.BitRate(), 128);
    // A bare MP3 file has no chunks, so the data is the whole file from offset 0, trailing 128
    // bytes included.
    EXPECT_EQ(wave.DataOffset(), 0u);
    EXPECT_EQ(wave.DataSize(), file.size());
    EXPECT_EQ(wave.FrameCount(), file.size() / static_cast<std::size_t>(c.frameSize));
    // Duration comes from size and bit rate, not from counting frames. For 41828 bytes it is 41828
    // * 8 / 128000 = 2.61425 seconds.
    const double duration = static_cast<double>(file.size()) * 8 / 128 / 1000;
    EXPECT_DOUBLE_EQ(wave.Duration(), duration);
    // The sample count is derived from the duration and rounded to nearest: 44100 * 2.61425 gives
    // 115288, not the 115200 of 100 * 1152. Changing how duration is computed therefore changes
    // this value too.
    EXPECT_EQ(wave.SampleCount(), static_cast<std::uint32_t>(std::nearbyint(c.rate * duration)));
  }
}

TEST(WaveReader, MonoMpegTwoFile) {
  // The last argument, 3, is the mono channel mode. An MPEG 2 Layer III frame carries 576 samples,
  // half of an MPEG 1 frame, so the reader has to take the version into account.
  const Bytes file = Mp3File(media_test::FrameHeader(swf::kMpegVersion2, swf::kMpegLayer3, 8, 0, false, 3), 20);
  const TWaveReader wave(MediaMemoryInput(file), SoundFileKind::Mp3);
  EXPECT_EQ(wave.Channels(), 1);
  EXPECT_EQ(wave.SamplesPerSec(), 22050u);
  EXPECT_EQ(wave.SamplesPerFrame(), 576);
}

TEST(WaveReader, Mp3WithoutFramesIsAnError) {
  testing_support::TempDir dir;
  testing_support::WriteBytes(dir / "short.mp3", Bytes(100, 0xFF));  // too short for the ID3v1 read
  // This file is long enough for the tag read, but 0x11 repeated contains no 0xFF sync byte, so no
  // frame header can be found.
  testing_support::WriteBytes(dir / "noise.mp3", Bytes(5000, 0x11));
  EXPECT_THROW(TWaveReader(dir / "short.mp3"), swf::MediaError);
  EXPECT_THROW(TWaveReader(dir / "noise.mp3"), swf::MediaError);
  // A missing .mp3 reports the system's own error, where a missing .wav gives a reader full of
  // zeros. Callers must be ready for both.
  EXPECT_THROW(TWaveReader(dir / "missing.mp3"), std::system_error);
}

// A 16-bit frame count wraps after 65,535 frames (about 28 minutes at 44.1 kHz); the count is
// 32 bits. A sparse file keeps the test small on disk.
TEST(WaveReader, FrameCountBeyondSixteenBits) {
  testing_support::TempDir dir;
  const auto path = dir / "long.mp3";
  // Two real frames are enough for the reader to find a header. The rest of the file is zeros, so
  // a count made by walking the frames would fall short.
  testing_support::WriteBytes(path, media_test::Frames(media_test::FrameHeader(swf::kMpegVersion1, swf::kMpegLayer3, 9, 0, false), 2));
  const std::uint64_t frames = 70000;
  // The file grows to 29,190,000 bytes. Dividing by 417 gives 70000, which 16 bits would cut to
  // 4464.
  std::filesystem::resize_file(path, frames * 417);
  const TWaveReader wave(path);
  EXPECT_EQ(wave.FrameCount(), frames);
  EXPECT_DOUBLE_EQ(wave.Duration(), frames * 417 * 8 / 128.0 / 1000);  // over 30 minutes
}

TEST(WaveReader, MpegDataInsideWaveKeepsTheWaveChunks) {
  const Bytes frames = media_test::Frames(media_test::FrameHeader(swf::kMpegVersion1, swf::kMpegLayer3, 9, 0, false, 3), 10);
  Bytes data = frames;
  data.resize(data.size() + 128);
  // Zero bits per sample is an error for PCM, but accepted here: with format tag 85 the reader
  // reports 16, as it does for an MP3 file.
  const Bytes file = media_test::WavFile({.formatTag = 85, .channels = 1, .sampleRate = 44100, .bitsPerSample = 0, .data = data});
  const TWaveReader wave(MediaMemoryInput(file), SoundFileKind::Wav);
  EXPECT_EQ(wave.FormatTag(), 85);
  // Offset and size still describe the data chunk. If the MP3 path's values were used, the offset
  // would be 0 and the WAV headers would be taken for sound.
  EXPECT_EQ(wave.DataOffset(), 44u);
  EXPECT_EQ(wave.DataSize(), data.size());
  EXPECT_EQ(wave.Channels(), 1);
  EXPECT_EQ(wave.BitsPerSample(), 16);
  EXPECT_EQ(wave.FrameSize(), 417);
  EXPECT_EQ(wave.SamplesPerFrame(), 1152);
}

}  // namespace
