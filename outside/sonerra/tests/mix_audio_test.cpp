/*
 * Mixes generated tones through MixAudioToMp3File and checks the resulting MP3, or the error code
 * and what is left in the folder. Item and Mix turn short argument lists into the structs and
 * pointer array the call takes, while the sound_files helpers make the inputs and measure the
 * output with outside tools. Progress arrives through one process-wide callback and lands in
 * globals, so the fixture resets both around a test. Inputs and outputs share the fixture's
 * temporary folder, which lets a test compare its contents to find leftovers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/text.h"
#include "sonerra/sonerra.h"
#include "sound_files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// One MP3 frame at 44.1 kHz, the tolerance the lengths are checked with.
constexpr double kFrameSeconds = 1152.0 / 44100.0;

// Start, length and gaps are in milliseconds and volume in percent; a length of -1 plays to the
// end of the sound. The item starts zeroed, and its path is stored inside it as UTF-16.
AudioMixItem Item(const fs::path& path, int start, int length, int volume, int lead, int trail) {
  AudioMixItem item{};
  const std::u16string text = platform::ToUtf16(path.string());
  // The + 1 copies the terminator too: an 8-character path moves 9 units, 18 bytes.
  std::memcpy(item.path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  item.start = start;
  item.length = length;
  item.volume = volume;
  item.lead_gap = lead;
  item.trailing_gap = trail;
  return item;
}

// The call takes an array of pointers, so the items must stay in place until it returns. The
// temporary UTF-16 output path lasts to the end of the full expression, which covers the call.
std::int32_t Mix(const std::vector<AudioMixItem>& items, const fs::path& output) {
  std::vector<const AudioMixItem*> pointers;
  for (const AudioMixItem& item : items) pointers.push_back(&item);
  return MixAudioToMp3File(pointers.data(), static_cast<std::int32_t>(pointers.size()), platform::ToUtf16(output.string()).c_str(), 0, 0, 0);
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted to make them comparable with
  // a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

// The process-wide callback is a plain function, so what it sees goes to globals.
std::vector<int> gPercents;
// A percent does not get as high as 1000, so by default the recorder lets the mix run to its end.
int gStopAt = 1000;
// Returning 0 asks the mix to stop. With gStopAt at 30, 29 gives 1 and 30 gives 0. The percent is
// stored first, so the one that stopped the mix is also in the list.
std::int32_t RecordProgress(std::int32_t percent) {
  gPercents.push_back(percent);
  return percent >= gStopAt ? 0 : 1;
}

class MixAudioTest : public ::testing::Test {
 protected:
  // The globals outlive the fixture object, so without this a test would start with the percents
  // and stop mark of the one before.
  void SetUp() override {
    gPercents.clear();
    gStopAt = 1000;
  }
  // This runs even when an ASSERT leaves the test body early, so the recorder does not stay
  // registered for later tests.
  void TearDown() override { SetMp3ProgressCallback(nullptr); }
  TempDir dir_;
};

TEST_F(MixAudioTest, TwoWavsAndAnMp3AtOffsetsAndVolumes) {
  // A: 0.5 s of silence, then tone; played from 0.5 s, so its whole second is loud.
  sound_files::MakeToneWav(dir_ / "a.wav", 44100, 2, 1.5, 0.5, 0.5);
  // B: mono at 22.05 kHz, played at half volume.
  sound_files::MakeToneWav(dir_ / "b.wav", 22050, 1, 3.0, 0.5, 0.0, 660);
  // C: an MP3 at 32 kHz, 1 s of silence then 2 s of tone, played from 1 s to its end at a quarter.
  sound_files::MakeToneWav(dir_ / "c_source.wav", 32000, 2, 2.0, 0.5, 1.0, 550);
  sound_files::MakeMp3(dir_ / "c_source.wav", dir_ / "c.mp3", 32000);

  const std::vector<AudioMixItem> items = {
      Item(dir_ / "a.wav", 500, 1000, 100, 200, 0),    // 0.2 s silence, A 0.2 .. 1.2
      Item(dir_ / "b.wav", 0, 1500, 50, 300, 100),     // silence to 1.5, B 1.5 .. 3.0, silence to 3.1
      Item(dir_ / "c.mp3", 1000, -1, 25, 0, 0),        // C 3.1 .. 5.1
  };
  SetMp3ProgressCallback(RecordProgress);
  ASSERT_EQ(Mix(items, dir_ / "mix.mp3"), MIX_OK);

  const sound_files::StreamInfo info = sound_files::Probe(dir_ / "mix.mp3");
  // The parts add up to 0.2 + 1.0 + 0.3 + 1.5 + 0.1 + 2.0 = 5.1 s. The output takes the highest
  // rate and channel count among the inputs, here those of a.wav.
  EXPECT_NEAR(info.seconds, 5.1, kFrameSeconds);
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.channels, 2);
  // Two decoders have to agree on the length, so the check does not rest on how one of them
  // handles encoder padding. The ffmpeg result is measured again below.
  for (const char* decoder : {"mpg123", "ffmpeg"}) {
    const fs::path decoded = dir_ / (std::string(decoder) + ".wav");
    sound_files::DecodeToWav(decoder, dir_ / "mix.mp3", decoded);
    EXPECT_NEAR(sound_files::SoxiSeconds(decoded), 5.1, kFrameSeconds) << decoder;
  }

  // Loudness in the middle of each stretch: a sine of amplitude 0.5 has an RMS of 0.354.
  const fs::path decoded = dir_ / "ffmpeg.wav";
  // The windows stay 0.05 s inside each sound, clear of its edges: A is measured from 0.25 to
  // 1.15, B from 1.55 to 2.95 and C from 3.15 to 5.05.
  const double a = sound_files::Rms(decoded, 0.25, 0.9);
  const double b = sound_files::Rms(decoded, 1.55, 1.4);
  const double c = sound_files::Rms(decoded, 3.15, 1.9);
  EXPECT_NEAR(a, 0.354, 0.03);
  EXPECT_NEAR(b / a, 0.5, 0.05);
  EXPECT_NEAR(c / a, 0.25, 0.03);
  // These lie inside the gaps at 0 to 0.2, 1.2 to 1.5 and 3.0 to 3.1, with a margin for what the
  // encoder smears over an edge.
  for (const auto& [start, seconds] : {std::pair{0.0, 0.15}, std::pair{1.25, 0.2}, std::pair{3.03, 0.04}}) {
    EXPECT_LT(sound_files::Rms(decoded, start, seconds), 0.01) << "silence at " << start;
  }

  ASSERT_FALSE(gPercents.empty());
  EXPECT_EQ(gPercents.front(), 0);
  EXPECT_EQ(gPercents.back(), 100);
  // is_sorted accepts equal neighbours, so adjacent_find is needed as well; together they demand
  // strictly rising percents.
  EXPECT_TRUE(std::is_sorted(gPercents.begin(), gPercents.end()));
  EXPECT_EQ(std::adjacent_find(gPercents.begin(), gPercents.end()), gPercents.end()) << "each percent once";
}

TEST_F(MixAudioTest, ShortSoundIsPaddedAndAnEmptyPathGivesOnlyItsGaps) {
  sound_files::MakeToneWav(dir_ / "one.wav", 11025, 1, 1.0);
  // As the export copy cuts a list: the item past the show's end keeps its length but loses its
  // path, and only its lead gap counts.
  const std::vector<AudioMixItem> items = {Item(dir_ / "one.wav", 0, 2000, 100, 0, 0), Item("", 0, 9999, 100, 500, 0)};
  ASSERT_EQ(Mix(items, dir_ / "out.mp3"), MIX_OK);
  const sound_files::StreamInfo info = sound_files::Probe(dir_ / "out.mp3");
  // One second of sound with a length of 2000 ms fills 2 s, and the second item adds its 500 ms
  // lead but not its 9999 ms. The tolerance is one frame of 576 samples, the MP3 frame size at
  // this low rate, about 0.052 s.
  EXPECT_NEAR(info.seconds, 2.5, 576.0 / 11025.0);
  EXPECT_EQ(info.sampleRate, 11025);
  EXPECT_EQ(info.channels, 1);
}

TEST_F(MixAudioTest, OutputRateIsTheSmallestSwfRateThatKeepsTheInput) {
  struct Case {
    int rate, channels, expectedRate, expectedChannels;
  };
  // 8000 goes up to 11025 and 16000 to 22050, while 22050 already fits. 48000 and 96000 lie above
  // the top rate and come down to 44100, and four channels come down to two.
  for (const Case& c : {Case{8000, 1, 11025, 1}, Case{16000, 2, 22050, 2}, Case{22050, 1, 22050, 1}, Case{48000, 2, 44100, 2},
                        Case{96000, 4, 44100, 2}}) {
    const fs::path wav = dir_ / ("in" + std::to_string(c.rate) + ".wav");
    const fs::path mp3 = dir_ / ("out" + std::to_string(c.rate) + ".mp3");
    sound_files::MakeToneWav(wav, c.rate, c.channels, 0.5);
    ASSERT_EQ(Mix({Item(wav, 0, -1, 100, 0, 0)}, mp3), MIX_OK) << c.rate;
    const sound_files::StreamInfo info = sound_files::Probe(mp3);
    EXPECT_EQ(info.sampleRate, c.expectedRate) << c.rate;
    EXPECT_EQ(info.channels, c.expectedChannels) << c.rate;
    EXPECT_NEAR(info.seconds, 0.5, 1152.0 / c.expectedRate) << c.rate;
  }
}

TEST_F(MixAudioTest, StopFromTheCallbackRemovesThePartialOutput) {
  sound_files::MakeToneWav(dir_ / "tone.wav", 44100, 2, 3.0);
  // An output from an earlier run is already there, which shows that a stopped mix leaves it
  // untouched.
  testing_support::WriteString(dir_ / "out.mp3", "previous");
  SetMp3ProgressCallback(RecordProgress);
  gStopAt = 30;
  EXPECT_EQ(Mix({Item(dir_ / "tone.wav", 0, -1, 100, 0, 0)}, dir_ / "out.mp3"), MIX_STOPPED);
  // The last recorded percent is the one that returned 0, so the callback was not called again
  // after asking to stop.
  EXPECT_EQ(gPercents.back(), 30);
  EXPECT_EQ(testing_support::ReadString(dir_ / "out.mp3"), "previous");
  EXPECT_EQ(FilesIn(dir_.Path()), (std::vector<std::string>{"out.mp3", "tone.wav"}));

  // Unregistered: a later mix no longer calls it.
  SetMp3ProgressCallback(nullptr);
  gPercents.clear();
  EXPECT_EQ(Mix({Item(dir_ / "tone.wav", 0, -1, 100, 0, 0)}, dir_ / "out.mp3"), MIX_OK);
  EXPECT_TRUE(gPercents.empty());
}

TEST_F(MixAudioTest, BrokenSoundsFailWithoutOutput) {
  sound_files::MakeToneWav(dir_ / "good.wav", 22050, 2, 2.0);
  sound_files::MakeMp3(dir_ / "good.wav", dir_ / "good.mp3", 22050);
  const std::string wav = testing_support::ReadString(dir_ / "good.wav");
  const std::string mp3 = testing_support::ReadString(dir_ / "good.mp3");
  testing_support::WriteString(dir_ / "cut.wav", wav.substr(0, wav.size() / 2));
  // 30 bytes end inside the format chunk, before any sample data.
  testing_support::WriteString(dir_ / "cut_header.wav", wav.substr(0, 30));
  testing_support::WriteString(dir_ / "cut.mp3", mp3.substr(0, mp3.size() / 2));
  testing_support::WriteString(dir_ / "text.mp3", std::string(5000, 'x'));
  testing_support::WriteString(dir_ / "empty.mp3", "");
  fs::create_directory(dir_ / "folder.mp3");
  for (const char* name : {"cut.wav", "cut_header.wav", "cut.mp3", "text.mp3", "empty.mp3", "folder.mp3", "missing.wav"}) {
    // A good sound comes first, so the failure has to be reported although part of the mix could
    // be made.
    const std::vector<AudioMixItem> items = {Item(dir_ / "good.wav", 0, 500, 100, 0, 0), Item(dir_ / name, 0, 1000, 100, 0, 0)};
    EXPECT_EQ(Mix(items, dir_ / "out.mp3"), MIX_BAD_SOUND) << name;
    EXPECT_FALSE(fs::exists(dir_ / "out.mp3")) << name;
  }
  // The two good files, the five written ones and the folder make 8; missing.wav was never
  // created.
  EXPECT_EQ(FilesIn(dir_.Path()).size(), 8u) << "no partial output left";
}

TEST_F(MixAudioTest, BadArgumentsAndUnwritableOutputFail) {
  sound_files::MakeToneWav(dir_ / "tone.wav", 11025, 1, 0.2);
  const AudioMixItem good = Item(dir_ / "tone.wav", 0, -1, 100, 0, 0);
  AudioMixItem unterminated = good;
  // Filling the whole array leaves no terminator, so the path has no end within its bounds.
  std::fill(std::begin(unterminated.path), std::end(unterminated.path), u'a');
  // Both gaps fit an int, but one item's sum of 4,000,000,000 ms does not, and the three items ask
  // for 12,000,000,000 ms.
  const AudioMixItem tooLong = Item("", 0, 0, 100, 2'000'000'000, 2'000'000'000);
  const AudioMixItem* goodList[] = {&good};
  const AudioMixItem* nullItem[] = {&good, nullptr};
  const AudioMixItem* unterminatedList[] = {&unterminated};
  const AudioMixItem* tooLongList[] = {&tooLong, &tooLong, &tooLong};
  const std::u16string output = platform::ToUtf16((dir_ / "out.mp3").string());
  EXPECT_EQ(MixAudioToMp3File(nullptr, 1, output.c_str(), 0, 0, 0), MIX_BAD_ARGUMENTS);
  EXPECT_EQ(MixAudioToMp3File(goodList, 0, output.c_str(), 0, 0, 0), MIX_BAD_ARGUMENTS);
  EXPECT_EQ(MixAudioToMp3File(goodList, 1, nullptr, 0, 0, 0), MIX_BAD_ARGUMENTS);
  EXPECT_EQ(MixAudioToMp3File(goodList, 1, u"", 0, 0, 0), MIX_BAD_ARGUMENTS);
  EXPECT_EQ(MixAudioToMp3File(nullItem, 2, output.c_str(), 0, 0, 0), MIX_BAD_ARGUMENTS);
  EXPECT_EQ(MixAudioToMp3File(unterminatedList, 1, output.c_str(), 0, 0, 0), MIX_BAD_ARGUMENTS);
  EXPECT_EQ(MixAudioToMp3File(tooLongList, 3, output.c_str(), 0, 0, 0), MIX_BAD_ARGUMENTS);
  // The arguments are valid here but the folder "no" does not exist, so this is a write failure
  // and not a bad argument.
  EXPECT_EQ(MixAudioToMp3File(goodList, 1, platform::ToUtf16((dir_ / "no" / "out.mp3").string()).c_str(), 0, 0, 0), MIX_WRITE_FAILED);
  EXPECT_FALSE(fs::exists(dir_ / "out.mp3"));
}

}  // namespace
