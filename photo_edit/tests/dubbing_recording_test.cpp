// Record, Stop and Save through the Photo Dubbing window of the edit panel with the real recorder
// and converter on a private sound server playing a 440 Hz tone: the element's narration decodes
// (ffprobe, mpg123) to the recorded length within one MP3 frame and holds the tone, and the
// panel shows the new length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "child_process.h"
#include <QCoreApplication>

#include "dubbing_dialog.h"
#include "dubbing_model.h"
#include "edit_panel.h"
#include "image_test_support.h"
#include "platform/qt/message_queue.h"
#include "qt_test_application.h"
#include "panel_test_support.h"
#include "platform/folders.h"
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

  testing_support::TestApplication();
  platform::QtMessageQueue queue;
  const fs::path picture = dir / "photo.png";
  ASSERT_TRUE(image_testing::MakePicture(320, 240, "-depth 8", picture));
  PhotoProject project;
  BaseElement* photo = project.Add(picture);
  auto dialogs = std::make_unique<AnsweringDialogs>();
  AnsweringDialogs& answers = *dialogs;
  EditPanel panel(nullptr, std::move(dialogs), std::make_unique<RecordingPlayer>());
  panel.Model().SetProjectFile(project.File());
  ASSERT_TRUE(panel.Model().SetElement(photo));
  EXPECT_TRUE(panel.Model().State().record);
  EXPECT_EQ(panel.Model().State().narrationTime, u"00:00:00");

  // The dialog as the panel's Record button opens it, shown without waiting for it to close.
  DubbingDialog& dialog = panel.Dubbing();
  DubbingModel& model = dialog.Model();
  model.Setup(panel.Model().NarrationSeconds(), photo, project.File());
  dialog.show();
  ASSERT_TRUE(dialog.Press(QStringLiteral("record")));
  ASSERT_TRUE(model.TimerRunning()) << (answers.shown.empty() ? "" : platform::ToUtf8(answers.shown[0]));
  // Four 500 ms ticks on a clock of the test's own: 2 s, well away from a half second, so the
  // panel's rounded length is sure.
  const auto start = std::chrono::steady_clock::now();
  for (int tick = 1; tick <= 4; ++tick) {
    std::this_thread::sleep_until(start + tick * 500ms);
    model.Tick();
  }
  EXPECT_EQ(dialog.LengthText(), QStringLiteral("00:00:02"));
  ASSERT_TRUE(dialog.Press(QStringLiteral("stop")));
  const double recorded = sound_files::SoxiSeconds(model.RecordingPath());
  EXPECT_NEAR(recorded, 2.0, 0.1);
  ASSERT_TRUE(dialog.Press(QStringLiteral("save")));
  ASSERT_TRUE(model.Converting());
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        QCoreApplication::processEvents();
        return !model.Converting();
      },
      60s));
  EXPECT_TRUE(answers.shown.empty());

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
  EXPECT_NEAR(sound_files::DominantFrequency(decoded, 300, 600), 440, 3);
  // The timer's count stays on the label; the panel shows the stored length, rounded.
  EXPECT_EQ(model.State().length, u"00:00:02");
  EXPECT_EQ(panel.Model().State().narrationTime, u"00:00:02");
  EXPECT_TRUE(panel.Model().State().play);
  // The window as it ends, kept for looking at.
  dialog.grab().save(QString::fromStdString((platform::UserDataDir() / "photo_dubbing.png").string()));
  dialog.hide();
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
