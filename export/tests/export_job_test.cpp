// The export job from start to its terminal message, with the real project library: one terminal
// message per job and nothing after it, the failures of loading and pre-processing with their job
// log lines, stops at every moment, progress, and the job's folder removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "bildex/bildex.h"
#include "job_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace bildex_test;
using testing_support::TempDir;

// Succeeds without writing anything: for jobs whose movies nobody looks at.
class SucceedStep final : public bildex::TFinalMovieStep {
 public:
  explicit SucceedStep(int* calls = nullptr) : calls_(calls) {}
  bool Build(bildex::TFlash&) override {
    if (calls_) ++*calls_;
    return true;
  }

 private:
  int* calls_;
};

bildex::TJobParts Succeeding(int* calls = nullptr) {
  bildex::TJobParts parts;
  parts.finalMovie = std::make_unique<SucceedStep>(calls);
  return parts;
}

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// Whether a job log line begins with the text of id (a path or name may follow).
bool LogHas(const char16_t* id) {
  const std::u16string text = Text(id);
  for (const std::u16string& line : JobLogLines()) {
    if (!text.empty() && line.starts_with(text)) return true;
  }
  return false;
}

class ExportJobTest : public EnglishTextsTest {
 protected:
  ExportJobTest() {
    // A private temporary folder of the test's own, so what jobs leave there can be seen.
    environment_.Set("TMPDIR", tmp_.Path());
    environment_.Unset("XDG_RUNTIME_DIR");
  }

  // The job folders and converted photos left in the private temporary folder.
  static std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::PrivateTempDir())) {
      const std::string name = entry.path().filename().string();
      if (name != "~~~Export.tvp" && name != "~~~ExportSrc.tvp") names.push_back(name);
    }
    return names;
  }

  TempDir tmp_;
  testing_support::ScopedEnvironment environment_;
};

struct JobCase {
  const char* name;
  std::function<void(TestShow&)> build;
  Message terminal;
  const char16_t* logId;  // the line the job log must hold; null for none
};

TEST_F(ExportJobTest, EveryJobEndsWithOneTerminalMessage) {
  const fs::path red = SolidPhoto("red");
  const fs::path blue = SolidPhoto("blue");
  const fs::path noise = tmp_ / "noise.mp3";
  testing_support::WriteString(noise, std::string(4000, 'x'));
  const auto twoPhotos = [&](TestShow& show) {
    show.AddPhoto(red, 0, 4);
    show.AddPhoto(blue, 3, 7);
  };
  const JobCase cases[] = {
      {"no layer", [](TestShow&) {}, ExportError(EXPORT_ERR_EMPTY), u"FE_EMPTYPROJECT"},
      {"empty layer 0", [&](TestShow& show) { show.AddPhoto(red, 0, 4, 1); }, ExportError(EXPORT_ERR_NO_IMAGE),
       u"FE_NOIMAGEERR"},
      {"a photo missing", [&](TestShow& show) { show.AddPhoto(tmp_ / "gone.jpg", 0, 4); },
       PreprocessError(EXPORT_ERR_IMAGE), u"FE_PPROIMAGEERR"},
      {"music unreadable",
       [&](TestShow& show) {
         twoPhotos(show);
         AudioItem music{};
         platform::CopyCut(U16(noise), music.filename);
         music.length = -1.0;
         music.volume = 100;
         PDAddBkgndMusic(show.Project(), &music);
       },
       PreprocessError(EXPORT_ERR_MUSIC), u"FE_PPROAUDIOERR"},
      {"an unknown kind of output",
       [&](TestShow& show) {
         twoPhotos(show);
         show.SetSettings(640, 480, 15, 3);
       },
       ExportError(EXPORT_ERR_PROJECT), u"FE_BADEXPORTTYPE"},
      {"a slide 0 wide",
       [&](TestShow& show) {
         twoPhotos(show);
         show.SetSettings(0, 480, 15);
       },
       ExportError(EXPORT_ERR_PROJECT), u"FE_BADMOVIESIZE"},
      {"0 frames per second",
       [&](TestShow& show) {
         twoPhotos(show);
         show.SetSettings(640, 480, 0);
       },
       ExportError(EXPORT_ERR_PROJECT), u"FE_BADMOVIESIZE"},
      {"an unknown template",
       [&](TestShow& show) {
         twoPhotos(show);
         TemplateData data{};
         PDGetTemplateData(show.Project(), &data);
         platform::CopyCut(u"no-such-theme", data.id);
         PDSetTemplateData(show.Project(), &data);
       },
       ExportError(EXPORT_ERR_PROJECT), u"FE_NOTEMPLATE"},
      {"201 photos",
       [&](TestShow& show) {
         for (int i = 0; i < 201; ++i) show.AddPhoto(red, i * 3.0, i * 3.0 + 4.0);
       },
       ExportError(EXPORT_ERR_PROJECT), u"FE_TOOMANYPHOTOS"},
      {"a photo covered by its transitions",
       [&](TestShow& show) {
         show.AddPhoto(red, 0, 4);
         show.AddPhoto(blue, 3, 5);
         show.AddPhoto(red, 3.5, 8);  // the second stands alone from 4 to 3.5
       },
       ExportError(EXPORT_ERR_OTHER), u"FE_PRJDATAERR"},
      {"a photo begins after the previous one ended",
       [&](TestShow& show) {
         show.AddPhoto(red, 0, 4);
         show.AddPhoto(blue, 5, 8);
       },
       ExportError(EXPORT_ERR_OTHER), u"FE_PRJDATAERR"},
      {"65536 frames", [&](TestShow& show) { show.AddPhoto(red, 0, 4369.0); }, ExportError(EXPORT_ERR_OTHER),
       u"FE_PRJDATAERR"},
      {"a show", twoPhotos, kFinished, nullptr},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestShow show;
    c.build(show);
    int finalSteps = 0;
    const JobRecord record = RunJob(show.Project(), Succeeding(&finalSteps));
    EXPECT_EQ(record.Terminal(), c.terminal) << Describe(record.messages);
    EXPECT_EQ(finalSteps, c.terminal == kFinished ? 1 : 0);
    if (c.logId) {
      EXPECT_TRUE(LogHas(c.logId)) << platform::ToUtf8(c.logId);
    }
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
  }
}

