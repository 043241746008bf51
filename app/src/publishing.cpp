/*
 * Carries a publish command from its first dialog to the finished result. PublishCommands lets a
 * target or screen-saver presenter collect the choices, writes them into the project and hands a
 * PublishJob to the publishing dialog. There PublishingPresenter starts the export, follows it
 * through window messages and, once it has finished, does what the job's kind still needs: offer
 * the folder, hand the movie to the album program or make the screen saver. The job is released
 * before that last step, and the dialog ends only once, whichever path gets there first.
 */
#include "publishing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "bildex/bildex.h"
#include "commands.h"
#include "drapix/drapix.h"
#include "image/image.h"
#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "unregistered.h"

namespace tvr {
namespace {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }
fs::path PathOf(std::u16string_view text) { return fs::path(platform::ToUtf8(text)); }

// Format(text, [value, CR]): the two %s of the message texts, nothing else of them is a format.
std::u16string SubstituteTwo(std::u16string text, std::u16string_view first, std::u16string_view second) {
  // For "%s exists.%sReplace?" the first mark becomes the name and the second the line break.
  // Inserted text is not scanned again, so a file named "100%s" stays whole, and a third mark or a
  // lone percent sign is copied as it is.
  std::u16string out;
  int seen = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == u'%' && k + 1 < text.size() && text[k + 1] == u's' && seen < 2) {
      out += seen++ == 0 ? first : second;
      ++k;
    } else {
      out += text[k];
    }
  }
  return out;
}

// Asks before replacing an existing file; true when it may be written.
bool MayReplace(MessageBoxes& boxes, const fs::path& target, const char16_t* textId, std::u16string_view shown,
                const char16_t* captionId) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is missing still counts as an
  // existing file and brings up the question.
  if (!fs::exists(fs::symlink_status(target, error))) return true;
  return boxes.Show(SubstituteTwo(UiText(textId), shown, u"\r"), UiText(captionId), BoxIcon::Question,
                    BoxButtons::YesNo) == BoxAnswer::Yes;
}

// The number of a choice text: "720*540" gives 720 and 540, "15 fps" gives 15.
std::int32_t LeadingNumber(std::u16string_view text) {
  // Stays 0 when the text does not begin with a digit.
  std::int32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// A text that is not among the choices gives the fallback, so the result can index the array as
// long as the fallback can.
template <std::size_t N>
int IndexOf(const char16_t* const (&choices)[N], const std::u16string& text, int fallback) {
  for (std::size_t k = 0; k < N; ++k) {
    if (text == choices[k]) return static_cast<int>(k);
  }
  return fallback;
}

int CurrentSecond() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  // tm_sec can be 60 in a leap second; the remainder turns that into 0.
  return parts.tm_sec % 60;
}

}  // namespace

TExportOptions PublishOptions(std::int32_t loopPlay) {
  TExportOptions options{};
  options.AddWebLink = 1;
  options.StopWithReplay = loopPlay != 0 ? 1 : 0;
  options.LoopToStart = loopPlay != 0 ? 0 : 1;
  return options;
}

// An absent log and a data folder that cannot be had both give an empty text, so an error path can
// call this without a further check. The buffer is copied before it is released.
std::u16string ReadJobLog() {
  std::u16string text;
  try {
    const fs::path log = platform::UserDataDir() / "Log" / "ExportError.log";
    if (char16_t* buffer = ReadLogFileBuffer(U16(log).c_str())) {
      text = buffer;
      ReleaseLogFileBuffer(buffer);
    }
  } catch (const std::exception&) {
  }
  return text;
}

// The random number is below 1000000000, which fits eight hex digits, so that part has a fixed
// width: 255 at second 7 gives "~~000000FF7".
std::string MakeStem(const std::function<std::uint32_t(std::uint32_t)>& randomBelow, int second) {
  return platform::FormatC("~~%08X%d", static_cast<unsigned>(randomBelow(1000000000u)), second);
}

