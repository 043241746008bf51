/*
 * Exports small movies into a temporary folder and plays them in one of two players. The selection
 * and the whole project go through the modal publishing callback, so their movie is shown as soon
 * as it returns true. A transition runs as a background job instead: preview_project_ is set while
 * it lasts, and OnJobMessage shows the movie or cleans up when the job reports its end. Replay
 * works from the movie file on disk, so it needs no new export.
 */
#include "previews.h"

#include "bildex/bildex.h"
#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "projara/projara.h"

namespace tvr {
namespace {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// The export titles must match these names, as the movies are loaded by them: PrepareSmallProject
// sets "TransEft" and WholePreview sets "Preview". Selection and transition previews share the
// first file, so ReplayEffect plays whichever was written last.
constexpr const char* kEffectMovie = "TransEft.swf";
constexpr const char* kWholeMovie = "Preview.swf";

// Gives no value when the time cannot be read, for example because the file is missing.
std::optional<fs::file_time_type> LastWrite(const fs::path& file) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  return written;
}

}  // namespace

PreviewPresenter::PreviewPresenter(ProjectFile* file, TimelineBridge* bridge, HWND window, MainWindowState& state,
                                   PreviewServices services)
    : file_(file), bridge_(bridge), window_(window), state_(state), services_(std::move(services)) {}

PreviewPresenter::~PreviewPresenter() { Shutdown(); }

fs::path PreviewPresenter::TempFolder() {
  const fs::path folder = platform::PrivateTempDir() / "TVRtmp";
  // An existing folder is fine; a failure throws, and the presenter's methods that call this catch
  // it.
  fs::create_directories(folder);
  return folder;
}

void PreviewPresenter::PrepareSmallProject(ProjectData* project, const fs::path& folder) {
  // Joining with an empty name appends a separator, so "/a/TVRtmp" becomes "/a/TVRtmp/".
  PDSetExportPath(project, U16(folder / "").c_str());
  PDSetExportFileTitleName(project, u"TransEft");
  ExportSettings settings = *PDGetExportSettings(project);
  settings.control_flag = 0;
  PDSetExportSettings(project, &settings);
}

PreviewPlayer& PreviewPresenter::Other(const PreviewPlayer& player) {
  return &player == &services_.effect_player ? services_.publish_player : services_.effect_player;
}

// With two separate views the other player is still visible here and its buttons stay as they are.
// With a shared view, an effect movie that replaces a publish movie turns PreviewPlay and
// PreviewStop off.
void PreviewPresenter::AfterTaking(const PreviewPlayer& player, bool otherShowed) {
  if (!otherShowed || Other(player).Visible()) return;
  const bool effect = &player == &services_.effect_player;
  state_[effect ? Control::PreviewPlay : Control::EftPlay].enabled = false;
  state_[effect ? Control::PreviewStop : Control::EftStop].enabled = false;
}

void PreviewPresenter::ShowMovie(PreviewPlayer& player, int page) {
  // Must be read before this player loads or shows anything, since taking a shared view makes the
  // other player invisible.
  const bool otherShowed = Other(player).Visible();
  player.Load(preview_movie_);
  preview_page_ = page;
  RefitPlayers();
  player.Show();
  player.Focus();
  player.Play();
  AfterTaking(player, otherShowed);
}

void PreviewPresenter::EffectPreview() {
  StopEffect();
  ProjectData* project = EFTCreateProjectDataFromSelected(bridge_);
  if (project && PDGetElementCount(project, 0) >= 1) {
    try {
      const fs::path folder = TempFolder();
      preview_movie_ = folder / kEffectMovie;
      PrepareSmallProject(project, folder);
      PublishJob job;
      job.project = project;
      // PublishingPresenter::Finish has no case for this kind, so the dialog ends with OK and asks
      // nothing.
      job.kind = kPublishPreview;
      job.options = TExportOptions{1, 0, 1, 0};
      QVLog(u"Publish selected photo(s).");
      services_.effect_player.Prepare();
      if (services_.run_publishing(job)) {
        QVLog(u"Preview selected slide.");
        ShowMovie(services_.effect_player, kEffectPreviewPage);
        state_[Control::EftPlay].enabled = true;
        state_[Control::EftStop].enabled = true;
      }
    } catch (const std::exception&) {
      // No temporary folder: nothing to preview into.
    }
  }
  // Reached on every path, including a refused dialog and a caught exception, because the project
  // was made just for this preview. The callback is modal, so no job still uses it.
  EFTDestroyProjectData(bridge_, project);
}

