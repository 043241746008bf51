// The previews with the real export engine and project library: players and the publishing
// dialog faked, the storyline a recording control.

#include "previews.h"

#include <gtest/gtest.h>

#include <chrono>

#include "job_test_support.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "recording_timeline.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tvr;
using testing_support::TempDir;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// A player that records what is done to it.
class FakePlayer final : public PreviewPlayer {
 public:
  std::vector<std::string> calls;
  bool visible = false;
  fs::path loaded;

  bool Load(const fs::path& movie) override {
    calls.push_back("Load " + movie.filename().string());
    if (shared_with) shared_with->visible = false;
    if (!fs::is_regular_file(movie)) return false;
    loaded = movie;
    return true;
  }
  void Unload() override {
    calls.push_back("Unload");
    loaded.clear();
  }
  void Play() override { calls.push_back("Play"); }
  bool Rewind() override {
    calls.push_back("Rewind");
    return !loaded.empty();
  }
  void SetBackgroundColor(std::uint32_t color) override { calls.push_back("Background " + std::to_string(color)); }
  void Show() override {
    calls.push_back("Show");
    if (shared_with) shared_with->visible = false;
    visible = true;
  }
  void Hide() override {
    calls.push_back("Hide");
    visible = false;
  }
  void Focus() override { calls.push_back("Focus"); }
  bool Visible() const override { return visible; }
  // Counted apart from the calls above, whose order the tests check.
  void Prepare() override { ++prepared; }
  int prepared = 0;
  // The player of the other page when both share one view: showing a movie here takes it away.
  FakePlayer* shared_with = nullptr;
};

class PreviewsTest : public testing::Test, public MessageBoxes, public PublishingView {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(MLInit(u"Language"), 1);
    ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
  }

  PreviewsTest() {
    environment_.Set("TMPDIR", tmp_.Path());
    environment_.Unset("XDG_RUNTIME_DIR");
    window_ = platform::CreateMessageWindow([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == WM_PROJECT_NOTIFY) ++notifications_;
      if (presenter_) presenter_->OnJobMessage(message, wParam, lParam);
      if (dialog_) dialog_->OnMessage(message, wParam, lParam);
      return 0;
    });
    double seconds = 0;
    for (const char* colour : {"#ff0000", "#00ff00", "#0000ff"}) {
      BaseElement* photo = PDInsertElement(PFGetProjectData(file_), 0, 0, nullptr);
      IESetFileName(photo, U16(bildex_test::SolidPhoto(colour, 320, 240)).c_str());
      BESetBeginTime(photo, seconds);
      BESetEndTime(photo, seconds + 1.0);
      seconds += 1.0;
    }
    bridge_ = EFTCreate(&timeline_, file_);
    PFRegistNotifyHwnd(file_, window_);
    effect_.name = u"Fade";
    presenter_ = std::make_unique<PreviewPresenter>(
        file_, bridge_, window_, state_,
        PreviewServices{effect_player_, publish_player_, [this] { return effect_selected_ ? &effect_ : nullptr; },
                        [this] { ++refits_; }, [this](const PublishJob& job) { return RunDialog(job); }});
  }
  ~PreviewsTest() override {
    presenter_.reset();
    PFUnregistNotifyHwnd(file_, window_);
    EFTDestroy(bridge_);
    PFDestroy(file_);
    platform::DestroyWindow(window_);
  }

  // The publishing dialog of kind 0, run headless on the main window's loop.
  bool RunDialog(const PublishJob& job) {
    jobs_.push_back(job);
    prepared_at_job_.push_back(effect_player_.prepared + publish_player_.prepared);
    ended_ok_ = false;
    PublishingServices services{*this, *this, {}, {}, {}, [](std::uint32_t n) { return 1u % n; }};
    PublishingPresenter dialog(job, services);
    dialog_ = &dialog;
    dialog.OnShown(window_);
    Pump([&] { return dialog.Ended(); });
    dialog_ = nullptr;
    return ended_ok_;
  }
  static void Pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      platform::WaitMessage(std::chrono::milliseconds(100));
      platform::ProcessPendingMessages();
    }
  }

  BoxAnswer Show(std::u16string_view, std::u16string_view, BoxIcon, BoxButtons) override { return BoxAnswer::Ok; }
  void Refresh() override {}
  void ShowErrorLog(const std::u16string& text) override { errors_.push_back(text); }
  void End(bool ok) override { ended_ok_ = ok; }

  TempDir tmp_;
  testing_support::ScopedEnvironment environment_;
  ProjectFile* file_ = PFCreate();
  projara_test::RecordingTimeline timeline_;
  TimelineBridge* bridge_ = nullptr;
  HWND window_ = nullptr;
  MainWindowState state_;
  FakePlayer effect_player_;
  FakePlayer publish_player_;
  tagPhoto effect_;
  bool effect_selected_ = true;
  int refits_ = 0;
  int notifications_ = 0;
  bool ended_ok_ = false;
  std::vector<PublishJob> jobs_;
  std::vector<int> prepared_at_job_;  // how often the players were readied when each job started
  std::vector<std::u16string> errors_;
  PublishingPresenter* dialog_ = nullptr;
  std::unique_ptr<PreviewPresenter> presenter_;
};