// Claims one stem for all the suffixes together by creating the files, empty, at once. If ".tmp"
// can be made but ".jpg" exists already, ".tmp" is removed and a new stem is tried, up to 100
// times. On success the files stay on disk and belong to the caller.
StemFiles CreateStemFiles(const fs::path& folder, std::initializer_list<std::string_view> suffixes,
                          const std::function<std::uint32_t(std::uint32_t)>& randomBelow) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path stem = folder / MakeStem(randomBelow, CurrentSecond());
    StemFiles files{stem, {}};
    std::vector<fs::path> made;
    bool clash = false;
    for (std::string_view suffix : suffixes) {
      const fs::path path = fs::path(stem.string() + std::string(suffix));
      // O_EXCL makes the check and the creation one step, so a name that another process has just
      // taken fails instead of being shared. Mode 0600 keeps other users out of the file.
      platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (!fd.Valid()) {
        // Saved at once because the unlink calls below may change errno.
        const int error = errno;
        for (const fs::path& earlier : made) ::unlink(earlier.c_str());
        // Only a taken name is worth another try; a full disk or a missing permission would fail
        // with the next name too.
        if (error != EEXIST) throw std::system_error(error, std::generic_category(), "cannot create " + path.string());
        clash = true;
        break;
      }
      made.push_back(path);
      // Only the first suffix's file stays open for the caller; the others close at the end of
      // their round. The order of the suffixes therefore matters.
      if (!files.first.Valid()) files.first = std::move(fd);
    }
    if (!clash) return files;
  }
  throw std::system_error(EEXIST, std::generic_category(), "no free name in " + folder.string());
}

// The name gets joined to a folder in PubSaverPresenter::Target. Refusing separators and the two
// dot names keeps the result directly inside that folder.
bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string AlbumParameterText(std::int32_t width, std::int32_t height, const fs::path& movie,
                               const fs::path& thumbnail) {
  for (const fs::path* path : {&movie, &thumbnail}) {
    // The file holds one value per line, so a break inside a path would start a line of its own.
    // The explicit length 3 keeps the NUL in the set, where a plain literal would end before it.
    if (path->string().find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      throw std::invalid_argument("a path with a line break cannot go into the album's parameter file");
    }
  }
  return "W=" + std::to_string(width) + "\r\nH=" + std::to_string(height) + "\r\nP=" + movie.string() + "\r\nM=" +
         thumbnail.string() + "\r\n";
}

// The password is given as "-" because command lines can be read by other processes; FinishAlbum
// passes it to the program separately.
std::vector<std::string> AlbumProgramArguments(const AlbumAccount& account, const fs::path& parameterFile) {
  return {"-H", account.host, "-U", account.user, "-P", "-", "-F", parameterFile.string()};
}

// ---- The publish target dialog.

PubSettingPresenter::PubSettingPresenter(std::int32_t kind, std::u16string title, const ExportSettings& settings,
                                         bool templateChosen)
    : kind_(kind), title_(std::move(title)), choices_enabled_(!templateChosen) {
  // The project's size is turned into the choices' own spelling, such as "720*540", and looked up.
  // A size or rate that is not offered falls back to choice 2 or 1.
  slide_size = IndexOf(kSlideSizes, platform::Format16(64, u"%d*%d", settings.width, settings.height), 2);
  frame_rate = IndexOf(kFrameRates, platform::Format16(64, u"%d fps", settings.frame_rate), 1);
}

std::u16string PubSettingPresenter::Filter() const {
  if (kind_ == kPublishExe) return u"*.exe|*.exe";
  if (kind_ == kPublishHtml) return u"*.html|*.html";
  return u"*.swf|*.swf";
}

std::u16string PubSettingPresenter::DefaultExtension() const {
  if (kind_ == kPublishExe) return u"*.exe";
  if (kind_ == kPublishHtml) return u"*.html";
  return u"*.swf";
}

// Writes nothing itself: true means that a target is set and that it is either new or may be
// replaced.
bool PubSettingPresenter::Publish(MessageBoxes& boxes) const {
  if (!PublishEnabled()) return false;
  return MayReplace(boxes, PathOf(target_), u"FUI_PUBFILEEXIST", target_, u"FUI_DLGFILEEXIST");
}