// Photos join the picture movie while later ones are still being prepared; what that finds is
// told as if the steps ran one by one: the photo table's lines before the picture movie's, and a
// later photo that cannot be prepared before an earlier photo's failing transition.
std::int32_t FailingTransition(const char16_t*, tagSwitchEffect) { return TESSIVO_FAILED; }

TEST_F(ExportJobTest, PicturesBuiltDuringThePreparationReportInStepOrder) {
  const fs::path red = SolidPhoto("red");
  struct Case {
    const char* name;
    bool lastPhotoMissing;
    Message terminal;
  };
  for (const Case& c : {Case{"the transition fails", false, ExportError(EXPORT_ERR_OTHER)},
                        Case{"and the last photo is missing", true, PreprocessError(EXPORT_ERR_IMAGE)}}) {
    SCOPED_TRACE(c.name);
    TestShow show;
    show.AddPhoto(red, 0, 4);
    show.SetTransition(show.AddPhoto(red, 3, 7), u"Fade", 1.0);
    BaseElement* third = show.AddPhoto(c.lastPhotoMissing ? tmp_ / "gone.jpg" : red, 6, 10);
    IESetEffect(third, u"Somersault", nullptr);
    bildex::TJobParts parts = Succeeding();
    parts.effects.switchEffect = &FailingTransition;
    const JobRecord record = RunJob(show.Project(), std::move(parts));
    EXPECT_EQ(record.Terminal(), c.terminal) << Describe(record.messages);

    std::vector<std::u16string> lines;
    for (const std::u16string& line : JobLogLines()) {
      for (const char16_t* id : {u"FE_UNKNOWNEFFECT", u"FE_EFFECTHASERR", u"FE_PPROIMAGEERR"}) {
        if (line.starts_with(Text(id))) lines.push_back(line);
      }
    }
    const std::vector<std::u16string> expected =
        c.lastPhotoMissing ? std::vector<std::u16string>{Text(u"FE_PPROIMAGEERR")}
                           : std::vector<std::u16string>{Text(u"FE_UNKNOWNEFFECT") + u"Somersault",
                                                         Text(u"FE_EFFECTHASERR") + u"Fade"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
  }
}

TEST_F(ExportJobTest, ARefusedCopyIsDestroyedOnce) {
  const JobRecord record = RunJob(nullptr, Succeeding());
  EXPECT_EQ(record.Terminal(), ExportError(EXPORT_ERR_PROJECT)) << Describe(record.messages);
  EXPECT_TRUE(LogHas(u"FE_LPRJDATAERR"));
}

TEST_F(ExportJobTest, TheFlatInterfaceWritesTheMovie) {
  TestShow show;
  show.AddPhoto(SolidPhoto("red"), 0, 4);
  const fs::path output = tmp_.Path() / "out";
  PDSetExportPath(show.Project(), platform::ToUtf16(output.string()).c_str());
  PDSetExportFileTitleName(show.Project(), u"flat");
  MessageRecorder recorder;
  TBildexThread* job = ExportPrjDataToFlash(show.Project(), recorder.Window(), TExportOptions{});
  ASSERT_NE(job, nullptr);
  recorder.WaitForTerminal();
  StopExport(job);  // after the terminal message: nothing
  DestroyExportThread(job);
  platform::ProcessPendingMessages();
  const std::vector<Message>& messages = recorder.messages;
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), kFinished) << Describe(messages);
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(), IsTerminal), 1);
  EXPECT_TRUE(fs::is_regular_file(output / "flat.swf"));
  // Null handles do nothing.
  StopExport(nullptr);
  DestroyExportThread(nullptr);
}

