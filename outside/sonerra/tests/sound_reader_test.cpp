/*
 * Checks SoundReader, SoundConverter and the time conversions against files whose contents are
 * known in advance. Tones come from sox and ffmpeg, while ramps and odd float values are written
 * with libsndfile, so that single samples can be predicted. Damaged files are made by cutting or
 * patching the bytes of a good one. ReadAll drains a reader to count its frames, and ErrorOf turns
 * a thrown SoundError into text to search.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sonerra/sound_reader.h"
#include "sound_converter.h"
#include "sound_files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using sonerra::SoundError;
using sonerra::SoundReader;
using testing_support::TempDir;

// A float WAV whose sample i (per channel) is i / 100000, with some samples replaced.
void WriteRamp(const fs::path& path, int rate, int channels, int frames, int format = SF_FORMAT_PCM_24) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
  // The integer division gives the frame number, so all channels of a frame hold the same value:
  // in stereo, samples 2468 and 2469 are both frame 1234, or 0.01234. One step of 0.00001 is far
  // coarser than 24-bit resolution, so neighbouring frames stay distinct.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i / channels) / 100000.0f;
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

// Counts from the reader's current position to the end. Read returns frames, not samples, which is
// why the block is sized by the channel count; 0 means the end.
std::int64_t ReadAll(SoundReader& reader) {
  std::vector<float> block(1000 * static_cast<std::size_t>(reader.Format().channels));
  std::int64_t total = 0;
  while (const std::size_t frames = reader.Read(block)) total += static_cast<std::int64_t>(frames);
  return total;
}

// An empty result means nothing was thrown. Other exception types are not caught and fail the test
// on their own.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SoundError& error) {
    return error.what();
  }
  return "";
}

TEST(SoundReaderTest, FormatsAndLengthsOfWavAndMp3) {
  TempDir dir;
  sound_files::MakeToneWav(dir / "stereo.wav", 44100, 2, 1.5);
  sound_files::MakeToneWav(dir / "mono.wav", 8000, 1, 0.32);
  sound_files::MakeMp3(dir / "stereo.wav", dir / "stereo.mp3", 32000);
  sound_files::MakeMp3(dir / "mono.wav", dir / "mono.mp3", 11025);
  struct Case {
    const char* name;
    sonerra::SoundKind kind;
    int rate, channels, bits;
    std::int64_t frames;
  };
  // The frame counts are length times rate: 1.5 s gives 66150 at 44100 Hz and 48000 at 32000 Hz,
  // and 0.32 s gives 2560 at 8000 Hz and 3528 at 11025 Hz. MP3 has no fixed sample size, so its
  // bits are 0.
  for (const Case& c : {Case{"stereo.wav", sonerra::SoundKind::kWav, 44100, 2, 16, 66150}, Case{"mono.wav", sonerra::SoundKind::kWav, 8000, 1, 16, 2560},
                        Case{"stereo.mp3", sonerra::SoundKind::kMpeg, 32000, 2, 0, 48000},
                        Case{"mono.mp3", sonerra::SoundKind::kMpeg, 11025, 1, 0, 3528}}) {
    const auto reader = SoundReader::Open(dir / c.name);
    EXPECT_EQ(reader->Format().kind, c.kind) << c.name;
    EXPECT_EQ(reader->Format().sampleRate, c.rate) << c.name;
    EXPECT_EQ(reader->Format().channels, c.channels) << c.name;
    EXPECT_EQ(reader->Format().bitsPerSample, c.bits) << c.name;
    // The read that follows must still return the full count, so counting has to leave the reader
    // at the start.
    EXPECT_EQ(reader->CountFrames(), c.frames) << c.name;
    EXPECT_EQ(ReadAll(*reader), c.frames) << c.name << ": gapless decoding gives the whole input back";
  }
}

TEST(SoundReaderTest, SeekStartsReadingAtTheFrame) {
  TempDir dir;
  WriteRamp(dir / "ramp.wav", 8000, 2, 8000);
  sound_files::MakeMp3(dir / "ramp.wav", dir / "ramp.mp3", 8000);
  {
    const auto reader = SoundReader::Open(dir / "ramp.wav");
    reader->Seek(1234);
    std::vector<float> frame(2);
    ASSERT_EQ(reader->Read(frame), 1u);
    EXPECT_NEAR(frame[0], 0.01234f, 1e-6);
    EXPECT_NEAR(frame[1], 0.01234f, 1e-6);
    // Frame 1234 has been read, so reading goes on at 1235 and 6765 frames are left.
    EXPECT_EQ(ReadAll(*reader), 8000 - 1235);
    // The position just past the last frame is a valid place to seek to; reading there gives 0
    // frames instead of an error.
    reader->Seek(8000);
    EXPECT_EQ(reader->Read(frame), 0u);
  }
  const auto mp3 = SoundReader::Open(dir / "ramp.mp3");
  const std::int64_t frames = mp3->CountFrames();
  mp3->Seek(3000);
  // MP3 is lossy, so the ramp's values are not compared; the number of frames left shows where the
  // seek landed.
  EXPECT_EQ(ReadAll(*mp3), frames - 3000);
  mp3->Seek(frames + 10);
  std::vector<float> block(2000);
  EXPECT_EQ(mp3->Read(block), 0u);
}

TEST(SoundReaderTest, TruncatedAndDamagedFilesAreRefused) {
  TempDir dir;
  sound_files::MakeToneWav(dir / "tone.wav", 22050, 1, 2.0);
  sound_files::MakeMp3(dir / "tone.wav", dir / "tone.mp3", 22050);
  const std::string wav = testing_support::ReadString(dir / "tone.wav");
  const std::string mp3 = testing_support::ReadString(dir / "tone.mp3");
  // The header still promises the full size, but 100 bytes, or 50 mono 16-bit samples, are gone.
  testing_support::WriteString(dir / "cut.wav", wav.substr(0, wav.size() - 100));
  testing_support::WriteString(dir / "cut.mp3", mp3.substr(0, mp3.size() / 2));

  EXPECT_NE(ErrorOf([&] { SoundReader::Open(dir / "cut.wav"); }).find("truncated"), std::string::npos);
  // A truncated MP3 is found out by its header frame's length: when scanned and when read.
  EXPECT_NE(ErrorOf([&] { SoundReader::Open(dir / "cut.mp3")->CountFrames(); }).find("truncated"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { ReadAll(*SoundReader::Open(dir / "cut.mp3")); }).find("truncated"), std::string::npos);

  // A WAV whose data size was never filled in (a writer that streams) is read to the file's end.
  std::string streamed = wav;
  const std::size_t data = streamed.find("data");
  ASSERT_NE(data, std::string::npos);
  // The four bytes after the "data" tag are the chunk's size. All ones stand for an unknown size,
  // and the reader must still find 2 s at 22050 Hz, 44100 frames.
  streamed.replace(data + 4, 4, "\xFF\xFF\xFF\xFF");
  testing_support::WriteString(dir / "streamed.wav", streamed);
  EXPECT_EQ(SoundReader::Open(dir / "streamed.wav")->CountFrames(), 44100);

  // Formats beyond the limits: 0 channels, a rate of 10 Hz.
  std::string noChannels = wav;
  // Byte 22 is the low byte of the channel count in a WAV header; the high byte is already 0 for a
  // mono file.
  noChannels[22] = 0;
  testing_support::WriteString(dir / "no_channels.wav", noChannels);
  EXPECT_NE(ErrorOf([&] { SoundReader::Open(dir / "no_channels.wav"); }), "");
  std::string slow = wav;
  // Bytes 24 to 27 hold the sample rate, lowest byte first, so 0A 00 00 00 is 10. The explicit
  // length of 4 is needed because the text would otherwise end at the first zero.
  slow.replace(24, 4, std::string("\x0A\0\0\0", 4));
  testing_support::WriteString(dir / "slow.wav", slow);
  EXPECT_NE(ErrorOf([&] { SoundReader::Open(dir / "slow.wav"); }), "");
  EXPECT_NE(ErrorOf([&] { SoundReader::Open(dir.Path()); }).find("not a regular file"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { SoundReader::Open(dir / "missing.wav"); }).find("cannot open"), std::string::npos);
}

TEST(SoundReaderTest, NonFiniteFloatSamplesReadAsSilence) {
  TempDir dir;
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  // The file must hold floats, since integer samples cannot store NaN or infinity.
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open((dir / "odd.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
  const float samples[] = {0.25f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -0.5f};
  sf_writef_float(file, samples, 5);
  sf_close(file);
  const auto reader = SoundReader::Open(dir / "odd.wav");
  std::vector<float> read(5);
  ASSERT_EQ(reader->Read(read), 5u);
  // NaN and infinity become 0, while a finite value that is far too large is limited to 16: 1e30
  // is not silenced. Ordinary values pass unchanged.
  EXPECT_EQ(read, (std::vector<float>{0.25f, 0.0f, 0.0f, 16.0f, -0.5f}));
}

TEST(SoundConverterTest, ResamplesAndMapsChannels) {
  TempDir dir;
  sound_files::MakeToneWav(dir / "tone.wav", 32000, 2, 1.0, 0.5);
  struct Case {
    int rate, channels;
  };
  // The cases go up in rate to mono, down in rate in stereo, and keep the rate while mixing to
  // mono.
  for (const Case& c : {Case{44100, 1}, Case{11025, 2}, Case{32000, 1}}) {
    const auto reader = SoundReader::Open(dir / "tone.wav");
    sonerra::SoundConverter converter(*reader, c.rate, c.channels);
    // 777 frames divide none of the three expected totals, so the last block is a partial one and
    // the count has to come from what Pull returns.
    std::vector<float> block(777 * static_cast<std::size_t>(c.channels));
    std::int64_t frames = 0;
    double sumSquares = 0.0;
    while (const std::size_t got = converter.Pull(block)) {
      frames += static_cast<std::int64_t>(got);
      for (std::size_t i = 0; i < got * static_cast<std::size_t>(c.channels); ++i) sumSquares += block[i] * block[i];
    }
    // The tone lasts 1 s, so the frame count should equal the output rate, give or take two frames
    // from resampling.
    EXPECT_NEAR(static_cast<double>(frames), c.rate, 2.0) << c.rate;
    // Amplitude 0.5 gives an RMS of 0.5 / sqrt(2), about 0.354. Both input channels are alike, so
    // mono must average them; a plain sum would give about 0.707.
    EXPECT_NEAR(std::sqrt(sumSquares / static_cast<double>(frames * c.channels)), 0.354, 0.01) << c.rate;
  }
}

TEST(SoundUnitsTest, MillisecondsAndFrames) {
  EXPECT_EQ(sonerra::MillisecondsToFrames(1500, 44100), 66150);
  // Results are rounded down: 1 ms at 11025 Hz is 11.025 frames, giving 11, and 66149 frames at
  // 44100 Hz are 1499.98 ms, giving 1499 below.
  EXPECT_EQ(sonerra::MillisecondsToFrames(1, 11025), 11);
  EXPECT_EQ(sonerra::MillisecondsToFrames(-5, 44100), 0);
  EXPECT_EQ(sonerra::FramesToMilliseconds(66149, 44100), 1499);
  // 2^50 frames at 8000 Hz are 2^47 ms, which does not fit 32 bits, so the result stays at the
  // largest value instead of wrapping.
  EXPECT_EQ(sonerra::FramesToMilliseconds(std::int64_t{1} << 50, 8000), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