// Works on a copy and changes only the type, size and frame rate, so the other settings carry
// over. Kinds other than EXE and HTML, the album among them, export a SWF movie.
ExportSettings PubSettingPresenter::Chosen(ExportSettings settings) const {
  settings.export_type = kind_ == kPublishExe ? kExportExe : kind_ == kPublishHtml ? kExportHtml : kExportSwf;
  const std::u16string_view size = kSlideSizes[slide_size];
  settings.width = LeadingNumber(size);
  // In "720*540" the star is at index 3, so the height is read from index 4 on.
  settings.height = LeadingNumber(size.substr(size.find(u'*') + 1));
  settings.frame_rate = LeadingNumber(kFrameRates[frame_rate]);
  return settings;
}

// ---- The screen-saver dialog.

PubSaverPresenter::PubSaverPresenter(std::u16string_view projectFile, const fs::path& documents) {
  // The saver's name and the package file come from one stem: a project "Trip.x" suggests "Trip"
  // and "Trip.exe" in the documents folder. A project without a file name uses "Untitle".
  const fs::path file = PathOf(projectFile);
  const std::string stem = projectFile.empty() ? std::string("Untitle") : file.stem().string();
  name = platform::ToUtf16(stem);
  package = U16(documents / (stem + ".exe"));
}

// An installed saver is given by name only, so that must be a plain file name; a package is given
// by its path, which only has to be non-empty.
bool PubSaverPresenter::OkEnabled() const { return install_ ? IsPlainFileName(name) : !package.empty(); }

fs::path PubSaverPresenter::Target(const fs::path& saverFolder) const {
  return install_ ? saverFolder / (platform::ToUtf8(name) + ".scr") : PathOf(package);
}

bool PubSaverPresenter::Ok(MessageBoxes& boxes, const fs::path& saverFolder) const {
  if (!OkEnabled()) return false;
  if (install_) return MayReplace(boxes, Target(saverFolder), u"FUI_SAVEREXIST", name, u"FUI_DLGSAVEREXIST");
  return MayReplace(boxes, Target(saverFolder), u"FUI_PUBFILEEXIST", package, u"FUI_DLGFILEEXIST");
}

// ---- The publishing dialog.

PublishingPresenter::PublishingPresenter(PublishJob job, PublishingServices services)
    : job_(std::move(job)),
      services_(std::move(services)),
      status_(u"Publishing , wait a moment please... ...") {}

// Covers a dialog destroyed while its job still runs: the job is stopped before its thread is
// released, and the view is no longer called.
PublishingPresenter::~PublishingPresenter() {
  if (thread_) {
    StopExport(thread_);
    DestroyExportThread(thread_);
  }
}

void PublishingPresenter::OnShown(HWND window) {
  window_ = window;
  // Posted rather than called directly, so the export starts from the message loop after this call
  // has returned.
  platform::PostMessage(window_, WM_START_PUBLISH, 0, 0);
}

bool PublishingPresenter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Late job messages are still claimed once the dialog has ended, but they no longer touch the
  // view or the released job.
  if (ended_) return message == WM_START_PUBLISH || message == WM_EXPORT_NOTIFY || message == WM_PREPROCESS_NOTIFY;
  switch (message) {
    case WM_START_PUBLISH:
      Start();
      return true;
    case WM_PREPROCESS_NOTIFY:
      OnPreprocess(wParam, lParam);
      return true;
    case WM_EXPORT_NOTIFY:
      OnExport(wParam, lParam);
      return true;
    default:
      return false;
  }
}

void PublishingPresenter::Start() {
  // A repeated start message must not begin a second job over the first.
  if (running_ || thread_) return;
  status_ = UiText(u"FUI_EXPPRETREAT");
  // Set before the job starts, because OnPreprocess and OnExport drop messages while it is false.
  running_ = true;
  services_.view.Refresh();
  thread_ = services_.startJob ? services_.startJob(job_.project, window_, job_.options)
                               : ExportPrjDataToFlash(job_.project, window_, job_.options);
}

