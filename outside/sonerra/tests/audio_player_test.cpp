// The audio player against a private sound server: a 1 kHz tone played from a WAV and an MP3 is
// captured from the null sink's monitor and measured by sox; a stop half-way cuts the sound and
// posts no end notice; without a server or with a file that is no sound, APOpen gives 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>

#include "child_process.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/window.h"
#include "pulse_server.h"
#include "sonerra/sonerra.h"
#include "sound_files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::PulseServer;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WaitFor;

struct PlayerDeleter {
  void operator()(AudioPlayer* player) const { APDestroyAudioPlayer(player); }
};
using Player = std::unique_ptr<AudioPlayer, PlayerDeleter>;

// Counts the end notices posted to a window of this thread.
struct EndNotices {
  int count = 0;
  HWND window = platform::CreateMessageWindow([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message == WM_AUDIO_PLAYER_NOTIFY && wParam == APN_PLAY_END) ++count;
    return 0;
  });
  ~EndNotices() { platform::DestroyWindow(window); }
  bool WaitForOne(std::chrono::milliseconds timeout) {
    return WaitFor([&] { platform::ProcessPendingMessages(); return count > 0; }, timeout);
  }
};

// The sounding part of a capture: silence trimmed off both ends by sox.
struct Measured {
  double seconds = 0;
  double frequency = 0;
};
Measured MeasureTone(const fs::path& capture) {
  const fs::path trimmed = capture.string() + ".trimmed.wav";
  EXPECT_EQ(RunCommand("sox " + ShellQuote(capture.string()) + " " + ShellQuote(trimmed.string()) +
                       " silence 1 0.002 2% reverse silence 1 0.002 2% reverse 2>&1"),
            0);
  Measured measured;
  measured.seconds = sound_files::SoxiSeconds(trimmed);
  std::string stat;
  RunCommand("sox " + ShellQuote(trimmed.string()) + " -n stat 2>&1", &stat);
  const auto at = stat.find("Rough   frequency:");
  if (at != std::string::npos) measured.frequency = platform::LeadingDouble(platform::ToUtf16(stat.substr(at + 18)));
  return measured;
}

// Whether parec is connected to the monitor (so nothing played is missed).
bool CaptureConnected(const PulseServer& server) {
  std::string output;
  RunCommand("pactl --server=" + ShellQuote(server.Address()) + " list short source-outputs", &output);
  return !output.empty();
}

class AudioPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<PulseServer>(folder_.Path());
    if (!server_->Ready()) GTEST_SKIP() << server_->Why();
  }
  // Plays a file whole into the sink while capturing it; returns the capture.
  fs::path PlayAndCapture(const fs::path& sound, bool stopHalfWay, int* endNotices) {
    const fs::path capture = folder_ / (sound.filename().string() + ".capture.wav");
    auto recorder = server_->Capture(capture, 44100);
    EXPECT_TRUE(WaitFor([&] { return CaptureConnected(*server_); }, 10s));
    // A fresh server's sink takes a moment to start running: the capture grows once it does.
    std::error_code error;
    EXPECT_TRUE(WaitFor([&] { return fs::file_size(capture, error) > 8192 && !error; }, 10s));
    Player player(APCreateAudioPlayer());
    EndNotices notices;
    EXPECT_EQ(APOpen(player.get(), platform::ToUtf16(sound.string()).c_str()), 1);
    APSetCallback(player.get(), notices.window, WM_AUDIO_PLAYER_NOTIFY);
    const auto started = std::chrono::steady_clock::now();
    APPlay(player.get(), -1.0, -1.0);
    if (stopHalfWay) {
      // Half of the two-second tone is heard, then the stop.
      WaitFor([&] { return std::chrono::steady_clock::now() - started >= 1s; }, 5s);
      APStop(player.get());
      platform::ProcessPendingMessages();
    } else {
      EXPECT_TRUE(notices.WaitForOne(10s)) << "no end notice";
    }
    // The tail of the sound still travelling through the monitor reaches the capture.
    const auto ended = std::chrono::steady_clock::now();
    WaitFor([&] { return std::chrono::steady_clock::now() - ended >= 300ms; }, 5s);
    EXPECT_TRUE(recorder->Stop(SIGINT));
    APClose(player.get());
    platform::ProcessPendingMessages();
    *endNotices = notices.count;
    return capture;
  }

  TempDir folder_;
  std::unique_ptr<PulseServer> server_;
};

TEST_F(AudioPlayerTest, PlaysWavAndMp3ToneWithItsLength) {
  const fs::path wav = folder_ / "tone.wav";
  const fs::path mp3 = folder_ / "tone.mp3";
  sound_files::MakeToneWav(wav, 44100, 1, 1.0, 0.5, 0.0, 1000);
  sound_files::MakeMp3(wav, mp3, 44100);
  for (const fs::path& sound : {wav, mp3}) {
    SCOPED_TRACE(sound.filename().string());
    int ends = 0;
    const Measured measured = MeasureTone(PlayAndCapture(sound, false, &ends));
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(measured.seconds, 1.0, 0.05);
    EXPECT_NEAR(measured.frequency, 1000.0, 30.0);
  }
}

TEST_F(AudioPlayerTest, StopHalfWayCutsTheSoundAndPostsNoEnd) {
  const fs::path wav = folder_ / "long.wav";
  sound_files::MakeToneWav(wav, 44100, 1, 2.0, 0.5, 0.0, 1000);
  int ends = 0;
  const Measured measured = MeasureTone(PlayAndCapture(wav, true, &ends));
  EXPECT_EQ(ends, 0);
  EXPECT_GT(measured.seconds, 0.5);
  EXPECT_LT(measured.seconds, 1.5);
}

TEST(AudioPlayer, OpenFailsWithoutServerOrSound) {
  TempDir folder;
  const fs::path wav = folder / "tone.wav";
  sound_files::MakeToneWav(wav, 22050, 1, 0.2);
  testing_support::WriteString(folder / "text.wav", "no sound at all");
  const char* previous = std::getenv("PULSE_SERVER");
  const std::string kept = previous ? previous : "";
  ::setenv("PULSE_SERVER", ("unix:" + (folder / "nobody-listens").string()).c_str(), 1);
  Player player(APCreateAudioPlayer());
  EXPECT_EQ(APOpen(player.get(), platform::ToUtf16(wav.string()).c_str()), 0);
  EXPECT_EQ(APOpen(player.get(), platform::ToUtf16((folder / "text.wav").string()).c_str()), 0);
  EXPECT_EQ(APOpen(player.get(), u""), 0);
  EXPECT_EQ(APOpen(player.get(), nullptr), 0);
  // Without an open file the rest does nothing.
  APPlay(player.get(), -1.0, -1.0);
  APStop(player.get());
  APClose(player.get());
  EXPECT_EQ(APOpen(nullptr, u"x"), 0);
  APPlay(nullptr, 0, 1);
  if (previous) ::setenv("PULSE_SERVER", kept.c_str(), 1); else ::unsetenv("PULSE_SERVER");
}

}  // namespace