TEST_F(ExportJobTest, StopsTakeEffectUntilThePreprocessingHasReturned) {
  // Enough photos of some size that the pre-processing is still running when its first progress
  // message arrives.
  std::vector<fs::path> photos;
  for (const char* color : {"red", "green", "blue", "yellow"}) photos.push_back(SolidPhoto(color, 1600, 1200));
  TestShow show;
  for (int i = 0; i < 24; ++i) show.AddPhoto(photos[i % photos.size()], i * 3.0, i * 3.0 + 4.0);
  const fs::path output = OutputFolder("stops");

  struct StopCase {
    const char* name;
    WPARAM stopOn;  // the first message with this code stops the job
    int stops;      // how often StopExport is called then
    Message terminal;
  };
  const StopCase cases[] = {
      {"during the pre-processing", PREPROCESS_IMAGE_PROGRESS, 1, kStopped},
      {"twice during the pre-processing", PREPROCESS_IMAGE_PROGRESS, 2, kStopped},
      {"after the pre-processing", EXPORT_PROGRESS, 1, kFinished},
      {"after the end", EXPORT_FINISHED, 1, kFinished},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(output);
    bool stopped = false;
    const JobRecord record =
        RunJob(show.Project(), KeepingParts(output), {}, [&](TBildexThread* job, const Message& message) {
          if (stopped || message.code != c.stopOn) return;
          stopped = true;
          for (int i = 0; i < c.stops; ++i) StopExport(job);
        });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(record.Terminal(), c.terminal) << Describe(record.messages);
    if (c.terminal == kStopped) {
      EXPECT_FALSE(fs::exists(output)) << "a stopped job writes no movie";
      // The stop cut the pictures short: the last of them was never reported done.
      const auto pictures = record.Values(WM_PREPROCESS_NOTIFY, PREPROCESS_IMAGE_PROGRESS);
      ASSERT_FALSE(pictures.empty());
      EXPECT_LT(pictures.back(), 100) << Describe(record.messages);
    } else {
      EXPECT_TRUE(fs::exists(output / "TVR_TmpImgF.swf"));
    }
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
  }
}

TEST_F(ExportJobTest, AStopBeforeTheJobGetsGoingEndsIt) {
  TestShow show;
  show.AddPhoto(SolidPhoto("red"), 0, 4);
  MessageRecorder recorder;
  int finalSteps = 0;
  auto job = bildex::StartExport(show.Project(), recorder.Window(), {}, Succeeding(&finalSteps));
  StopExport(job.get());
  StopExport(job.get());
  job.reset();
  platform::ProcessPendingMessages();
  EXPECT_EQ(recorder.messages, std::vector<Message>{kStopped}) << Describe(recorder.messages);
  EXPECT_EQ(finalSteps, 0);
}