void PublishingPresenter::OnPreprocess(WPARAM code, LPARAM value) {
  if (!running_) return;
  if (code == PREPROCESS_IMAGE_PROGRESS || code == PREPROCESS_AUDIO_PROGRESS) {
    // The progress is in the low 16 bits of the message value.
    progress_ = static_cast<int>(value & 0xFFFF);
    services_.view.Refresh();
  } else if (code == PREPROCESS_ERROR) {
    ReleaseJob();
    QVLog(u"Process error.");
    Fail({});
  }
}

void PublishingPresenter::OnExport(WPARAM code, LPARAM value) {
  if (!running_) return;
  switch (code) {
    case EXPORT_PROGRESS:
      status_ = UiText(u"FUI_EXPPROCESS");
      progress_ = static_cast<int>(value & 0xFFFF);
      services_.view.Refresh();
      break;
    case EXPORT_STOPPED:
      // Each of the three ends releases the job first. That clears running_, so messages arriving
      // while a box is open are dropped, and Cancel finds nothing left to stop.
      ReleaseJob();
      QVLog(u"Export thread terminate.");
      End(false);
      break;
    case EXPORT_ERROR:
      ReleaseJob();
      QVLog(u"Publish error.");
      Fail({});
      break;
    case EXPORT_FINISHED:
      ReleaseJob();
      QVLog(u"Publish successfully.");
      // When Finish fails it has already called Fail, which ended the dialog with false; this
      // second End then does nothing.
      End(Finish());
      break;
    default:
      break;
  }
}

// Clearing thread_ tells Abort and the destructor that nothing is left to stop.
void PublishingPresenter::ReleaseJob() {
  running_ = false;
  DestroyExportThread(thread_);
  thread_ = nullptr;
}

void PublishingPresenter::Fail(const std::u16string& extra) {
  std::u16string text = ReadJobLog();
  // The line break goes in only when the log has text too, so an extra message on its own starts
  // at the top.
  if (!extra.empty()) text += (text.empty() ? u"" : u"\r\n") + extra;
  services_.view.ShowErrorLog(text);
  End(false);
}

void PublishingPresenter::End(bool ok) {
  // Several paths can reach this for one job, and only the first result goes to the view.
  if (ended_) return;
  ended_ = true;
  services_.view.End(ok);
}

void PublishingPresenter::Cancel() {
  // After a confirmed cancel the buttons stay disabled, so the question cannot be asked twice.
  if (ended_ || !buttons_enabled_) return;
  if (services_.boxes.Show(u"Quit the publish now?", UiText(u"FUI_DLGCOMFIRM"), BoxIcon::Question,
                           BoxButtons::YesNo) != BoxAnswer::Yes) {
    return;
  }
  // The job may have ended while the question was open.
  if (!running_ || ended_) return;
  QVLog(u"User cancel publishing.");
  // The dialog is not ended here. It stays open until the job reports EXPORT_STOPPED, and OnExport
  // then releases the job and ends with false.
  StopExport(thread_);
  buttons_enabled_ = false;
  services_.view.Refresh();
}

// Unlike Cancel, this asks nothing and does not wait for the job's message: it stops and releases
// the job and ends the dialog in one go.
void PublishingPresenter::Abort() {
  if (thread_) {
    StopExport(thread_);
    ReleaseJob();
  }
  End(false);
}

// Returns whether the dialog ends with OK. Kinds without a case, such as the preview, need no
// further step and succeed.
bool PublishingPresenter::Finish() {
  switch (job_.kind) {
    case kPublishSwf:
    case kPublishExe:
    case kPublishHtml:
      OfferFolder(u"FUI_PUBSUCCESS");
      return true;
    case kPublishAlbum:
      return FinishAlbum();
    case kPublishSaver:
    case kPublishSaverPackage:
      return FinishSaver();
    default:
      return true;
  }
}

