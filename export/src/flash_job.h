#pragma once
// TFlash: the state of one export job and the steps that turn its project into movies. The job's
// thread (TBildexThread) runs the steps in order; each reports its own failure (a line in the job
// log and the global log, then EXPORT_ERROR through the message gate) and returns false.
//
//   1 Init               the job log, the job's folder, the project copy
//   2 LoadProject        settings, layers, template, music, timing checks, pre-processing, the
//                        per-photo table
//   3 BuildImageMovie    "TVR_TmpImgF.swf": photos, transitions, motion, captions, narration
//   4 BuildCaptionMovie  "TVR_TmpTextF.swf": each photo's description
//   5 BuildFinalMovie    the final movie, by the TFinalMovieStep the job was given
// The job's thread runs steps 3 and 4 together (BuildImageAndCaptionMovies): the caption movie is
// made on a second thread while the picture movie is built. Step 3 begins during the
// pre-processing: each photo joins the picture movie as soon as it is prepared, its log lines and
// failure held back until step 3 proper, so the job's messages come as if the steps ran one by one.
//
// The fixed file names live in a folder of the job's own inside the private temporary folder;
// Cleanup removes it with everything in it. The movies of steps 3 and 4 are kept in memory
// (TakeTemporaryMovie); their files are written in the background, for a final step that reads
// them.

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/export_messages.h"
#include "common/project_records.h"
#include "common/text_effect_records.h"
#include "common/transition_records.h"
#include "glyphra/glyphra.h"
#include "job_control.h"
#include "job_timing.h"
#include "kinemo/kinemo.h"
#include "swf/platform_font.h"
#include "swf/swf_records.h"
#include "temporary_movies.h"
#include "tessivo/tessivo.h"

class LogFile;
class ProjectData;
class ProjectForExport;

namespace swf {
class TFlashImage;
class TFlashMovie;
class TFlashShape;
}  // namespace swf

namespace bildex {

class TFlash;

// Pictures come back from the pre-processing this much larger than the picture area, so that
// motion effects can move them; a photo standing still is shown at its inverse.
inline constexpr double kPictureMargin = 1.2;

// Step 5 of the job, the final movie. The job is given one when it starts; until the final
// movie is built here, the one ExportPrjDataToFlash uses reports that it is missing.
class TFinalMovieStep {
 public:
  TFinalMovieStep() = default;
  TFinalMovieStep(const TFinalMovieStep&) = delete;
  TFinalMovieStep& operator=(const TFinalMovieStep&) = delete;
  virtual ~TFinalMovieStep() = default;

  // Builds and writes the final movie from the job's picture and caption movies. True on
  // success; on failure it reports through job.ReportFailure and answers false.
  virtual bool Build(TFlash& job) = 0;
  // Whether Build reads the temporary movies from their files: the job then waits until they are
  // written. A step that takes them with TakeTemporaryMovie answers false.
  virtual bool ReadsTemporaryFiles() const { return true; }
};

// The effect libraries' calls the job makes; tests replace them to make an effect fail.
struct TEffectCalls {
  std::int32_t (*switchEffect)(const char16_t*, tagSwitchEffect) = &DoSwitchEffect;
  std::int32_t (*motionEffect)(const char16_t*, TMotionEffectParams, TMotionEffectResult*) = &DoKinemo;
  std::int32_t (*captionEffect)(const char16_t*, tagFTxtEffect, swf::TFlashSprite**) = &DoFTxtEffect;
  std::int32_t (*descriptionEffect)(const char16_t*, tagTxtEffect) = &DoGlyphra;
};

// What a job is made of besides its project: step 5 and the effect calls.
struct TJobParts {
  std::unique_ptr<TFinalMovieStep> finalMovie;  // null: the step that reports the final movie missing
  TEffectCalls effects;
};

// One photo of layer 0; times in seconds.
struct TImageLayerInfo {
  std::u16string FileName;      // the picture after pre-processing
  std::u16string TransitionId;  // the head transition's id, empty for none
  std::u16string Title;         // read, not used
  double ShowSeconds = 0;       // time the photo stands alone
  double TransSeconds = 0;      // length of the transition into it
  int Depth = 0;                // base depth D = 10 + 5 x (index + 1)
  int ImageWidth = 0;           // the pre-processed picture in pixels (step 3)
  int ImageHeight = 0;
  std::u16string MotionEffect;  // a motion effect name Kinemo knows, empty for none
  TMotionEffectResult MotionResult{};  // where the photo stands after its motion (step 3)
  TextItem Description{};
};

class TFlash {
 public:
  // control and parts outlive the job.
  TFlash(JobControl& control, TJobParts& parts);
  ~TFlash();  // Cleanup
  TFlash(const TFlash&) = delete;
  TFlash& operator=(const TFlash&) = delete;

