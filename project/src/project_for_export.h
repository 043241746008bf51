#pragma once
// ProjectForExport: the export copy behind the PFE handle (see projara/project_for_export.h).
// It holds a project without observer, prepares it for the movie builder (the picture stage in
// picture_stage.cpp, the music stage in music_stage.cpp) and deletes the files it made when it
// is destroyed.
//
// Used on the export job's thread, except StopProcess, which another thread calls; the busy
// flag and the stop request are the only state the two threads share.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "filter_library.h"
#include "project_data.h"
#include "projara/project_for_export.h"
#include "stop_request.h"
#include "temporary_files.h"

class ProjectForExport {
 public:
  // An empty copy; loads the photo filters.
  ProjectForExport();
  // Deletes the temporary files and stops the encoder from reporting to this object. Must not
  // run while PreProcess does.
  virtual ~ProjectForExport();
  ProjectForExport(const ProjectForExport&) = delete;
  ProjectForExport& operator=(const ProjectForExport&) = delete;

  ProjectData& Data() noexcept { return copy_; }

  // Writes the source to the snapshot "~~~ExportSrc.tvp" (a failure there is only logged) and
  // makes the copy a copy of it. The temporary-file list is kept.
  void LoadFromObject(const ProjectData& source);
  // Reads a project file as PFLoad does and loads it as LoadFromObject; false when it cannot be
  // read (the copy is then unchanged).
  bool LoadFromFile(std::u16string_view path);

  void SetCallback(PFECallback callback, void* userData) noexcept;

  // Prepares the copy (see PFEPreProcess); true when both stages succeeded without a stop.
  bool PreProcess(int width, int height, double musicSeconds, LogFile* log, int imageFlag);
  // From another thread: asks a running PreProcess to stop and waits until it has returned.
  void StopProcess();
  // Deletes the pictures the pre-processing wrote.
  void DeletePictureFiles() noexcept { files_.DeletePictures(); }

  bool Busy() const noexcept { return busy_.load(); }
  bool StopRequested() const noexcept { return stop_.IsSet(); }

  // The encoder's progress while this object's music stage runs: 0 asks it to stop.
  std::int32_t OnEncoderProgress(std::int32_t percent);

 private:
  // What one pre-processing works with.
  struct Run {
    int width;
    int height;
    double musicSeconds;
    LogFile* log;
    int imageFlag;
    std::filesystem::path folder;  // the private temporary folder; empty when it is unusable
  };

  bool PictureStage(const Run& run);
  // The check pass: every photo whose file is missing is logged. True when none is.
  bool AllPhotosExist(const Run& run);
  // Writes a narration held as bytes to a temporary MP3 and points the narration at it; keeps
  // the bytes when the file cannot be written.
  void WriteNarration(ImageElement& photo, const Run& run);
  bool MusicStage(const Run& run);
  // A new file for the mix (on the temporary-file list, except the fixed name of the
  // "testaudio" debugging form); empty when none can be made.
  std::filesystem::path MixedMusicOutput(const Run& run);
  // Stops the encoder from reporting to this object, when it does.
  void ReleaseEncoderProgress() noexcept;

  // PFECallback when both it and its data are set, after its trace line.
  void Report(std::int32_t kind, std::int32_t value);
  static void LogLine(const Run& run, const std::u16string& line);
  void WriteSnapshot(const ProjectData& project, const char* name) const;

  ProjectData copy_{nullptr};
  projara::FilterLibrary filters_;
  projara::TemporaryFiles files_;
  PFECallback callback_ = nullptr;
  void* userData_ = nullptr;
  std::atomic<bool> busy_{false};
  projara::StopRequest stop_;
};

namespace projara {

// A text of the language library for the job log ("" when it has none).
std::u16string LanguageText(const char16_t* key);
// text with its first "%s" replaced by argument; nothing else in text is interpreted, since a
// translated text is never used as a format.
std::u16string SubstituteArgument(std::u16string_view text, std::u16string_view argument);

}  // namespace projara