void PublishingPresenter::OfferFolder(const char16_t* textId) {
  // The answer only decides whether the folder is opened; the publishing has succeeded either way.
  if (services_.boxes.Show(UiText(textId), UiText(u"FUI_DLGINFO"), BoxIcon::Information, BoxButtons::OkCancel) ==
          BoxAnswer::Ok &&
      services_.showInFolder) {
    services_.showInFolder(PathOf(job_.target_path));
  }
}

// Writes a parameter file and a thumbnail, then starts the album program on them. Any step that
// throws ends in the one catch below, which shows the reason and ends the dialog with false.
bool PublishingPresenter::FinishAlbum() {
  ExportSettings settings = *PDGetExportSettings(job_.project);
  TemplateData chosen{};
  PDGetTemplateData(job_.project, &chosen);
  std::int32_t width = settings.width;
  std::int32_t height = settings.height;
  // A chosen template sets the movie's size, so its scene size replaces the one from the export
  // settings.
  if (!platform::ArrayText(chosen.id).empty()) {
    width = chosen.scene_size[0];
    height = chosen.scene_size[1];
  }
  try {
    const std::optional<AlbumAccount> account = services_.albumAccount ? services_.albumAccount() : std::nullopt;
    if (!account) throw std::runtime_error("the album account cannot be read");
    // ".tmp" must come first: CreateStemFiles keeps only the first file open, and the parameters
    // are written through that descriptor.
    StemFiles files = CreateStemFiles(platform::PrivateTempDir(), {".tmp", ".jpg"}, services_.randomBelow);
    const fs::path parameters = files.stem.string() + ".tmp";
    const fs::path thumbnail = files.stem.string() + ".jpg";
    if (!platform::WriteAll(files.first.Get(), AlbumParameterText(width, height, PathOf(job_.target_path), thumbnail))) {
      throw std::system_error(errno, std::generic_category(), "cannot write " + parameters.string());
    }
    // Closes the parameter file before the program that reads it is started.
    files.first.Reset();
    const char16_t* firstPhoto = IEGetFileName(PDGetElement(job_.project, 0, 0));
    ConvertImageFileCenter(firstPhoto, U16(thumbnail).c_str(), 220, 100, 0, kJpegSizeFitShrinkOnly);
    QVLog(u"Upload flash file.");
    // The program runs on its own, so true means it was started, not that the upload is done. Both
    // files are left in place for it.
    platform::StartDetachedProgram(services_.programDir / "galvent", AlbumProgramArguments(*account, parameters),
                                   account->password + "\n");
  } catch (const std::exception& error) {
    Fail(u"The movie could not be handed to the album program: " + platform::ToUtf16(error.what()));
    return false;
  }
  return true;
}

// Turns the exported movie into an installed saver or a package. For a package the target path is
// split: "/docs/Show.exe" gives the file name "Show.exe" and the folder "/docs/", with its
// separator.
bool PublishingPresenter::FinishSaver() {
  std::int32_t result = SSE_OK;
  if (job_.kind == kPublishSaver) {
    QVLog(u"Set to screen saver.");
    result = ExportToScreenSaver(job_.movie_path.c_str(), SSM_INSTALL, job_.target_path.c_str(), u"");
  } else {
    QVLog(u"Make a screen saver package.");
    const fs::path package = PathOf(job_.target_path);
    result = ExportToScreenSaver(job_.movie_path.c_str(), SSM_PACKAGE, U16(package.filename()).c_str(),
                                 U16(package.parent_path() / "").c_str());
  }
  if (result != SSE_OK) {
    Fail(platform::Format16(256, u"The screen saver could not be made (error %d).", result));
    return false;
  }
  // Only a package has a folder worth offering; an installed saver ends without a box.
  if (job_.kind == kPublishSaverPackage) OfferFolder(u"FUI_PUBSCRPKGSUCCESS");
  return true;
}

// ---- The Publish page's commands.

PublishCommands::PublishCommands(ProjectFile* file, HWND window, PublishDialogs& dialogs, fs::path documents,
                                 std::function<std::uint32_t(std::uint32_t)> randomBelow)
    : file_(file),
      window_(window),
      dialogs_(dialogs),
      documents_(std::move(documents)),
      random_below_(std::move(randomBelow)) {}

