#pragma once
// Publishing: the publish target dialog, the screen-saver dialog and the publishing dialog as
// presenters without widgets, and the two Publish-page commands that run them. The publishing
// dialog runs one export job, shows its progress and on success finishes the output (offers to
// show the file, installs or packs the screen saver, hands the movie to the album program).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/export_messages.h"
#include "common/project_records.h"
#include "main_host.h"
#include "platform/files.h"
#include "platform/window.h"

class ProjectData;
class ProjectFile;
class TBildexThread;

namespace tvr {

enum PublishKind : std::int32_t {
  kPublishPreview = 0,
  kPublishSwf = 1,
  kPublishAlbum = 2,
  kPublishExe = 3,
  kPublishHtml = 4,
  kPublishSaver = 5,
  kPublishSaverPackage = 6,
};

// Posted by the publishing dialog to itself once shown: the job starts from the dialog's loop.
inline constexpr UINT WM_START_PUBLISH = platform::WM_USER + 1052;  // 2076

// The option bytes of a publish or a whole preview: a movie that loops (loop_play 0) goes back
// to its start, any other stops with the replay button.
TExportOptions PublishOptions(std::int32_t loopPlay);

// The job log of the last export job (Log/ExportError.log of the per-user folder); empty when
// there is none.
std::u16string ReadJobLog();

// A "~~" name: "~~", a random number below 1000000000 as 8 upper-case hexadecimal digits, the
// second of the current time. randomBelow(n) gives a number in 0..n-1.
std::string MakeStem(const std::function<std::uint32_t(std::uint32_t)>& randomBelow, int second);

// Files made exclusively in folder under one fresh "~~" stem, one per suffix (".tmp", ".jpg"),
// each new and empty; a clash with any file already there takes another stem. The first file
// stays open for writing. Throws std::system_error when they cannot be made.
struct StemFiles {
  std::filesystem::path stem;  // folder / "~~..." without suffix
  platform::UniqueFd first;
};
StemFiles CreateStemFiles(const std::filesystem::path& folder, std::initializer_list<std::string_view> suffixes,
                          const std::function<std::uint32_t(std::uint32_t)>& randomBelow);

// A screen saver's name becomes a file name: not empty, not "." or "..", no "/" or "\", no
// control characters.
bool IsPlainFileName(std::u16string_view name);

// The album account the album program logs in with.
struct AlbumAccount {
  std::string host;
  std::string user;
  std::string password;
};

// The parameter file of the album program: four lines ending CR LF, no byte-order mark, UTF-8.
// Throws std::invalid_argument for a path holding CR, LF or NUL, which would forge lines.
std::string AlbumParameterText(std::int32_t width, std::int32_t height, const std::filesystem::path& movie,
                               const std::filesystem::path& thumbnail);

// The album program's arguments; the password is read from standard input ("-P -").
std::vector<std::string> AlbumProgramArguments(const AlbumAccount& account, const std::filesystem::path& parameterFile);

// ---- The publish target dialog.

inline constexpr const char16_t* kSlideSizes[] = {u"320*240", u"640*480", u"720*540"};
inline constexpr const char16_t* kFrameRates[] = {u"12 fps", u"15 fps", u"25 fps", u"30 fps"};

class PubSettingPresenter {
 public:
  // The choices start at the settings' size and frame rate when they are offered, else at
  // 720*540 and 15 fps; a project with a theme template keeps the template's: both disabled.
  PubSettingPresenter(std::int32_t kind, std::u16string title, const ExportSettings& settings, bool templateChosen);

  std::int32_t Kind() const { return kind_; }
  const std::u16string& Title() const { return title_; }
  int slide_size = 2;  // index into kSlideSizes
  int frame_rate = 1;  // index into kFrameRates
  bool ChoicesEnabled() const { return choices_enabled_; }

  // The file dialog of the target button: filter ("*.swf|*.swf") and default extension.
  std::u16string Filter() const;
  std::u16string DefaultExtension() const;
  const std::u16string& Target() const { return target_; }
  void SetTarget(std::u16string target) { target_ = std::move(target); }
  bool PublishEnabled() const { return !target_.empty(); }

  // Publish: true when the dialog ends with OK; an existing target is replaced only after Yes.
  bool Publish(MessageBoxes& boxes) const;

  // The settings with the chosen output type, size and frame rate.
  ExportSettings Chosen(ExportSettings settings) const;

 private:
  std::int32_t kind_;
  std::u16string title_;
  bool choices_enabled_;
  std::u16string target_;
};

// ---- The screen-saver dialog.

class PubSaverPresenter {
 public:
  // projectFile is the project's file name ("" for a new one); documents the user's documents
  // folder, where the package is proposed.
  PubSaverPresenter(std::u16string_view projectFile, const std::filesystem::path& documents);

