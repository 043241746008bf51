#pragma once
// The main window's previews: the effect preview of the storyline's selection, the transition
// preview of one effect and the whole preview of the project, each a small export job into the
// temporary folder "TVRtmp" played by one of the two preview players; Stop and Replay of both.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "main_host.h"
#include "main_state.h"
#include "platform/window.h"
#include "publishing.h"

class ProjectData;
class ProjectFile;
class TBildexThread;
class TimelineBridge;

namespace tvr {

// A preview player: the movie view as the previews drive it.
class PreviewPlayer {
 public:
  virtual ~PreviewPlayer() = default;
  // Loads and plays a movie file; false when there is no such file.
  virtual bool Load(const std::filesystem::path& movie) = 0;
  // Removes the movie (in place of loading a file that does not exist).
  virtual void Unload() = 0;
  virtual void Play() = 0;
  // Readies the player for a movie to come (a job is about to write it); by default nothing.
  virtual void Prepare() {}
  // Starts the loaded movie again from its first frame; false when the player holds no movie.
  virtual bool Rewind() = 0;
  // 0x00BBGGRR; the top byte is ignored.
  virtual void SetBackgroundColor(std::uint32_t color) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Focus() = 0;
  virtual bool Visible() const = 0;
};

struct PreviewServices {
  PreviewPlayer& effect_player;
  PreviewPlayer& publish_player;
  // The effect viewer's first selected record, or null.
  std::function<const tagPhoto*()> selected_effect;
  // Fits both players into their panels.
  std::function<void()> refit;
  // Runs the publishing dialog (kind 0) modally; true when it ended with OK.
  std::function<bool(const PublishJob&)> run_publishing;
};

// The page a preview movie was last loaded on.
enum PreviewPage : int { kNoPreviewPage = 0, kEffectPreviewPage = 1, kPublishPreviewPage = 2 };

class PreviewPresenter final : public EffectsAndPreviews {
 public:
  // window is the main window: transition preview jobs report to it, and it is registered for the
  // project's notifications.
  PreviewPresenter(ProjectFile* file, TimelineBridge* bridge, HWND window, MainWindowState& state,
                   PreviewServices services);
  // Shuts down (below).
  ~PreviewPresenter() override;
  PreviewPresenter(const PreviewPresenter&) = delete;
  PreviewPresenter& operator=(const PreviewPresenter&) = delete;

  // "TVRtmp" in the private temporary folder, made when missing.
  static std::filesystem::path TempFolder();

  // Effect Preview: the storyline's selection, through the publishing dialog.
  void EffectPreview();
  // Double click on an effect: its transition between the two sample pictures, without a dialog;
  // the page area is disabled until the job's end reaches OnJobMessage.
  void TransitionPreview();
  // The main window's export messages; true when they belonged to the transition preview job.
  bool OnJobMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool TransitionRunning() const { return job_ != nullptr; }
  // Preview on the Publish page: the whole project, through the publishing dialog.
  void WholePreview();

  void StopEffect();
  void StopPublish();
  void ReplayEffect();
  void ReplayPublish();
  // The project's background colour for the effect player.
  void SetEffectBackground(std::uint32_t color);

  // Before the window closes: a running transition preview job is stopped and waited for, and its
  // project freed. Safe to call more than once.
  void Shutdown();


  // EffectsAndPreviews, for the window's other presenters.
  const tagPhoto* SelectedEffect() const override { return services_.selected_effect(); }
  bool EffectPreviewShowing() const override { return services_.effect_player.Visible(); }
  bool PublishPreviewShowing() const override { return services_.publish_player.Visible(); }
  void StopEffectPreview() override { StopEffect(); }
  void StopPublishPreview() override { StopPublish(); }
  void ReplayPublishPreview() override { ReplayPublish(); }
  void RefitPlayers() override {
    if (services_.refit) services_.refit();
  }
  int PreviewPageShown() const override { return preview_page_; }

 private:
  // The preview project's export path, title and settings (control bar off).
  void PrepareSmallProject(ProjectData* project, const std::filesystem::path& folder);
  void ShowMovie(PreviewPlayer& player, int page);
  PreviewPlayer& Other(const PreviewPlayer& player);
  // The two players may share one view: when the other player showed a movie before player
  // took the view and shows none now, its page keeps an empty player whose Replay and Stop are
  // disabled.
  void AfterTaking(const PreviewPlayer& player, bool otherShowed);
  void EndTransitionJob();
  void LoadPublishMovie(const std::filesystem::path& movie);

  ProjectFile* file_;
  TimelineBridge* bridge_;
  HWND window_;
  MainWindowState& state_;
  PreviewServices services_;
  std::filesystem::path preview_movie_;
  ProjectData* preview_project_ = nullptr;
  TBildexThread* job_ = nullptr;
  int preview_page_ = kNoPreviewPage;
  // The last write time of the file the publish player holds, as it was when loaded.
  std::optional<std::filesystem::file_time_type> publish_movie_written_;
};

}  // namespace tvr