namespace {

// Removes spaces only, not tabs. In "  a b " the first other character is at 2 and the last at 4,
// so three characters remain. A text of spaces alone returns early, as there would be no start to
// cut from.
std::u16string Trimmed(std::u16string_view text) {
  const auto first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return std::u16string(text.substr(first, text.find_last_not_of(u' ') - first + 1));
}


}  // namespace

bool PublishCommands::PublishToFile(std::int32_t kind, std::u16string_view caption) {
  ProjectData* project = PFGetProjectData(file_);
  TemplateData chosen{};
  PDGetTemplateData(project, &chosen);
  PubSettingPresenter dialog(kind, Trimmed(caption), *PDGetExportSettings(project),
                             !platform::ArrayText(chosen.id).empty());
  // Nothing has been written to the project yet, so a cancelled dialog leaves it unchanged.
  if (!dialogs_.RunTarget(dialog)) return false;

  const fs::path target = PathOf(dialog.Target());
  {
    // The braces end this object before the publishing dialog runs; PublishScreenSaver holds its
    // own until it returns.
    Unregistered quiet(file_, window_);
    // The target is split into folder and title without extension; the export type set below tells
    // what kind of file is wanted.
    PDSetExportPath(project, U16(target.parent_path() / "").c_str());
    PDSetExportFileTitleName(project, U16(target.stem()).c_str());
    const ExportSettings settings = dialog.Chosen(*PDGetExportSettings(project));
    PDSetExportSettings(project, &settings);
  }
  PublishJob job;
  job.project = project;
  job.kind = kind;
  job.target_path = dialog.Target();
  job.options = PublishOptions(PDGetExportSettings(project)->loop_play);
  QVLog(kind == kPublishAlbum ? u"Publish and upload." : u"Publish project to file.");
  return dialogs_.RunPublishing(job);
}

// Exports an 800 by 600 movie under a temporary name first; PublishingPresenter::FinishSaver then
// makes the saver from it. The result is that of the publishing dialog, and false also covers a
// cancelled choice or a temporary file that could not be made.
bool PublishCommands::PublishScreenSaver() {
  Unregistered quiet(file_, window_);
  ProjectData* project = PFGetProjectData(file_);
  PubSaverPresenter dialog(platform::View16(PFGetFileName(file_)), documents_);
  if (!dialogs_.RunSaver(dialog)) return false;

  fs::path movie;
  try {
    // Creates the file only to claim its name; the descriptor closes at the end of this block,
    // before the export runs.
    StemFiles files = CreateStemFiles(platform::PrivateTempDir(), {".swf"}, random_below_);
    movie = files.stem.string() + ".swf";
  } catch (const std::exception&) {
    return false;
  }
  PDSetExportPath(project, U16(movie.parent_path()).c_str());
  PDSetExportFileTitleName(project, U16(movie.stem()).c_str());
  ExportSettings settings = *PDGetExportSettings(project);
  // Remembered because the saver's movie is exported with the flag at 0, and the project gets its
  // own value back afterwards.
  const std::int32_t kept = settings.control_flag;
  settings.export_type = kExportSwf;
  settings.width = 800;
  settings.height = 600;
  settings.control_flag = 0;
  PDSetExportSettings(project, &settings);

  PublishJob job;
  job.project = project;
  job.kind = dialog.Install() ? kPublishSaver : kPublishSaverPackage;
  // FinishSaver relies on this difference: an installed saver is passed as a bare name with
  // ".scr", a package as its path.
  job.target_path = dialog.Install() ? dialog.name + u".scr" : dialog.package;
  job.movie_path = U16(movie);
  job.options = TExportOptions{1, 0, 1, 0};
  const bool ok = dialogs_.RunPublishing(job);

  // Runs whether the publishing succeeded, failed or was cancelled, so the flag does not stay at
  // 0.
  settings.control_flag = kept;
  PDSetExportSettings(project, &settings);
  return ok;
}

}  // namespace tvr