TEST_F(ExportJobTest, ProgressIsPostedOnlyWhenItChanges) {
  TestShow show;
  show.AddPhoto(SolidPhoto("red"), 0, 4);
  show.AddPhoto(SolidPhoto("green"), 3, 7);
  show.AddPhoto(SolidPhoto("blue"), 6, 10);
  show.AddPhoto(SolidPhoto("yellow"), 9, 13);
  JobRecord record = RunJob(show.Project(), Succeeding());
  ASSERT_EQ(record.Terminal(), kFinished) << Describe(record.messages);
  EXPECT_EQ(record.Values(WM_PREPROCESS_NOTIFY, PREPROCESS_IMAGE_PROGRESS), (std::vector<LPARAM>{25, 50, 75, 100}));
  // The picture movie is half of the whole without a template; each value once, rising.
  const auto progress = record.Values(WM_EXPORT_NOTIFY, EXPORT_PROGRESS);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end()) << "a value posted twice";
  EXPECT_EQ(progress.back(), 50);

  // With music the pictures make the first half and the music the second.
  AudioItem music{};
  platform::CopyCut(U16(NarrationMp3(2.0)), music.filename);
  music.length = -1.0;
  music.volume = 100;
  PDAddBkgndMusic(show.Project(), &music);
  record = RunJob(show.Project(), Succeeding());
  ASSERT_EQ(record.Terminal(), kFinished) << Describe(record.messages);
  EXPECT_EQ(record.Values(WM_PREPROCESS_NOTIFY, PREPROCESS_IMAGE_PROGRESS), (std::vector<LPARAM>{12, 25, 38, 50}));
  const auto audio = record.Values(WM_PREPROCESS_NOTIFY, PREPROCESS_AUDIO_PROGRESS);
  ASSERT_FALSE(audio.empty());
  EXPECT_GE(audio.front(), 50);
  EXPECT_LE(audio.back(), 98);
}

// Jobs stopped at random moments: each ends with exactly one terminal message, nothing follows it,
// nothing is left in the temporary folder, and (under the sanitizers) nothing leaks. Some shows
// fail in their pre-processing, so stops also meet the failure callback.
TEST_F(ExportJobTest, JobsStoppedAtRandomMomentsEndOnce) {
  const fs::path red = SolidPhoto("red", 32, 24);
  const fs::path blue = SolidPhoto("blue", 32, 24);
  TestShow good;
  good.AddPhoto(red, 0, 1);
  good.AddPhoto(blue, 0.5, 1.5);
  TestShow missing;
  missing.AddPhoto(red, 0, 1);
  missing.AddPhoto(tmp_ / "gone.jpg", 0.5, 1.5);
  ProjectData* shows[] = {good.Project(), good.Project(), missing.Project()};

  // Stops fall anywhere in the time a whole job takes on this machine (and build).
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunJob(good.Project(), Succeeding()).Terminal(), kFinished);
  const auto jobTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::int64_t> delayMicroseconds(0, jobTime.count());
  // How the jobs of each show ended: a good show finished or stopped, the one with a missing
  // photo stopped or failed in its pictures, never otherwise.
  std::map<std::string, int> goodOutcomes, missingOutcomes;
  constexpr int kJobs = 500;
  for (int i = 0; i < kJobs; ++i) {
    MessageRecorder recorder;
    auto job = bildex::StartExport(shows[i % 3], recorder.Window(), {}, Succeeding());
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    StopExport(job.get());
    job.reset();
    platform::ProcessPendingMessages();
    const std::vector<Message>& messages = recorder.messages;
    ASSERT_FALSE(messages.empty()) << "job " << i;
    ASSERT_EQ(std::count_if(messages.begin(), messages.end(), IsTerminal), 1) << "job " << i << ": " << Describe(messages);
    ASSERT_TRUE(IsTerminal(messages.back())) << "job " << i << ": " << Describe(messages);
    ++(i % 3 == 2 ? missingOutcomes : goodOutcomes)[Describe({messages.back()})];
  }
  const auto expectOnly = [](const std::map<std::string, int>& outcomes, const std::vector<Message>& allowed) {
    for (const auto& [outcome, count] : outcomes) {
      std::printf("  %s x %d\n", outcome.c_str(), count);
      EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](const Message& m) { return Describe({m}) == outcome; }))
          << outcome;
    }
  };
  std::printf("good show:\n");
  expectOnly(goodOutcomes, {kFinished, kStopped});
  std::printf("show with a missing photo:\n");
  expectOnly(missingOutcomes, {kStopped, PreprocessError(EXPORT_ERR_IMAGE)});
  EXPECT_GT(goodOutcomes[Describe({kStopped})] + missingOutcomes[Describe({kStopped})], 0);
  EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
}

}  // namespace
