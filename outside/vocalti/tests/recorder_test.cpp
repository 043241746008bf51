// The recorder against a private sound server playing a 440 Hz tone: the WAV it writes is
// read by soxi and sox; a pause leaves its time out; no server, an unwritable path and a file
// size limit (a full disk as the recorder sees it) each end with their own result.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "child_process.h"
#include "platform/settings_file.h"
#include "platform/text.h"
#include "pulse_server.h"
#include "sound_files.h"
#include "test_support.h"
#include "sources.h"
#include "vocalti/vocalti.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::PulseServer;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WaitFor;

std::int32_t LoadState(std::int32_t& state) { return std::atomic_ref<std::int32_t>(state).load(); }

std::string Soxi(const fs::path& wav, const std::string& option) {
  std::string output;
  RunCommand("soxi " + option + " " + ShellQuote(wav.string()) + " 2>/dev/null", &output);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

// sox's rough frequency of the whole file; 0 when sox cannot read it.
// The tone's frequency, from the loudest whole hertz between 300 and 600.
double RoughFrequency(const fs::path& wav) { return sound_files::DominantFrequency(wav, 300, 600); }

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ASSERT_EQ(RecInit(), REC_OK);
  }
  void TearDown() override {
    RecRelease();
    ::unsetenv("XDG_CONFIG_HOME");
  }

  // Starts a private server playing a 440 Hz tone and chooses its source in the settings.
  std::unique_ptr<PulseServer> ToneServer() {
    auto server = std::make_unique<PulseServer>(dir_ / "pulse");
    if (!server->Ready()) return server;
    tone_ = server->PlaySineTone(440);
    EXPECT_TRUE(tone_);
    auto settings = platform::SettingsFile::Load(dir_ / "config" / "tavrino" / "recorder");
    settings.Set("Source", PulseServer::kMonitor);
    EXPECT_TRUE(settings.Save());
    return server;
  }

  std::u16string Wav(const char* name) const { return platform::ToUtf16((dir_ / name).string()); }

  TempDir dir_;
  std::unique_ptr<testing_support::ChildProcess> tone_;
};

TEST_F(RecorderTest, RecordsTheToneWithoutThePause) {
  auto server = ToneServer();
  ASSERT_TRUE(server->Ready()) << server->Why();
  const fs::path wav = dir_ / "take.wav";
  std::int32_t state = -1;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RecStart(Wav("take.wav").c_str(), &state, 0), REC_OK);
  EXPECT_EQ(LoadState(state), REC_STATE_RECORDING);
  std::this_thread::sleep_until(start + 750ms);
  ASSERT_EQ(RecPause(), REC_OK);
  EXPECT_EQ(LoadState(state), REC_STATE_PAUSED);
  std::this_thread::sleep_until(start + 1250ms);
  ASSERT_EQ(RecResume(), REC_OK);
  EXPECT_EQ(LoadState(state), REC_STATE_RECORDING);
  std::this_thread::sleep_until(start + 2000ms);
  ASSERT_EQ(RecStop(), REC_OK);
  EXPECT_EQ(LoadState(state), REC_STATE_IDLE);
  EXPECT_EQ(RecStop(), REC_NOT_READY);

  EXPECT_EQ(Soxi(wav, "-b"), "16");
  EXPECT_EQ(Soxi(wav, "-c"), "1");
  EXPECT_EQ(Soxi(wav, "-r"), "44100");
  // 1.5 s of sound: without the pause's half second, never more. On a busy machine the server
  // may deliver the first samples a little after the start.
  const double seconds = std::atof(Soxi(wav, "-D").c_str());
  EXPECT_GT(seconds, 1.3);
  EXPECT_LT(seconds, 1.56);
  EXPECT_NEAR(RoughFrequency(wav), 440.0, 3.0);
}

TEST_F(RecorderTest, FailuresLeaveNoOldRecordingBehind) {
  // An old take at the path never stands in for a failed new one.
  const fs::path wav = dir_ / "old.wav";
  testing_support::WriteString(wav, "an old recording");
  ::setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-server").string()).c_str(), 1);
  std::int32_t state = REC_STATE_IDLE;
  EXPECT_EQ(RecStart(Wav("old.wav").c_str(), &state, 0), REC_NO_SERVER);
  ::unsetenv("PULSE_SERVER");
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_EQ(state, REC_STATE_IDLE);
  EXPECT_EQ(RecStop(), REC_NOT_READY);
  EXPECT_EQ(RecPause(), REC_NOT_READY);
  EXPECT_EQ(RecStart(u"", &state, 0), REC_BAD_ARGUMENTS);
  EXPECT_EQ(RecStart(nullptr, &state, 0), REC_BAD_ARGUMENTS);

  auto server = ToneServer();
  ASSERT_TRUE(server->Ready()) << server->Why();
  EXPECT_EQ(RecStart(Wav("missing/folder.wav").c_str(), &state, 0), REC_FILE_FAILED);
  EXPECT_EQ(state, REC_STATE_IDLE);
  // Without RecInit nothing starts.
  RecRelease();
  EXPECT_EQ(RecStart(Wav("take.wav").c_str(), &state, 0), REC_NOT_READY);
}

TEST_F(RecorderTest, AFullDiskStopsTheRecordingAndKeepsWhatCameBefore) {
  auto server = ToneServer();
  ASSERT_TRUE(server->Ready()) << server->Why();
  const fs::path wav = dir_ / "full.wav";
  // A file size limit makes writes fail as a full disk does.
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  limited.rlim_cur = 44100;  // half a second of sound
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::int32_t state = -1;
  const std::int32_t started = RecStart(Wav("full.wav").c_str(), &state, 0);
  const bool stoppedEarly = WaitFor([&] { return LoadState(state) == REC_STATE_STOPPED_EARLY; }, 20s);
  const std::int32_t stopped = RecStop();
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previousHandler);

  ASSERT_EQ(started, REC_OK);
  EXPECT_TRUE(stoppedEarly);
  EXPECT_EQ(stopped, REC_DISK_FULL);
  const double seconds = std::atof(Soxi(wav, "-D").c_str());
  EXPECT_GT(seconds, 0.4);
  EXPECT_LE(seconds, 0.5);
  EXPECT_NEAR(RoughFrequency(wav), 440.0, 3.0);
}

TEST_F(RecorderTest, TheSettingsWindowChoosesAnInputLaterRecordingsUse) {
  auto server = ToneServer();
  ASSERT_TRUE(server->Ready()) << server->Why();
  ASSERT_TRUE(vocalti::ChooseSource(""));
  std::vector<std::string> names;
  for (const vocalti::Source& source : vocalti::ListSources()) names.push_back(source.name);
  EXPECT_NE(std::find(names.begin(), names.end(), PulseServer::kMonitor), names.end());

  int argc = 1;
  char name[] = "vocalti_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  // Picks the monitor in the window once it shows, then presses OK.
  bool picked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* inputs = dialog->findChild<QComboBox*>("Inputs");
    const int index = inputs ? inputs->findData(QString(PulseServer::kMonitor)) : -1;
    picked = index > 0;
    if (picked) inputs->setCurrentIndex(index);
    dialog->accept();
  });
  poll.start(50);
  EXPECT_EQ(RecShowSettings(), REC_OK);
  EXPECT_TRUE(picked);
  EXPECT_EQ(vocalti::ChosenSource(), PulseServer::kMonitor);
}

}  // namespace
