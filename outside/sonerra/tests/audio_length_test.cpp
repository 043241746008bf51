/*
 * Checks GetAudioLength against sounds whose length is known from their making. Helpers write a
 * tone as WAV through libsndfile or as MP3 through LAME into a temporary folder, so each expected
 * value is frames divided by rate, in milliseconds. Inputs that hold no readable sound must give
 * 0.
 */
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "sonerra/sonerra.h"
#include "test_support.h"

namespace {

// The converted string is a temporary that lives until the call returns, so the pointer stays
// valid throughout.
std::int32_t LengthOf(const std::filesystem::path& path) {
  return GetAudioLength(platform::ToUtf16(path.string()).c_str());
}

// The integer division i / channels yields the frame number, so all channels of a frame carry the
// same sample.
std::vector<short> Tone(int frames, int channels) {
  std::vector<short> samples(static_cast<std::size_t>(frames) * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(8000 * std::sin(static_cast<double>(i / channels) * 0.05));
  return samples;
}

// Returns void because ASSERT_NE needs that; a failed assertion leaves only this helper, and the
// calling test goes on.
void WriteWav(const std::filesystem::path& path, int rate, int channels, int frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  const std::vector<short> samples = Tone(frames, channels);
  sf_writef_short(file, samples.data(), frames);
  sf_close(file);
}

// Encodes a tone with LAME; the encoder's own header lets the decoder drop its padding.
void WriteMp3(const std::filesystem::path& path, int rate, int frames, int bitrate, bool vbr) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, 2);
  // With vbr set, the bitrate argument is not used.
  if (vbr) {
    lame_set_VBR(lame, vbr_default);
  } else {
    lame_set_brate(lame, bitrate);
  }
  ASSERT_EQ(lame_init_params(lame), 0);
  std::vector<short> samples = Tone(frames, 2);
  // Sized well above what the encode call needs, since the flush writes its tail into the same
  // buffer.
  std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 2 + 7200 + 65536);
  int size = lame_encode_buffer_interleaved(lame, samples.data(), frames, out.data(), static_cast<int>(out.size()));
  ASSERT_GE(size, 0);
  const int tail = lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
  ASSERT_GE(tail, 0);
  size += tail;
  // Opened for reading too, because LAME reads the start of the file before it rewrites the header
  // frame. That call also needs the encoder's state, so it comes before lame_close.
  FILE* file = std::fopen(path.c_str(), "wb+");
  ASSERT_NE(file, nullptr);
  std::fwrite(out.data(), 1, static_cast<std::size_t>(size), file);
  lame_mp3_tags_fid(lame, file);  // rewrites the header frame with the exact length
  std::fclose(file);
  lame_close(lame);
}

TEST(GetAudioLengthTest, WavLengthsFromTheirFrames) {
  testing_support::TempDir dir;
  struct Case {
    int rate, channels, frames;
    std::int32_t ms;
  };
  // 66150 frames at 44100 Hz last 1.5 s. 7999 frames at 8000 Hz last 999.875 ms, which shows that
  // fractions are cut off, not rounded. The last case is a valid WAV with no frames. The rate
  // names the file, so each case needs its own.
  for (const Case& c : {Case{44100, 2, 66150, 1500}, Case{8000, 1, 7999, 999}, Case{22050, 1, 0, 0}}) {
    const auto path = dir / ("tone" + std::to_string(c.rate) + ".wav");
    WriteWav(path, c.rate, c.channels, c.frames);
    EXPECT_EQ(LengthOf(path), c.ms) << c.rate;
  }
}

TEST(GetAudioLengthTest, Mp3LengthsAtConstantAndVariableBitRates) {
  testing_support::TempDir dir;
  WriteMp3(dir / "cbr.mp3", 44100, 44100 * 2, 128, false);
  // 97600 frames at 32000 Hz last 3.05 s; the extra 1600 frames make up the 50 ms.
  WriteMp3(dir / "vbr.mp3", 32000, 32000 * 3 + 1600, 0, true);
  EXPECT_EQ(LengthOf(dir / "cbr.mp3"), 2000);
  EXPECT_EQ(LengthOf(dir / "vbr.mp3"), 3050);
  // The content decides, not the name.
  std::filesystem::copy_file(dir / "cbr.mp3", dir / "named.wav");
  // A WAV under an MP3 name, the reverse of the copy above: 4000 frames at 8000 Hz give 500 ms.
  WriteWav(dir / "named.mp3", 8000, 1, 4000);
  EXPECT_EQ(LengthOf(dir / "named.wav"), 2000);
  EXPECT_EQ(LengthOf(dir / "named.mp3"), 500);
}

TEST(GetAudioLengthTest, UnreadableFilesGiveZero) {
  testing_support::TempDir dir;
  testing_support::WriteString(dir / "text.mp3", std::string(5000, 'x'));
  testing_support::WriteString(dir / "broken.wav", "RIFF\x10\0\0\0WAVEfmt ");
  testing_support::WriteString(dir / "empty.mp3", "");
  // missing.mp3 is never created, so it covers a path that cannot be opened.
  for (const char* name : {"text.mp3", "broken.wav", "empty.mp3", "missing.mp3"}) EXPECT_EQ(LengthOf(dir / name), 0) << name;
  EXPECT_EQ(GetAudioLength(nullptr), 0);
  EXPECT_EQ(GetAudioLength(u""), 0);
  EXPECT_EQ(LengthOf(dir.Path()), 0);  // a folder
}

}  // namespace
