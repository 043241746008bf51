// Record, Stop and Save through the Photo Dubbing dialog's logic with the real recorder and
// converter on a private sound server playing a 440 Hz tone: the element's narration decodes
// (ffprobe, mpg123) to the recorded length within one MP3 frame and holds the tone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "child_process.h"
#include "dubbing_model.h"
#include "panel_test_support.h"
#include "platform/settings_file.h"
#include "platform/text.h"
#include "platform/window.h"
#include "projara/projara.h"
#include "pulse_server.h"
#include "sonerra/sonerra.h"
#include "sound_files.h"
#include "test_support.h"
#include "vocalti/vocalti.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace pavenna;
using namespace panel_testing;
using testing_support::PulseServer;
using testing_support::TempDir;

class Vocalti final : public SoundRecorder {
 public:
  Vocalti() { RecInit(); }
  ~Vocalti() override { RecRelease(); }
  std::int32_t Start(const fs::path& wav, std::int32_t* state) override {
    return RecStart(platform::ToUtf16(wav.string()).c_str(), state, 0);
  }
  void Pause() override { RecPause(); }
  void Resume() override { RecResume(); }
  std::int32_t Stop() override { return RecStop(); }
  void ShowSettings() override {}
};

class Sonerra final : public Mp3Converter {
 public:
  bool Start(const fs::path& wav, const fs::path& mp3, HWND window, UINT message) override {
    return AsynWaveToMp3File(platform::ToUtf16(wav.string()).c_str(), platform::ToUtf16(mp3.string()).c_str(), window,
                             message, 0, 0, 0) != 0;
  }
  std::int32_t LengthMilliseconds(const fs::path& sound) override {
    return GetAudioLength(platform::ToUtf16(sound.string()).c_str());
  }
};

TEST(DubbingRecording, RecordStopSaveStoresTheToneAtItsLength) {
  TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  PulseServer server(dir / "pulse");
  ASSERT_TRUE(server.Ready()) << server.Why();
  const auto tone = server.PlaySineTone(440);
  ASSERT_TRUE(tone);
  auto settings = platform::SettingsFile::Load(dir / "config" / "tavrino" / "recorder");
  settings.Set("Source", PulseServer::kMonitor);
  ASSERT_TRUE(settings.Save());

  PhotoProject project;
  BaseElement* photo = project.Add(dir / "photo.png");
  AnsweringDialogs dialogs;
  Vocalti recorder;
  Sonerra converter;
  DubbingModel model(dialogs, nullptr, recorder, converter, dir.Path());
  model.Setup(0, photo, project.File());
  model.Shown();

  model.Record();
  ASSERT_TRUE(model.TimerRunning()) << (dialogs.shown.empty() ? "" : platform::ToUtf8(dialogs.shown[0]));
  const auto start = std::chrono::steady_clock::now();
  for (int tick = 1; tick <= 3; ++tick) {
    std::this_thread::sleep_until(start + tick * 500ms);
    model.Tick();
  }
  model.Stop();
  const double recorded = sound_files::SoxiSeconds(model.RecordingPath());
  EXPECT_NEAR(recorded, 1.5, 0.1);
  model.Save();
  ASSERT_TRUE(model.Converting());
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        platform::ProcessPendingMessages();
        return !model.Converting();
      },
      60s));
  EXPECT_TRUE(dialogs.shown.empty());

  AudioItem item{};
  ASSERT_TRUE(IEGetDubbing(photo, &item));
  ASSERT_GT(item.data_size, 0);
  const fs::path mp3 = dir / "narration.mp3";
  testing_support::WriteBytes(mp3, std::span(item.data, static_cast<std::size_t>(item.data_size)));
  const double frame = 1152.0 / 44100.0;
  EXPECT_NEAR(sound_files::Probe(mp3).seconds, recorded, frame);
  EXPECT_NEAR(item.length, recorded, frame);
  const fs::path decoded = dir / "decoded.wav";
  sound_files::DecodeToWav("mpg123", mp3, decoded);
  EXPECT_NEAR(sound_files::SoxiSeconds(decoded), recorded, frame);
  std::string stat;
  testing_support::RunCommand("sox " + testing_support::ShellQuote(decoded.string()) + " -n stat 2>&1", &stat);
  const auto at = stat.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::atof(stat.c_str() + at + 18), 440.0, 10.0);
  // The timer's count stays on the label.
  EXPECT_EQ(model.State().length, u"00:00:01");
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