  // --- The steps, in order; each reports its failure and answers false.
  bool Init(ProjectData* project, TExportOptions options);
  bool LoadProject();
  bool BuildImageMovie();
  bool BuildCaptionMovie();
  // Steps 3 and 4 at once, the caption movie on another thread; failures, log lines and
  // exceptions as if step 4 ran after step 3.
  bool BuildImageAndCaptionMovies();
  bool BuildFinalMovie();
  // Removes the job's folder, destroys the project copy (once no stop can reach it) and closes
  // the job log. Runs once; later calls do nothing.
  void Cleanup() noexcept;

  // --- The parts of step 2, in the order LoadProject runs them (tests run them one by one);
  // each reports its failure and answers false.
  bool ReadSettings();
  bool ReadLayers();
  void MakeExportFolder();
  bool ReadTemplate();
  bool CheckSizes();
  bool PlanTimings();  // layer 0 holds photos; their times and start frames fit a movie
  bool PreProcess();   // the music's length, then the pictures and music prepared (a stop ends it)
  void FillPhotoTable();  // pictures, transitions, motion effects and descriptions (those not filled yet)

  // --- Shared with the steps.

  // Round(FrameRate x seconds), halves to even; 0 becomes 1.
  int FrameCount(double seconds) const { return bildex::FrameCount(FrameRate, seconds); }
  // The progress handler of every movie whose writing reports progress: posts the overall
  // percent for ProgressPhase when it changed.
  void OnMovieProgress(int percent);
  // The language text of textId followed directly by detail, to the job log and the global log.
  void LogText(const char16_t* textId, std::u16string_view detail = {});
  // LogText, then EXPORT_ERROR with errorCode (an EXPORT_ERR_ detail).
  void ReportFailure(const char16_t* textId, std::u16string_view detail, int errorCode);
  // A new movie of width x height pixels at the job's frame rate: version 6, not compressed,
  // white, pixel units.
  std::unique_ptr<swf::TFlashMovie> NewMovie(int width, int height) const;
  // A file of the job's own folder, such as "TVR_TmpImgF.swf".
  std::filesystem::path TemporaryPath(std::string_view name) const { return JobFolder / name; }
  // Keeps a built movie of the job's folder in memory and, when the final step reads the files,
  // writes its file in the background.
  void KeepTemporaryMovie(std::string_view name, std::unique_ptr<swf::TFlashMovie> movie);
  // The whole file of a movie kept by KeepTemporaryMovie, once; nullopt when it was not kept.
  std::optional<swf::ByteBuffer> TakeTemporaryMovie(std::string_view name);
  // Waits until the kept movies' files are written; rethrows a failed write.
  void WaitForTemporaryMovies() { temporaryMovies_.Wait(); }
  // A body reserved ahead for the final movie, to be moved into it before its body is built;
  // empty when none was reserved.
  swf::ByteBuffer TakeFinalBody() { return std::move(finalBody_); }
  MessageGate& Gate() noexcept { return control_.Gate(); }
  const TEffectCalls& Effects() const noexcept { return parts_.effects; }

  // --- The job's state.
  ProjectForExport* ExportCopy = nullptr;  // owned; destroyed by Cleanup
  LogFile* JobLog = nullptr;               // owned; null when it could not be opened
  std::filesystem::path JobFolder;         // owned; removed by Cleanup
  TExportOptions Options{};
  bool HasMusic = false;
  int ProgressPhase = 0;  // 1 picture movie, 2 template main movie, 3 final movie
  double MusicSeconds = -1.0;
  std::vector<TImageLayerInfo> Photos;
  std::vector<swf::TFlashShape*> PhotoShapes;  // views into the picture movie while step 3 runs
  std::vector<swf::TFlashImage*> PhotoImages;
  int MovieWidth = 0;
  int MovieHeight = 0;
  int FrameRate = 0;
  std::u16string OutputBase;  // export folder + file title, no extension
  std::u16string TemplateName;
  bool HasTemplate = false;
  std::array<int, 4> PhotoArea{};  // left, top, right, bottom in pixels
  std::array<int, 4> TextArea{};
  int PhotoAreaWidth = 0;
  int PhotoAreaHeight = 0;
  int LayerCount = 0;
  std::vector<int> ElementCounts;
  int ExportType = 0;
  TTemplate Template{};
  int ControlBar = 0;
  StartFrameTable StartFrames{};

 private:
  static void PreprocessCallback(void* job, std::int32_t kind, std::int32_t value, std::int32_t reserved);
  void OnPreprocess(std::int32_t kind, std::int32_t value);
  void FillPhotoEntry(int index);

  // A log line, or with an error code a failure, held back while work runs ahead of its step.
  struct HeldLine {
    const char16_t* textId;
    std::u16string detail;
    std::optional<int> errorCode;
  };
  // While alive, LogText and ReportFailure of the job add to lines instead.
  class HoldLines {
   public:
    HoldLines(TFlash& job, std::vector<HeldLine>& lines) : job_(job), previous_(std::exchange(job.heldLines_, &lines)) {}
    ~HoldLines() { job_.heldLines_ = previous_; }
    HoldLines(const HoldLines&) = delete;
    HoldLines& operator=(const HoldLines&) = delete;

