/*
 * Tests AsynWaveToMp3File, which converts in the background and reports through messages to a
 * window, and the ConversionJobs object that runs such work. Convert makes a message window,
 * starts a conversion and runs this thread's message loop until a final notice ends it. The tests
 * then check the order of the notices, the finished MP3 and that no partial file is left. The last
 * test uses ConversionJobs directly to check what its destructor does.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "conversion_jobs.h"
#include "platform/text.h"
#include "platform/window.h"
#include "sonerra/sonerra.h"
#include "sound_files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The notice code travels in lParam and its value in wParam; for progress the percent is in the
// low 16 bits.
struct Notice {
  LPARAM code;
  WPARAM value;
};

// Runs the headless loop of this thread until a final notice arrives; returns every notice.
std::vector<Notice> Convert(const fs::path& wav, const fs::path& mp3, std::int32_t* started) {
  std::vector<Notice> notices;
  HWND window = platform::CreateMessageWindow([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != WM_MP3_CONVERT_NOTIFY) return 0;
    notices.push_back({lParam, wParam});
    // Anything but progress is final, whether done or failed, and ends the loop below.
    if (lParam != MP3N_PROGRESS) platform::PostQuitMessage(0);
    return 0;
  });
  *started = AsynWaveToMp3File(platform::ToUtf16(wav.string()).c_str(), platform::ToUtf16(mp3.string()).c_str(), window,
                               WM_MP3_CONVERT_NOTIFY, 0, 0, 0);
  // The loop runs even when nothing was started, because a refused call also posts a failure
  // notice. Without a final notice it would not return.
  platform::RunMessageLoop();
  platform::DestroyWindow(window);
  return notices;
}

std::vector<fs::path> PartialFiles(const fs::path& folder) {
  std::vector<fs::path> partial;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".part") partial.push_back(entry.path());
  }
  return partial;
}

TEST(AsynWaveToMp3FileTest, PostsRisingProgressAndThenDone) {
  TempDir dir;
  sound_files::MakeToneWav(dir / "voice.wav", 16000, 1, 4.0);
  std::int32_t started = 0;
  const std::vector<Notice> notices = Convert(dir / "voice.wav", dir / "voice.mp3", &started);
  EXPECT_EQ(started, 1);
  ASSERT_GE(notices.size(), 3u);
  EXPECT_EQ(notices.back().code, MP3N_DONE);
  int last = -1;
  // The last notice is the final one, so the loop stops before it. Percents must rise strictly,
  // and starting from -1 allows a first percent of 0.
  for (std::size_t i = 0; i + 1 < notices.size(); ++i) {
    ASSERT_EQ(notices[i].code, MP3N_PROGRESS);
    const int percent = static_cast<int>(notices[i].value & 0xFFFF);
    EXPECT_GT(percent, last);
    EXPECT_LE(percent, 100);
    last = percent;
  }
  EXPECT_EQ(last, 100);
  const sound_files::StreamInfo info = sound_files::Probe(dir / "voice.mp3");
  EXPECT_NEAR(info.seconds, 4.0, 576.0 / 22050.0);
  EXPECT_EQ(info.sampleRate, 22050);
  EXPECT_EQ(info.channels, 1);
}

TEST(AsynWaveToMp3FileTest, BrokenOrMissingInputGivesTheFailureNotice) {
  TempDir dir;
  // The 20 bytes end right after the format chunk announces 16 bytes, so the chunk's contents are
  // absent. The length is given because the text contains zeros.
  testing_support::WriteString(dir / "broken.wav", std::string("RIFF\x24\x10\0\0WAVEfmt \x10\0\0\0", 20));
  for (const char* name : {"broken.wav", "missing.wav"}) {
    std::int32_t started = 0;
    const std::vector<Notice> notices = Convert(dir / name, dir / "out.mp3", &started);
    EXPECT_EQ(started, 1) << name;
    ASSERT_EQ(notices.size(), 1u) << name;
    EXPECT_EQ(notices[0].code, MP3N_FAILED) << name;
  }
  // Paths missing: nothing starts, the failure is still told.
  std::int32_t started = 1;
  // started is set to 1 beforehand, so the 0 expected below must come from the call.
  const std::vector<Notice> notices = Convert("", dir / "out.mp3", &started);
  EXPECT_EQ(started, 0);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, MP3N_FAILED);
  EXPECT_FALSE(fs::exists(dir / "out.mp3"));
  EXPECT_TRUE(PartialFiles(dir.Path()).empty());
}

TEST(AsynWaveToMp3FileTest, AWindowThatIsGoneIsNeverCalled) {
  TempDir dir;
  sound_files::MakeToneWav(dir / "voice.wav", 44100, 2, 3.0);
  const std::u16string wav = platform::ToUtf16((dir / "voice.wav").string());
  const std::u16string mp3 = platform::ToUtf16((dir / "voice.mp3").string());
  int calls = 0;
  // Counts any message that reaches the window, of whatever kind, so calls must stay 0 in both
  // cases.
  const auto count = [&calls](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; };

  // Destroyed before the call: nothing starts.
  HWND gone = platform::CreateMessageWindow(count);
  platform::DestroyWindow(gone);
  EXPECT_EQ(AsynWaveToMp3File(wav.c_str(), mp3.c_str(), gone, WM_MP3_CONVERT_NOTIFY, 0, 0, 0), 0);

  // Destroyed while converting: the conversion stops at its next post, or had already finished.
  HWND window = platform::CreateMessageWindow(count);
  EXPECT_EQ(AsynWaveToMp3File(wav.c_str(), mp3.c_str(), window, WM_MP3_CONVERT_NOTIFY, 0, 0, 0), 1);
  platform::DestroyWindow(window);
  // Waiting comes first, so that the job can post nothing more; pending messages are then handled
  // before the count is checked.
  sonerra::ConversionJobs::Instance().WaitAll();
  EXPECT_TRUE(platform::ProcessPendingMessages());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(PartialFiles(dir.Path()).empty());
  // How far the job got depends on timing, so both outcomes pass, but a file that exists must have
  // its full 3 s.
  if (fs::exists(dir / "voice.mp3")) {
    EXPECT_NEAR(sound_files::Probe(dir / "voice.mp3").seconds, 3.0, 1152.0 / 44100.0);
  }
}

TEST(ConversionJobsTest, UnloadingStopsAndWaitsForRunningJobs) {
  std::mutex mutex;  // protects the two flags
  std::condition_variable changed;
  bool running = false;
  bool sawStop = false;
  {
    sonerra::ConversionJobs jobs;
    // The job holds the mutex except while it waits, so the test sees running only once the job is
    // waiting for the stop.
    jobs.Start([&](std::stop_token stop) {
      std::unique_lock lock(mutex);
      running = true;
      changed.notify_all();
      std::condition_variable_any wakeOnStop;
      // The condition is always false, so only a stop request ends this wait.
      // condition_variable_any is used because it can wait on a stop token.
      wakeOnStop.wait(lock, stop, [] { return false; });
      sawStop = stop.stop_requested();
    });
    // Declared after jobs, this lock is released before jobs is destroyed at the end of the block.
    // The order matters: the stopped job needs the mutex again to finish, and the destructor waits
    // for it.
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return running; });
  }
  std::lock_guard lock(mutex);
  EXPECT_TRUE(sawStop);
}

}  // namespace
