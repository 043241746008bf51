/*
 * Checks QV_GetAudioFm against sound files made on the spot: sox synthesises a WAV in a temporary
 * folder and ffmpeg encodes it as MP3, so both commands must be installed. One test compares every
 * reported field for good files, the other covers damaged, missing and null input.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"
#include "test_support.h"
#include "tunalo/tunalo.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunCommand;
using testing_support::ShellQuote;

// The path is copied with its terminating zero, and both together must fit into item.path.
AudioMixItem ItemFor(const fs::path& path) {
  AudioMixItem item{};
  const std::u16string text = platform::ToUtf16(path.string());
  std::memcpy(item.path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return item;
}

// A failed ASSERT_EQ leaves only this function, so the calling test runs on with the failure
// recorded.
void Shell(const std::string& command) { ASSERT_EQ(RunCommand(command), 0) << command; }

TEST(GetAudioFmTest, ReportsWavAndMp3Formats) {
  testing_support::TempDir dir;
  const std::string wav = ShellQuote((dir / "tone.wav").string());
  Shell("sox -n -r 44100 -c 2 -b 24 " + wav + " synth 1.5 sine 440");
  Shell("ffmpeg -v error -y -i " + wav + " -ar 22050 -ac 1 -c:a libmp3lame -b:a 48k " + ShellQuote((dir / "tone.mp3").string()));
  struct Case {
    const char* name;
    AudioFormatInfo expected;
  };
  // The MP3 must report exactly 1500 ms too, so the silence an encoder adds at the ends may not
  // count.
  for (const Case& c : {Case{"tone.wav", {AUDIO_FORMAT_WAV, 44100, 2, 1500, 24, 0}}, Case{"tone.mp3", {AUDIO_FORMAT_MP3, 22050, 1, 1500, 0, 48}}}) {
    const AudioMixItem item = ItemFor(dir / c.name);
    AudioFormatInfo info{};
    ASSERT_TRUE(QV_GetAudioFm(&item, &info)) << c.name;
    // Comparing bytes works because the struct is six 32-bit integers without padding between
    // them.
    EXPECT_EQ(std::memcmp(&info, &c.expected, sizeof info), 0)
        << c.name << ": " << info.format << " " << info.sample_rate << " " << info.channels << " " << info.length << " "
        << info.bits_per_sample << " " << info.bit_rate;
  }
}

TEST(GetAudioFmTest, UnreadableFilesGiveFalseAndZeros) {
  testing_support::TempDir dir;
  const std::string wav = ShellQuote((dir / "tone.wav").string());
  Shell("sox -n -r 22050 -c 1 -b 16 " + wav + " synth 2 sine 440");
  Shell("ffmpeg -v error -y -i " + wav + " -c:a libmp3lame " + ShellQuote((dir / "tone.mp3").string()));
  const std::string mp3 = testing_support::ReadString(dir / "tone.mp3");
  // The first third keeps the start of the MP3, so the file begins like a whole one and then ends
  // early.
  testing_support::WriteString(dir / "cut.mp3", mp3.substr(0, mp3.size() / 3));
  testing_support::WriteString(dir / "text.wav", "just some text, not a sound at all");
  for (const char* name : {"cut.mp3", "text.wav", "missing.mp3", ""}) {
    // An empty name must give an empty path; joined to dir it would name the folder.
    const AudioMixItem item = ItemFor(name[0] ? dir / name : fs::path());
    AudioFormatInfo info;
    // The non-zero fill shows that the zeros checked below were written by the call.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_FALSE(QV_GetAudioFm(&item, &info)) << name;
    EXPECT_EQ(info.format, 0) << name;
    EXPECT_EQ(info.length, 0) << name;
  }
  // This file is readable, so only the null argument can make the calls below fail.
  const AudioMixItem item = ItemFor(dir / "tone.wav");
  AudioFormatInfo info{};
  EXPECT_FALSE(QV_GetAudioFm(nullptr, &info));
  EXPECT_FALSE(QV_GetAudioFm(&item, nullptr));
}

}  // namespace
