#pragma once
// Helpers of the export job's tests: shows made through the project library with pictures and
// sounds made at run time, a window that records what a job posts, jobs run to their end, the
// final-movie step that keeps the movies, and the job log's lines.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bildex_thread.h"
#include "common/export_messages.h"
#include "platform/window.h"
#include "projara/projara.h"

namespace bildex_test {

// Tests whose jobs write texts of the language file: English is loaded once for the suite.
class EnglishTextsTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
};

struct Message {
  UINT message = 0;
  WPARAM code = 0;
  LPARAM value = 0;
  bool operator==(const Message&) const = default;
};
bool IsTerminal(const Message& message);
std::string Describe(const std::vector<Message>& messages);

inline const Message kFinished{WM_EXPORT_NOTIFY, EXPORT_FINISHED, 0};
inline const Message kStopped{WM_EXPORT_NOTIFY, EXPORT_STOPPED, 0};
inline Message ExportError(int detail) { return {WM_EXPORT_NOTIFY, EXPORT_ERROR, detail}; }
inline Message PreprocessError(int detail) { return {WM_PREPROCESS_NOTIFY, PREPROCESS_ERROR, detail}; }

// A window on the calling thread that records the export messages it receives; react runs inside
// each delivery.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  HWND Window() const { return window_; }
  bool TerminalArrived() const;
  // Delivers messages until a terminal one has arrived or the deadline has passed.
  void WaitForTerminal(std::chrono::seconds deadline = std::chrono::seconds(60));

  std::vector<Message> messages;
  std::function<void(const Message&)> react;

 private:
  HWND window_;
};

// What a job posted, in order, and how long its end took.
struct JobRecord {
  std::vector<Message> messages;
  std::chrono::milliseconds destroyTime{0};  // DestroyExportThread after the terminal message
  int TerminalCount() const;
  // The terminal message when there is exactly one and nothing came after it; else an empty one.
  Message Terminal() const;
  std::vector<LPARAM> Values(UINT message, WPARAM code) const;
};

// Runs a job to its end on the calling thread: starts it, delivers its messages (react runs
// inside each delivery, with the job) until the terminal one arrives or 60 s pass, destroys the
// job and delivers what is left.
JobRecord RunJob(ProjectData* project, bildex::TJobParts parts, TExportOptions options = {},
                 const std::function<void(TBildexThread* job, const Message& message)>& react = {});

// A final-movie step that copies every file of the job's folder into a folder and succeeds.
class KeepMovies final : public bildex::TFinalMovieStep {
 public:
  explicit KeepMovies(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool Build(bildex::TFlash& job) override;

 private:
  std::filesystem::path folder_;
};
// The same as parts of a job.
bildex::TJobParts KeepingParts(const std::filesystem::path& folder);

// Where a test keeps the movies it writes: name in $TAVRINO_TEST_OUTPUT when that is set (they
// stay there for a look), else in a folder of the test program's own.
std::filesystem::path OutputFolder(const std::string& name);

// The job log's lines without their time stamps.
std::vector<std::u16string> JobLogLines();
// The language text of an id.
std::u16string Text(const char16_t* id);

// Pictures and sounds, made once per test program by ImageMagick and sox.
std::filesystem::path SolidPhoto(const std::string& color, int width = 64, int height = 48);
std::filesystem::path NarrationMp3(double seconds);

// A show on the storyline, built through the project library.
class TestShow {
 public:
  TestShow();
  ~TestShow();
  TestShow(const TestShow&) = delete;
  TestShow& operator=(const TestShow&) = delete;

  ProjectData* Project() const { return PFGetProjectData(file_); }
  // A photo on layer 0 (or another layer) from begin to end seconds.
  BaseElement* AddPhoto(const std::filesystem::path& picture, double begin, double end, int layer = 0);
  // Gives a photo of the show a head transition of that id and length; the photo keeps its times.
  void SetTransition(BaseElement* photo, const char16_t* id, double seconds);
  void SetSettings(int width, int height, int frameRate, int exportType = kExportSwf);
  ExportSettings Settings() const { return *PDGetExportSettings(Project()); }

 private:
  ProjectFile* file_;
};

}  // namespace bildex_test