void PreviewPresenter::TransitionPreview() {
  const tagPhoto* effect = SelectedEffect();
  // A project still held means a transition job is running, so another double click is ignored
  // until that job ends.
  if (!effect || preview_project_) return;
  state_.pages_enabled = false;
  StopEffect();
  TransParam transition{};
  platform::CopyCut(effect->name, transition.strTransID);
  transition.duration = 2.0;
  preview_project_ = EFTCreateProjectDataForTransPreview(bridge_, &transition);
  fs::path folder;
  try {
    folder = TempFolder();
  } catch (const std::exception&) {
  }
  // An empty folder is the sign that TempFolder threw. No job will report an end in this case, so
  // the page area must be enabled again here.
  if (!preview_project_ || folder.empty()) {
    EFTDestroyProjectData(bridge_, preview_project_);
    preview_project_ = nullptr;
    state_.pages_enabled = true;
    return;
  }
  preview_movie_ = folder / kEffectMovie;
  PrepareSmallProject(preview_project_, folder);
  QVLog(u"Publish transition effect.");
  services_.effect_player.Prepare();
  // A job that cannot start posts EXPORT_ERROR with a null handle: its end arrives as any other.
  job_ = ExportPrjDataToFlash(preview_project_, window_, TExportOptions{0, 0, 1, 0});
}

bool PreviewPresenter::OnJobMessage(UINT message, WPARAM wParam, LPARAM) {
  // Without a preview project the message belongs to someone else, and false leaves it to the
  // caller.
  if (!preview_project_ || (message != WM_EXPORT_NOTIFY && message != WM_PREPROCESS_NOTIFY)) return false;
  if (message == WM_PREPROCESS_NOTIFY) {
    // Preprocessing progress is claimed but not shown; only an error matters here.
    if (wParam != PREPROCESS_ERROR) return true;
    EndTransitionJob();
    QVLog(u"Process error.");
    return true;
  }
  switch (wParam) {
    case EXPORT_FINISHED: {
      // The job's thread is released before the project it exported is destroyed.
      DestroyExportThread(job_);
      job_ = nullptr;
      state_.pages_enabled = true;
      QVLog(u"Preview transition effect.");
      ShowMovie(services_.effect_player, kEffectPreviewPage);
      state_[Control::EftPlay].enabled = true;
      state_[Control::EftStop].enabled = true;
      EFTDestroyProjectData(bridge_, preview_project_);
      preview_project_ = nullptr;
      break;
    }
    case EXPORT_ERROR:
      EndTransitionJob();
      QVLog(u"Publishing error.");
      break;
    case EXPORT_STOPPED:
      EndTransitionJob();
      break;
    default:
      break;
  }
  return true;
}

// Common end for a job that failed, was stopped or is shut down. Clearing preview_project_ allows
// the next transition preview and makes OnJobMessage pass over late messages.
void PreviewPresenter::EndTransitionJob() {
  DestroyExportThread(job_);
  job_ = nullptr;
  state_.pages_enabled = true;
  EFTDestroyProjectData(bridge_, preview_project_);
  preview_project_ = nullptr;
}

// EndTransitionJob clears preview_project_, so a second call, such as the destructor's after an
// explicit one, returns at once.
void PreviewPresenter::Shutdown() {
  if (!preview_project_) return;
  StopExport(job_);
  EndTransitionJob();
}