TEST_F(PreviewsTest, WholePreviewPlaysAndMarksTheProject) {
  struct Case {
    std::int32_t loop_play;
    std::uint8_t stop_with_replay, loop_to_start;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 0}}) {
    ExportSettings settings = *PDGetExportSettings(PFGetProjectData(file_));
    settings.loop_play = c.loop_play;
    settings.export_type = kExportHtml;
    PDSetExportSettings(PFGetProjectData(file_), &settings);
    notifications_ = 0;
    jobs_.clear();
    presenter_->WholePreview();
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(jobs_[0].kind, kPublishPreview);
    EXPECT_EQ(jobs_[0].options.AddWebLink, 1);
    EXPECT_EQ(jobs_[0].options.StopWithReplay, c.stop_with_replay);
    EXPECT_EQ(jobs_[0].options.LoopToStart, c.loop_to_start);
    EXPECT_GT(notifications_, 0);
    EXPECT_EQ(PDGetExportSettings(PFGetProjectData(file_))->export_type, kExportSwf);
  }
  const fs::path movie = PreviewPresenter::TempFolder() / "Preview.swf";
  EXPECT_TRUE(fs::is_regular_file(movie));
  EXPECT_EQ(publish_player_.loaded, movie);
  EXPECT_TRUE(publish_player_.visible);
  EXPECT_EQ(presenter_->PreviewPageShown(), kPublishPreviewPage);
  EXPECT_TRUE(state_[Control::PreviewStop].enabled);
  // Each job started with the player readied, so the movie need not wait for the player's code.
  EXPECT_EQ(publish_player_.prepared, 2);
  EXPECT_EQ(prepared_at_job_.back(), 2);
  // The second preview stopped the first one's player before its job.
  ASSERT_GE(publish_player_.calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(publish_player_.calls.begin() + 4, publish_player_.calls.begin() + 6),
            (std::vector<std::string>{"Unload", "Hide"}));

  // Replay of the showing preview starts it again in the player; once the file was written
  // anew it is loaded again.
  publish_player_.calls.clear();
  presenter_->ReplayPublish();
  EXPECT_EQ(publish_player_.calls, std::vector<std::string>{"Rewind"});
  fs::last_write_time(movie, fs::last_write_time(movie) + std::chrono::seconds(1));
  publish_player_.calls.clear();
  presenter_->ReplayPublish();
  EXPECT_EQ(publish_player_.calls, (std::vector<std::string>{"Unload", "Show", "Load Preview.swf"}));
  publish_player_.calls.clear();
  presenter_->ReplayPublish();
  EXPECT_EQ(publish_player_.calls, std::vector<std::string>{"Rewind"});

  // Stop unloads and hides; Replay loads the file again.
  publish_player_.calls.clear();
  presenter_->StopPublish();
  EXPECT_EQ(publish_player_.calls, (std::vector<std::string>{"Unload", "Hide"}));
  EXPECT_FALSE(state_[Control::PreviewStop].enabled);
  publish_player_.calls.clear();
  presenter_->ReplayPublish();
  EXPECT_EQ(publish_player_.calls, (std::vector<std::string>{"Unload", "Show", "Load Preview.swf"}));
  EXPECT_TRUE(state_[Control::PreviewStop].enabled);
  // Without the file Replay does nothing.
  fs::remove(movie);
  publish_player_.calls.clear();
  presenter_->ReplayPublish();
  EXPECT_TRUE(publish_player_.calls.empty());
}

TEST_F(PreviewsTest, FailedPreviewLoadsNothing) {
  IESetFileName(PDGetElement(PFGetProjectData(file_), 0, 1), U16(tmp_ / "gone.png").c_str());
  presenter_->WholePreview();
  presenter_->EffectPreview();
  EXPECT_EQ(jobs_.size(), 2u);
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(publish_player_.calls.empty());
  EXPECT_EQ(effect_player_.calls, (std::vector<std::string>{"Unload", "Hide"}));
  EXPECT_FALSE(state_[Control::PreviewStop].enabled);
  EXPECT_EQ(presenter_->PreviewPageShown(), kNoPreviewPage);
}