  bool Install() const { return install_; }
  void ChooseInstall() { install_ = true; }
  void ChoosePackage() { install_ = false; }
  bool NameEnabled() const { return install_; }
  bool PackageEnabled() const { return !install_; }
  bool OkEnabled() const;

  std::u16string name;
  std::u16string package;

  // The file the saver goes to: name.scr in saverFolder, or the package.
  std::filesystem::path Target(const std::filesystem::path& saverFolder) const;
  // OK: true when the dialog ends with OK; an existing target is replaced only after Yes.
  bool Ok(MessageBoxes& boxes, const std::filesystem::path& saverFolder) const;

 private:
  bool install_ = true;
};

// ---- The publishing dialog.

// The publishing dialog's widgets, as its presenter drives them.
class PublishingView {
 public:
  virtual ~PublishingView() = default;
  // The status text, the progress or the buttons changed (read them from the presenter).
  virtual void Refresh() = 0;
  // The error dialog, modal, showing text.
  virtual void ShowErrorLog(const std::u16string& text) = 0;
  // Ends the dialog; ok: it ends with OK.
  virtual void End(bool ok) = 0;
};

struct PublishingServices {
  MessageBoxes& boxes;
  PublishingView& view;
  // Shows a file in the desktop's file manager.
  std::function<void(const std::filesystem::path&)> showInFolder;
  // The album account; none when it cannot be read.
  std::function<std::optional<AlbumAccount>()> albumAccount;
  // The folder of the album program ("galvent").
  std::filesystem::path programDir;
  // Random numbers for "~~" names: a number in 0..n-1.
  std::function<std::uint32_t(std::uint32_t)> randomBelow;
  // Starts the export job; empty: the export engine's ExportPrjDataToFlash.
  std::function<TBildexThread*(ProjectData*, HWND, TExportOptions)> startJob = {};
};

struct PublishJob {
  ProjectData* project = nullptr;
  std::int32_t kind = kPublishPreview;
  TExportOptions options{};
  std::u16string target_path;  // 1 to 4: the output file; 5: the saver's file name; 6: the package
  std::u16string movie_path;   // 5 and 6: the movie the job writes
};

class PublishingPresenter {
 public:
  PublishingPresenter(PublishJob job, PublishingServices services);
  // A job still running is stopped and waited for.
  ~PublishingPresenter();
  PublishingPresenter(const PublishingPresenter&) = delete;
  PublishingPresenter& operator=(const PublishingPresenter&) = delete;

  // The dialog is shown; window is its platform window, which gets WM_START_PUBLISH and the job's
  // messages.
  void OnShown(HWND window);
  // One message of the dialog's window; false for one that is not the dialog's.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Cancel (the button or the close button): asks, then stops a running job.
  void Cancel();
  // The program is closing: a running job is stopped and waited for, no dialog is shown, and the
  // dialog ends without OK.
  void Abort();

  const std::u16string& Status() const { return status_; }
  int Progress() const { return progress_; }
  bool ButtonsEnabled() const { return buttons_enabled_; }
  bool Running() const { return running_; }
  bool Ended() const { return ended_; }

 private:
  void Start();
  void OnPreprocess(WPARAM code, LPARAM value);
  void OnExport(WPARAM code, LPARAM value);
  // Releases the job at its terminal message, before anything else is shown.
  void ReleaseJob();
  void Fail(const std::u16string& extra);
  void End(bool ok);
  bool Finish();
  bool FinishAlbum();
  bool FinishSaver();
  void OfferFolder(const char16_t* textId);

  PublishJob job_;
  PublishingServices services_;
  HWND window_ = nullptr;
  TBildexThread* thread_ = nullptr;
  bool running_ = false;
  bool ended_ = false;
  bool buttons_enabled_ = true;
  int progress_ = 0;
  std::u16string status_;
};

// ---- The Publish page's commands.

class PublishDialogs {
 public:
  virtual ~PublishDialogs() = default;
  // Each runs its dialog modally; true when it ended with OK.
  virtual bool RunTarget(PubSettingPresenter& dialog) = 0;
  virtual bool RunSaver(PubSaverPresenter& dialog) = 0;
  virtual bool RunPublishing(const PublishJob& job) = 0;
};

class PublishCommands {
 public:
  // window is the main window registered for the project's notifications; documents the user's
  // documents folder.
  PublishCommands(ProjectFile* file, HWND window, PublishDialogs& dialogs, std::filesystem::path documents,
                  std::function<std::uint32_t(std::uint32_t)> randomBelow);

  // The Swf, Online Album, EXE and HTML buttons: kind 1 to 4, caption the button's. True when
  // the publishing dialog ended with OK.
  bool PublishToFile(std::int32_t kind, std::u16string_view caption);
  // The screen-saver button.
  bool PublishScreenSaver();

 private:
  ProjectFile* file_;
  HWND window_;
  PublishDialogs& dialogs_;
  std::filesystem::path documents_;
  std::function<std::uint32_t(std::uint32_t)> random_below_;
};

}  // namespace tvr