   private:
    TFlash& job_;
    std::vector<HeldLine>* previous_;
  };
  // Logs (and reports) held lines in their order, then forgets them.
  void ReleaseLines(std::vector<HeldLine>& lines);

  // Step 3 ahead of time: the photo of layer 0 whose pre-processing just ended, filled into the
  // table and added to the picture movie.
  void DraftPhoto(int index);
  // The held lines, failure and exception of the draft, as step 3 would have given them; false
  // when the draft failed.
  bool ReleaseDraft();
  void StartPictureMovie();
  bool AddPhotoToMovie(int index);
  // Large bodies for the picture movie and the final movie, reserved and touched on a thread of
  // their own while the photos are prepared, so that those bodies are later written without page
  // faults. Sized from the picture movie so far, for the whole show.
  void ReserveBodiesAhead();
  // Gives the picture movie its reserved body, and keeps the final movie's.
  void UseReservedBodies(swf::TFlashMovie& pictures);

  // Step 3, per photo.
  bool AddPhotoImage(swf::TFlashMovie& movie, int index);
  bool AddTransition(swf::TFlashMovie& movie, int index, int outgoing);
  bool AddPhotoShow(swf::TFlashMovie& movie, int index);
  bool AddFunnyTexts(swf::TFlashMovie& movie, int index);
  bool AddDubbing(swf::TFlashMovie& movie, int index);
  void ShowPhoto(swf::TFlashMovie& movie, int index, float scale);
  // The narration of a photo as a file: the narration's own, or its bytes written into the job's
  // folder; file stays empty when it has none. Reports a failure and answers false when the
  // narration is unusable.
  bool NarrationFile(const AudioItem& narration, int index, std::filesystem::path& file);
  bool WriteNarrationMovie(const std::filesystem::path& sound, double seconds, const std::filesystem::path& movieFile);

  // Step 4, per photo.
  // What every description of the caption movie is set in.
  struct CaptionStyle {
    swf::TFont font;
    swf::TSWFRGBARec color;
    int lineHeight = 0;  // pixels
    int areaWidth = 0;
    int areaHeight = 0;
  };
  // The caption movie as it is built, photo by photo, and where that stands.
  struct CaptionDraft {
    CaptionStyle style;
    std::unique_ptr<swf::TFlashMovie> movie;
    int nextPhoto = 0;
    int failedFades = 0;  // descriptions whose effect failed
  };
  CaptionStyle MakeCaptionStyle() const;
  CaptionDraft StartCaptionMovie() const;
  // Adds the descriptions of the photos up to (not with) end; failedFades counts those whose
  // effect failed. Reads the photo table and the timing only, so it may run beside step 3.
  void AddDescriptions(CaptionDraft& draft, int end) const;
  // The caption movie of the draft (or, without one, made anew) with every description, built.
  std::unique_ptr<swf::TFlashMovie> CompleteCaptionMovie(CaptionDraft draft, int& failedFades) const;
  // False when the description's effect failed (its lines are then taken away again).
  bool AddDescription(swf::TFlashMovie& movie, int index, const CaptionStyle& style) const;
  void KeepCaptionMovie(std::unique_ptr<swf::TFlashMovie> movie, int failedFades);
  // Step 4 ahead of time: the description of a photo whose entry was just filled. A draft that
  // throws is dropped; step 4 then starts again and meets the fault itself.
  void DraftCaption(int index);

  JobControl& control_;
  TJobParts& parts_;
  int lastProgress_ = -1;  // the last EXPORT_PROGRESS value posted
  bool cleanedUp_ = false;
  std::vector<HeldLine>* heldLines_ = nullptr;  // where LogText goes while lines are held
  // The picture movie while step 3 (or its draft) builds it, and where that stands.
  std::unique_ptr<swf::TFlashMovie> pictureMovie_;
  int nextPicture_ = 0;     // the next photo to add
  int outgoingPhoto_ = -1;  // the photo put into the movie last
  // The draft of step 2.
  int preparedPhotos_ = 0;  // picture progress reports seen: layer 0's elements come first, in order
  int filledPhotos_ = 0;    // entries of the photo table filled
  bool draftEnded_ = false;   // the draft adds no more photos
  bool draftFailed_ = false;  // a photo failed (its failure is among draftLines_)
  std::exception_ptr draftException_;
  std::vector<HeldLine> fillLines_;   // FillPhotoTable's lines
  std::vector<HeldLine> draftLines_;  // step 3's lines
  CaptionDraft captionDraft_;
  struct ReservedBodies {
    swf::ByteBuffer pictureMovie;
    swf::ByteBuffer finalMovie;
  };
  std::future<ReservedBodies> reservedBodies_;
  swf::ByteBuffer finalBody_;
  TemporaryMovies temporaryMovies_;
};

}  // namespace bildex