TEST_F(PreviewsTest, EffectPreviewOfTheSelectionAndItsReplay) {
  presenter_->EffectPreview();
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(jobs_[0].options.AddWebLink, 1);
  EXPECT_EQ(jobs_[0].options.StopWithReplay, 0);
  EXPECT_EQ(jobs_[0].options.LoopToStart, 1);
  EXPECT_EQ(effect_player_.loaded, PreviewPresenter::TempFolder() / "TransEft.swf");
  EXPECT_TRUE(effect_player_.visible);
  EXPECT_TRUE(state_[Control::EftPlay].enabled);
  EXPECT_TRUE(state_[Control::EftStop].enabled);
  // A showing player is rewound; a hidden one loads the file again.
  effect_player_.calls.clear();
  presenter_->ReplayEffect();
  EXPECT_EQ(effect_player_.calls, std::vector<std::string>{"Rewind"});
  presenter_->StopEffect();
  effect_player_.calls.clear();
  presenter_->ReplayEffect();
  EXPECT_EQ(effect_player_.calls, (std::vector<std::string>{"Unload", "Show", "Load TransEft.swf"}));
  // The background colour loses the top byte a project file gives it.
  effect_player_.calls.clear();
  presenter_->SetEffectBackground(0xFF102030u);
  EXPECT_EQ(effect_player_.calls, std::vector<std::string>{"Background " + std::to_string(0x102030)});
}

TEST_F(PreviewsTest, APlayerTakenAwayLeavesItsPageWithDisabledButtons) {
  // Both players share one view: a preview on one page empties the other page's player, whose
  // Replay and Stop then stand disabled; a player that showed nothing keeps its buttons.
  effect_player_.shared_with = &publish_player_;
  publish_player_.shared_with = &effect_player_;
  presenter_->WholePreview();
  ASSERT_TRUE(publish_player_.visible);
  ASSERT_TRUE(state_[Control::PreviewPlay].enabled && state_[Control::PreviewStop].enabled);
  presenter_->EffectPreview();
  EXPECT_TRUE(effect_player_.visible);
  EXPECT_FALSE(publish_player_.visible);
  EXPECT_FALSE(state_[Control::PreviewPlay].enabled);
  EXPECT_FALSE(state_[Control::PreviewStop].enabled);
  EXPECT_TRUE(state_[Control::EftPlay].enabled && state_[Control::EftStop].enabled);

  // A new whole preview takes the view back: the effect page's buttons go.
  presenter_->WholePreview();
  EXPECT_TRUE(publish_player_.visible);
  EXPECT_FALSE(state_[Control::EftPlay].enabled);
  EXPECT_FALSE(state_[Control::EftStop].enabled);
  EXPECT_TRUE(state_[Control::PreviewStop].enabled);

  // A stopped player loses nothing when the other one shows.
  presenter_->StopPublish();
  state_[Control::PreviewPlay].enabled = true;
  presenter_->ReplayEffect();
  EXPECT_TRUE(state_[Control::PreviewPlay].enabled);
}

TEST_F(PreviewsTest, TransitionPreviewRunsWithoutADialog) {
  presenter_->TransitionPreview();
  EXPECT_TRUE(presenter_->TransitionRunning());
  EXPECT_FALSE(state_.pages_enabled);
  Pump([&] { return !presenter_->TransitionRunning() && state_.pages_enabled; });
  EXPECT_TRUE(state_.pages_enabled);
  EXPECT_TRUE(jobs_.empty());
  EXPECT_EQ(effect_player_.loaded, PreviewPresenter::TempFolder() / "TransEft.swf");
  EXPECT_TRUE(effect_player_.visible);
}

TEST_F(PreviewsTest, ClosingDuringATransitionPreviewEndsTheJobFirst) {
  presenter_->TransitionPreview();
  ASSERT_TRUE(presenter_->TransitionRunning());
  presenter_->Shutdown();
  EXPECT_FALSE(presenter_->TransitionRunning());
  EXPECT_TRUE(state_.pages_enabled);
  // What the job posted before it ended is ignored.
  platform::ProcessPendingMessages();
  EXPECT_FALSE(effect_player_.visible);
  presenter_->Shutdown();
}

}  // namespace
