// The stream sound of built movies against programs we did not write: ffmpeg extracts the MP3
// stream from the movie and mpg123 decodes it to as many samples as the source file (every frame
// decoded, so encoder padding counts the same on both sides), within one MP3 frame.
#include <gtest/gtest.h>

#include <cmath>

#include "builder_test_support.h"
#include "swf/flash_movie.h"
#include "test_support.h"

namespace swf {
namespace {

using testing_support::ShellQuote;

// Samples per channel that mpg123 decodes from a file, every frame included.
std::int64_t DecodedSamples(const std::filesystem::path& mp3, int channels) {
  std::string out;
  const int status = testing_support::RunCommand(
      "mpg123 -q --no-gapless -s " + ShellQuote(mp3.string()) + " | wc -c", &out);
  EXPECT_EQ(status, 0) << mp3;
  return std::stoll(out) / (2 * channels);
}

TEST(BuilderSoundTools, FfmpegExtractsTheStreamAndMpg123DecodesItWhole) {
  for (const char* program : {"ffmpeg", "mpg123"}) {
    if (!testing_support::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
  }
  testing_support::TempDir dir;
  const struct {
    const char* name;
    int rate;
    int channels;
    const char* bitRate;
    int samplesPerFrame;
  } cases[] = {
      {"stereo-44k", 44100, 2, "128k", 1152},
      // At low rates the encoder's Info frame has another bit rate than the sound's frames.
      {"mono-22k", 22050, 1, "32k", 576},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = dir / (std::string(c.name) + ".mp3");
    ASSERT_EQ(testing_support::RunCommand("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=3 -ar " +
                                          std::to_string(c.rate) + " -ac " + std::to_string(c.channels) + " -b:a " +
                                          c.bitRate + " " + ShellQuote(source.string())),
              0);
    TFlashMovie movie(0, 0, 100, 100, 12, true);
    TFlashSound& sound = movie.GetBackgroundSound();
    sound.LoadFromFile(source);
    sound.Loop = false;
    EXPECT_EQ(sound.SamplesPerFrame(), c.samplesPerFrame);
    // Three seconds and a few frames more, which get no blocks.
    for (int i = 0; i < 3 * 12 + 6; ++i) movie.ShowFrame();
    const auto swf = dir / (std::string(c.name) + ".swf");
    testing_support::WriteBytes(swf, builder_test::SaveChecked(movie));

    const auto extracted = dir / (std::string(c.name) + "-extracted.mp3");
    ASSERT_EQ(testing_support::RunCommand("ffmpeg -loglevel error -y -i " + ShellQuote(swf.string()) +
                                          " -vn -c:a copy -write_xing 0 -f mp3 " + ShellQuote(extracted.string())),
              0);
    const std::int64_t expected = DecodedSamples(source, c.channels);
    const std::int64_t actual = DecodedSamples(extracted, c.channels);
    EXPECT_GT(expected, c.rate * 3 - c.samplesPerFrame);
    EXPECT_LE(std::llabs(actual - expected), c.samplesPerFrame) << actual << " samples decoded, " << expected << " expected";
  }
}

}  // namespace
}  // namespace swf
