// The job's state, steps 1, 2 and 5, its log lines, progress and clean-up.

#include "flash_job.h"

#include <future>
#include <system_error>

#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"
#include "swf/flash_movie.h"
#include "swf/swf_tools.h"

namespace bildex {
namespace {

namespace fs = std::filesystem;

// The highest frame rate a movie header holds (8.8 fixed point).
constexpr int kMostFrameRate = 255;
// Added to the show's length for the music: the music runs on under the closing page.
constexpr double kMusicOverrun = 15.0;

// A language text; the id itself when the language has none, so a line never comes out empty.
std::u16string LanguageText(const char16_t* id) { return MLGetTextOrId(id); }

// The job log: Log/ExportError.log in the per-user folder, a new file for every job. Null when
// it cannot be opened (its lines are then dropped).
LogFile* OpenJobLog() {
  try {
    const fs::path folder = platform::UserDataDir() / "Log";
    fs::create_directories(folder);
    return LogFileCreate(platform::ToUtf16((folder / "ExportError.log").string()).c_str(), 0, -1, 0);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// True when Kinemo has an effect of exactly this name.
bool KnownMotionEffect(std::u16string_view name) {
  for (std::int32_t i = 0; i < GetKinemoCount(); ++i) {
    TKinemoForUI effect{};
    if (GetKinemoData(i, &effect) && platform::ArrayText(effect.Name) == name) return true;
  }
  return false;
}

}  // namespace

TFlash::TFlash(JobControl& control, TJobParts& parts) : control_(control), parts_(parts) {}

TFlash::~TFlash() { Cleanup(); }

// ---- Step 1.

bool TFlash::Init(ProjectData* project, TExportOptions options) {
  Options = options;
  HasMusic = false;
  JobLog = OpenJobLog();
  try {
    JobFolder = platform::CreateUniqueFolder(platform::PrivateTempDir(), "export-");
  } catch (const std::exception& error) {
    ReportFailure(u"FE_CANNOTWRITEFILE", platform::ToUtf16(error.what()), EXPORT_ERR_OTHER);
    return false;
  }
  // A refused copy is destroyed once, by the clean-up, after no stop can reach it any more.
  ExportCopy = PFECreate();
  control_.AttachCopy(ExportCopy);
  if (!ExportCopy || PFELoadFromObject(ExportCopy, project) != 1) {
    ReportFailure(u"FE_LPRJDATAERR", {}, EXPORT_ERR_PROJECT);
    return false;
  }
  return true;
}

// ---- Step 2.

bool TFlash::LoadProject() {
  if (!ReadSettings() || !ReadLayers()) return false;
  MakeExportFolder();
  if (!ReadTemplate() || !CheckSizes()) return false;
  // The timing is checked before the long pre-processing, so a show that cannot be made fails at once.
  if (!PlanTimings() || !PreProcess()) return false;
  FillPhotoTable();
  return true;
}

bool TFlash::ReadSettings() {
  const ExportSettings& settings = *PFEGetExportSettings(ExportCopy);
  MovieWidth = settings.width;
  MovieHeight = settings.height;
  FrameRate = settings.frame_rate;
  ExportType = settings.export_type;
  ControlBar = settings.control_flag;
  if (ExportType != kExportSwf && ExportType != kExportExe && ExportType != kExportHtml) {
    ReportFailure(u"FE_BADEXPORTTYPE", {}, EXPORT_ERR_PROJECT);
    return false;
  }
  if (FrameRate < 1 || FrameRate > kMostFrameRate) {
    ReportFailure(u"FE_BADMOVIESIZE", {}, EXPORT_ERR_PROJECT);
    return false;
  }
  return true;
}

bool TFlash::ReadLayers() {
  LayerCount = PFEGetLayerCount(ExportCopy);
  if (LayerCount == 0) {
    ReportFailure(u"FE_EMPTYPROJECT", {}, EXPORT_ERR_EMPTY);
    return false;
  }
  ElementCounts.resize(static_cast<std::size_t>(LayerCount));
  for (int layer = 0; layer < LayerCount; ++layer) ElementCounts[layer] = PFEGetElementCount(ExportCopy, layer);
  return true;
}

void TFlash::MakeExportFolder() {
  std::u16string folder(platform::View16(PDGetExportPath(PFEGetProjectData(ExportCopy))));
  if (!folder.empty()) {
    if (folder.back() != u'/') folder += u'/';
    // Every level of the folder; failures show when the output is written.
    std::error_code ignored;
    fs::create_directories(platform::ToUtf8(folder), ignored);
  }
  OutputBase = folder + std::u16string(platform::View16(PFEGetExportFileTitleName(ExportCopy)));
}

bool TFlash::ReadTemplate() {
  TemplateData data{};
  PDGetTemplateData(PFEGetProjectData(ExportCopy), &data);
  TemplateName = platform::ArrayText(data.id);
  if (TemplateName.empty()) {
    TextArea = {0, MovieHeight - 60, MovieWidth, MovieHeight};
    PhotoArea = {0, 0, MovieWidth, MovieHeight};
  } else {
    if (!GetTemplateParam(TemplateName.c_str(), &Template)) {
      ReportFailure(u"FE_NOTEMPLATE", TemplateName, EXPORT_ERR_PROJECT);
      return false;
    }
    HasTemplate = true;
    std::copy(std::begin(Template.Param.PhotoArea), std::end(Template.Param.PhotoArea), PhotoArea.begin());
    std::copy(std::begin(Template.Param.TextArea), std::end(Template.Param.TextArea), TextArea.begin());
    MovieWidth = Template.Param.SceneWidth;
    MovieHeight = Template.Param.SceneHeight;
  }
  PhotoAreaWidth = PhotoArea[2] - PhotoArea[0];
  PhotoAreaHeight = PhotoArea[3] - PhotoArea[1];
  return true;
}

bool TFlash::CheckSizes() {
  const bool fits = MovieWidth >= 1 && MovieHeight >= 1 && PhotoAreaWidth >= 1 && PhotoAreaHeight >= 1 &&
                    TextArea[2] - TextArea[0] >= 1 && TextArea[3] - TextArea[1] >= 1;
  if (!fits) ReportFailure(u"FE_BADMOVIESIZE", {}, EXPORT_ERR_PROJECT);
  return fits;
}

bool TFlash::PlanTimings() {
  const int count = ElementCounts[0];
  if (count == 0) {
    ReportFailure(u"FE_NOIMAGEERR", {}, EXPORT_ERR_NO_IMAGE);
    return false;
  }
  std::vector<ElementTimes> times(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    BaseElement* element = PFEGetElement(ExportCopy, 0, i);
    times[i] = {BEGetBeginTime(element), BEGetEndTime(element)};
  }
  const std::vector<PhotoTiming> timings = PhotoTimings(times);
  const ShowFrames plan = PlanShowFrames(timings, FrameRate);
  if (plan.fault == TimingFault::TooManyPhotos) {
    ReportFailure(u"FE_TOOMANYPHOTOS", {}, EXPORT_ERR_PROJECT);
    return false;
  }
  if (plan.fault != TimingFault::None) {
    ReportFailure(u"FE_PRJDATAERR", {}, EXPORT_ERR_OTHER);
    return false;
  }
  Photos.resize(timings.size());
  PhotoShapes.assign(timings.size(), nullptr);
  PhotoImages.assign(timings.size(), nullptr);
  for (std::size_t i = 0; i < timings.size(); ++i) {
    Photos[i].TransSeconds = timings[i].transSeconds;
    Photos[i].ShowSeconds = timings[i].showSeconds;
    Photos[i].Depth = 10 + 5 * (static_cast<int>(i) + 1);
  }
  StartFrames = plan.startFrames;
  return true;
}

bool TFlash::PreProcess() {
  HasMusic = PDGetBkgndMusicCount(PFEGetProjectData(ExportCopy)) >= 1;
  MusicSeconds = HasMusic ? PFEGetLength(ExportCopy) + kMusicOverrun + (HasTemplate ? kMusicOverrun : 0.0) : -1.0;
  PFESetCallbackHandle(ExportCopy, &TFlash::PreprocessCallback, this);
  if (!control_.EnterPreprocess()) return false;
  const std::int32_t prepared =
      PFEPreProcess(ExportCopy, platform::RoundToInt(PhotoAreaWidth * kPictureMargin),
                    platform::RoundToInt(PhotoAreaHeight * kPictureMargin), MusicSeconds, JobLog, Options.AddWebLink);
  return control_.LeavePreprocess(prepared == 1);
}

void TFlash::PreprocessCallback(void* job, std::int32_t kind, std::int32_t value, std::int32_t /*reserved*/) {
  try {
    static_cast<TFlash*>(job)->OnPreprocess(kind, value);
  } catch (...) {
    // Nothing may cross back into the pre-processing; a lost progress message is harmless.
  }
}

void TFlash::OnPreprocess(std::int32_t kind, std::int32_t value) {
  switch (kind) {
    case PFECB_IMAGE_PROGRESS:
      Gate().Post(WM_PREPROCESS_NOTIFY, PREPROCESS_IMAGE_PROGRESS, HasMusic ? platform::RoundToInt(value / 2.0) : value);
      DraftPhoto(preparedPhotos_++);
      break;
    case PFECB_AUDIO_PROGRESS:
      Gate().Post(WM_PREPROCESS_NOTIFY, PREPROCESS_AUDIO_PROGRESS, 50 + platform::RoundToInt(value / 2.0));
      break;
    case PFECB_FAILED:
      if (value == PFECB_IMAGE_FAILED) {
        LogText(u"FE_PPROIMAGEERR");
        Gate().PostTerminal(WM_PREPROCESS_NOTIFY, PREPROCESS_ERROR, EXPORT_ERR_IMAGE);
      } else if (value == PFECB_AUDIO_FAILED) {
        LogText(u"FE_PPROAUDIOERR");
        Gate().PostTerminal(WM_PREPROCESS_NOTIFY, PREPROCESS_ERROR, EXPORT_ERR_MUSIC);
      }
      break;
    default:
      break;
  }
}

void TFlash::FillPhotoTable() {
  ReleaseLines(fillLines_);
  while (filledPhotos_ < static_cast<int>(Photos.size())) FillPhotoEntry(filledPhotos_++);
}

void TFlash::FillPhotoEntry(int index) {
  BaseElement* element = PFEGetElement(ExportCopy, 0, index);
  TImageLayerInfo& photo = Photos[static_cast<std::size_t>(index)];
  photo.FileName = platform::View16(IEGetFileName(element));
  if (const TransParam* transition = IEGetHeadTrans(element)) photo.TransitionId = platform::ArrayText(transition->strTransID);
  photo.Title = platform::View16(IEGetTitle(element));
  photo.MotionEffect = platform::View16(IEGetEffect(element));
  if (!photo.MotionEffect.empty() && !KnownMotionEffect(photo.MotionEffect)) {
    // An effect Kinemo does not know would add no frames: the photo stands still instead.
    LogText(u"FE_UNKNOWNEFFECT", photo.MotionEffect);
    photo.MotionEffect.clear();
  }
  IEGetDescriptionTextItem(element, &photo.Description);
}

// ---- Step 5.

bool TFlash::BuildImageAndCaptionMovies() {
  int failedFades = 0;
  // std::async's future waits for the thread also when step 3 throws; the caption movie's own
  // exception then goes with it, as step 4 would not have run.
  std::future<std::unique_ptr<swf::TFlashMovie>> captions =
      std::async(std::launch::async, [this, &failedFades, draft = std::exchange(captionDraft_, {})]() mutable {
        return CompleteCaptionMovie(std::move(draft), failedFades);
      });
  const bool pictures = BuildImageMovie();
  captions.wait();
  if (!pictures) return false;
  KeepCaptionMovie(captions.get(), failedFades);
  return true;
}

bool TFlash::BuildFinalMovie() {
  if (parts_.finalMovie) {
    if (parts_.finalMovie->ReadsTemporaryFiles()) WaitForTemporaryMovies();
    return parts_.finalMovie->Build(*this);
  }
  ReportFailure(u"FE_NOFINALMOVIE", {}, EXPORT_ERR_OTHER);
  return false;
}

// ---- Shared.

std::unique_ptr<swf::TFlashMovie> TFlash::NewMovie(int width, int height) const {
  auto movie = std::make_unique<swf::TFlashMovie>(0, 0, swf::ToTwips(width), swf::ToTwips(height),
                                                  static_cast<float>(FrameRate), false);
  movie->SetCompressed(false);
  movie->GetBackgroundColor().SetRGB({255, 255, 255});
  movie->SetUsePixels(true);
  movie->SetVersion(6);
  return movie;
}

void TFlash::KeepTemporaryMovie(std::string_view name, std::unique_ptr<swf::TFlashMovie> movie) {
  // The files are written only for a final step that reads them.
  const bool filesRead = !parts_.finalMovie || parts_.finalMovie->ReadsTemporaryFiles();
  temporaryMovies_.Keep(TemporaryPath(name), std::move(movie), filesRead);
}

std::optional<swf::ByteBuffer> TFlash::TakeTemporaryMovie(std::string_view name) {
  return temporaryMovies_.Take(TemporaryPath(name));
}

void TFlash::OnMovieProgress(int percent) {
  int overall = 0;
  switch (ProgressPhase) {
    case 1:
      overall = platform::RoundToInt(percent * (HasTemplate ? 0.4 : 0.5));
      break;
    case 2:
      overall = 40 + platform::RoundToInt(percent * 0.3);
      break;
    case 3:
      overall = HasTemplate ? 70 + platform::RoundToInt(percent * 0.3) : 50 + platform::RoundToInt(percent * 0.5);
      break;
    default:
      return;
  }
  // Every object written reports; the caller hears only of changes.
  if (overall == lastProgress_) return;
  lastProgress_ = overall;
  Gate().Post(WM_EXPORT_NOTIFY, EXPORT_PROGRESS, overall);
}

void TFlash::LogText(const char16_t* textId, std::u16string_view detail) {
  if (heldLines_) {
    heldLines_->push_back({textId, std::u16string(detail), std::nullopt});
    return;
  }
  std::u16string line = LanguageText(textId);
  line += detail;
  LogFileLog(JobLog, line.c_str());
  QVLog(line.c_str());
}

void TFlash::ReportFailure(const char16_t* textId, std::u16string_view detail, int errorCode) {
  if (heldLines_) {
    heldLines_->push_back({textId, std::u16string(detail), errorCode});
    return;
  }
  LogText(textId, detail);
  Gate().PostTerminal(WM_EXPORT_NOTIFY, EXPORT_ERROR, errorCode);
}

void TFlash::ReleaseLines(std::vector<HeldLine>& lines) {
  std::vector<HeldLine> released = std::exchange(lines, {});
  for (const HeldLine& line : released) {
    if (line.errorCode) {
      ReportFailure(line.textId, line.detail, *line.errorCode);
    } else {
      LogText(line.textId, line.detail);
    }
  }
}

void TFlash::Cleanup() noexcept {
  if (cleanedUp_) return;
  cleanedUp_ = true;
  temporaryMovies_.WaitQuietly();
  pictureMovie_.reset();
  if (!JobFolder.empty()) {
    std::error_code ignored;
    fs::remove_all(JobFolder, ignored);
  }
  PhotoShapes.clear();
  PhotoImages.clear();
  // No stop reaches the copy once it is detached.
  try {
    PFEDestroy(control_.DetachCopy());
  } catch (const std::system_error&) {
    // The lock could not be taken: the copy is left rather than destroyed under a stop.
  }
  ExportCopy = nullptr;
  LogFileDestroy(JobLog);
  JobLog = nullptr;
}

}  // namespace bildex