void PreviewPresenter::WholePreview() {
  // Makes the player let go of Preview.swf before the export writes that file again.
  if (services_.publish_player.Visible()) StopPublish();
  ProjectData* project = PFGetProjectData(file_);
  fs::path folder;
  try {
    folder = TempFolder();
  } catch (const std::exception&) {
    return;
  }
  preview_movie_ = folder / kWholeMovie;
  // This is the open project itself, not a copy as in the other two previews, so the path, title
  // and export type set here stay in it.
  PDSetExportPath(project, U16(folder).c_str());
  PDSetExportFileTitleName(project, u"Preview");
  ExportSettings settings = *PDGetExportSettings(project);
  settings.export_type = kExportSwf;
  PDSetExportSettings(project, &settings);
  PublishJob job;
  job.project = project;
  job.kind = kPublishPreview;
  job.options = PublishOptions(settings.loop_play);
  QVLog(u"Publish project to preview.");
  services_.publish_player.Prepare();
  if (!services_.run_publishing(job)) return;
  QVLog(u"Preview whole slide.");
  ShowMovie(services_.publish_player, kPublishPreviewPage);
  // Taken after the export has written the file, so that ReplayPublish can recognize the same
  // movie later.
  publish_movie_written_ = LastWrite(preview_movie_);
  state_[Control::PreviewPlay].enabled = true;
  state_[Control::PreviewStop].enabled = true;
}

// EftPlay is left alone, since ReplayEffect can still load the file from disk.
void PreviewPresenter::StopEffect() {
  services_.effect_player.Unload();
  services_.effect_player.Hide();
  state_[Control::EftStop].enabled = false;
}

void PreviewPresenter::StopPublish() {
  // Forgetting the time makes the next ReplayPublish load the file instead of rewinding an empty
  // player.
  publish_movie_written_.reset();
  services_.publish_player.Unload();
  services_.publish_player.Hide();
  state_[Control::PreviewStop].enabled = false;
}

void PreviewPresenter::ReplayEffect() {
  fs::path movie;
  try {
    movie = TempFolder() / kEffectMovie;
  } catch (const std::exception&) {
    return;
  }
  std::error_code error;
  // The error_code form reports a missing or unreadable file as false instead of throwing.
  if (!fs::is_regular_file(movie, error)) return;
  PreviewPlayer& player = services_.effect_player;
  if (player.Visible()) {
    player.Rewind();
    return;
  }
  const bool otherShowed = Other(player).Visible();
  player.Unload();
  player.Show();
  // Load also starts the movie, so no Play call follows.
  player.Load(movie);
  AfterTaking(player, otherShowed);
  preview_page_ = kEffectPreviewPage;
  state_[Control::EftStop].enabled = true;
}

void PreviewPresenter::ReplayPublish() {
  fs::path movie;
  try {
    movie = TempFolder() / kWholeMovie;
  } catch (const std::exception&) {
    return;
  }
  std::error_code error;
  if (!fs::is_regular_file(movie, error)) return;
  // The preview showing this very file starts again in the player, which keeps its pictures
  // decoded; any other case loads the file afresh.
  PreviewPlayer& player = services_.publish_player;
  // A movie exported again since it was loaded has another write time and is loaded afresh. The
  // stored time is tested first, so two missing times do not count as a match.
  const bool showingThisFile = player.Visible() && publish_movie_written_ && publish_movie_written_ == LastWrite(movie);
  // Rewind returns false when the player holds no movie, and then the file is loaded after all.
  if (!showingThisFile || !player.Rewind()) LoadPublishMovie(movie);
  preview_page_ = kPublishPreviewPage;
  state_[Control::PreviewStop].enabled = true;
}

// Records the file's write time along with loading it, which the comparison in ReplayPublish
// depends on.
void PreviewPresenter::LoadPublishMovie(const fs::path& movie) {
  PreviewPlayer& player = services_.publish_player;
  const bool otherShowed = Other(player).Visible();
  player.Unload();
  player.Show();
  player.Load(movie);
  AfterTaking(player, otherShowed);
  publish_movie_written_ = LastWrite(movie);
}

void PreviewPresenter::SetEffectBackground(std::uint32_t color) {
  // The mask clears the unused top byte: 0xFF102030 becomes 0x00102030.
  services_.effect_player.SetBackgroundColor(color & 0x00FFFFFFu);
}

}  // namespace tvr
