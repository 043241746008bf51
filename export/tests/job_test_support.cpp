/*
 * Runs an export job on the test's own thread and turns what it posts into a record that tests can
 * compare. A show is filled with generated pictures and sounds, its project goes to RunJob, and a
 * recorder window collects the job's messages while the waiting loop pumps them. The record is
 * complete once the job is destroyed and the queue has been drained again. The log and text
 * helpers then let a test compare the lines the job wrote with the language texts.
 */
#include "job_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "image_test_support.h"
#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "sound_files.h"
#include "test_support.h"

namespace bildex_test {

void EnglishTextsTest::SetUpTestSuite() {
  ASSERT_EQ(MLInit(u"Language"), 1);
  ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
}

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool IsTerminal(const Message& message) {
  // A preprocessing message ends a job only as an error, whereas an export message ends it with
  // any code but progress.
  if (message.message == WM_PREPROCESS_NOTIFY) return message.code == PREPROCESS_ERROR;
  return message.message == WM_EXPORT_NOTIFY && message.code != EXPORT_PROGRESS;
}

std::string Describe(const std::vector<Message>& messages) {
  std::ostringstream text;
  for (const Message& m : messages) text << (m.message == WM_EXPORT_NOTIFY ? "E" : "P") << m.code << ":" << m.value << " ";
  return text.str();
}

int JobRecord::TerminalCount() const {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), IsTerminal));
}

Message JobRecord::Terminal() const {
  // The count is tested first, so back() is never reached on an empty list.
  if (TerminalCount() != 1 || !IsTerminal(messages.back())) return {};
  return messages.back();
}

std::vector<LPARAM> JobRecord::Values(UINT message, WPARAM code) const {
  std::vector<LPARAM> values;
  for (const Message& m : messages) {
    if (m.message == message && m.code == code) values.push_back(m.value);
  }
  return values;
}

MessageRecorder::MessageRecorder()
    : window_(platform::CreateMessageWindow([this](HWND, UINT message, WPARAM code, LPARAM value) -> LRESULT {
        if (message != WM_EXPORT_NOTIFY && message != WM_PREPROCESS_NOTIFY) return 0;
        messages.push_back({message, code, value});
        // The message is stored before react runs, so TerminalArrived() is already true inside the
        // reaction to a terminal message.
        if (react) react(messages.back());
        return 0;
      })) {}

MessageRecorder::~MessageRecorder() { platform::DestroyWindow(window_); }

bool MessageRecorder::TerminalArrived() const { return std::any_of(messages.begin(), messages.end(), IsTerminal); }

// Waits in slices of at most 50 ms so the deadline is checked between them. Running out of time
// reports nothing here; the caller notices it by the absent terminal message.
void MessageRecorder::WaitForTerminal(std::chrono::seconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!TerminalArrived() && Clock::now() < end) {
    platform::WaitMessage(std::chrono::milliseconds(50));
    platform::ProcessPendingMessages();
  }
}

JobRecord RunJob(ProjectData* project, bildex::TJobParts parts, TExportOptions options,
                 const std::function<void(TBildexThread* job, const Message& message)>& react) {
  // Declared before the job so that it is destroyed after it: the window must exist for as long as
  // the job can post to it.
  MessageRecorder recorder;
  std::unique_ptr<TBildexThread> job = bildex::StartExport(project, recorder.Window(), options, std::move(parts));
  // The lambda reads job at each delivery, so react gets a null job for messages delivered once
  // job.reset() has begun.
  if (react) recorder.react = [&](const Message& message) { react(job.get(), message); };
  recorder.WaitForTerminal();
  JobRecord record;
  const auto destroyStart = Clock::now();
  job.reset();
  record.destroyTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - destroyStart);
  // Picks up anything posted behind the terminal message; such a straggler makes Terminal() return
  // an empty message.
  platform::ProcessPendingMessages();
  record.messages = std::move(recorder.messages);
  return record;
}

bool KeepMovies::Build(bildex::TFlash& job) {
  fs::create_directories(folder_);
  // Looks at the top level only; a subfolder would make copy_file throw.
  for (const auto& entry : fs::directory_iterator(job.JobFolder)) {
    fs::copy_file(entry.path(), folder_ / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  return true;
}

bildex::TJobParts KeepingParts(const fs::path& folder) {
  bildex::TJobParts parts;
  parts.finalMovie = std::make_unique<KeepMovies>(folder);
  return parts;
}

fs::path OutputFolder(const std::string& name) {
  static const testing_support::TempDir fallback;  // the test program's own, removed at its end
  const fs::path folder = testing_support::OutputDir(fallback) / name;
  // An existing folder is kept with its contents, so files of an earlier run can still be there.
  fs::create_directories(folder);
  return folder;
}

std::vector<std::u16string> JobLogLines() {
  std::vector<std::u16string> lines;
  const std::u16string path = platform::ToUtf16((platform::UserDataDir() / "Log" / "ExportError.log").string());
  char16_t* buffer = ReadLogFileBuffer(path.c_str());
  if (!buffer) return lines;
  const std::u16string_view text(buffer);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = text.substr(start, end - start);
    // The search starts at 1 to pass the opening '#'. In "#d t#  text" it finds 4, and the text
    // begins at 4 + 3 = 7. A line without a stamp is kept whole.
    const std::size_t stamp = line.find(u"#  ", 1);  // "#date time#  text"
    lines.emplace_back(stamp == std::u16string_view::npos ? line : line.substr(stamp + 3));
    // Steps over the CR LF. After an unterminated last line this lies past the size, which ends
    // the loop too.
    start = end + 2;
  }
  // The lines are copies, so they outlive the buffer that the view points into.
  ReleaseLogFileBuffer(buffer);
  return lines;
}

std::u16string Text(const char16_t* id) {
  const char16_t* text = MLGetText(id);
  // A string must not be built from a null pointer, so an id without text gives an empty one.
  return text ? text : u"";
}

namespace {

fs::path MediaFolder() {
  const fs::path folder = platform::UserDataDir() / "media";
  fs::create_directories(folder);
  return folder;
}

}  // namespace

fs::path SolidPhoto(const std::string& color, int width, int height) {
  // The name holds colour and size, as in "#ff0000-160x120.jpg", so equal requests share one file.
  const fs::path path = MediaFolder() / (color + "-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg");
  if (!fs::exists(path)) {
    EXPECT_TRUE(image_testing::Convert("-size " + std::to_string(width) + "x" + std::to_string(height) + " xc:" + color +
                                       " -quality 95 " + path.string()));
  }
  return path;
}

fs::path NarrationMp3(double seconds) {
  // The length is cut to whole milliseconds, 7.5 s giving "narration-7500"; lengths that differ by
  // less can share a file.
  const std::string name = "narration-" + std::to_string(static_cast<int>(seconds * 1000));
  const fs::path mp3 = MediaFolder() / (name + ".mp3");
  if (!fs::exists(mp3)) {
    const fs::path wav = MediaFolder() / (name + ".wav");
    sound_files::MakeToneWav(wav, 22050, 1, seconds);
    sound_files::MakeMp3(wav, mp3, 22050);
  }
  return mp3;
}

TestShow::TestShow() : file_(PFCreate()) {}

TestShow::~TestShow() { PFDestroy(file_); }

BaseElement* TestShow::AddPhoto(const fs::path& picture, double begin, double end, int layer) {
  BaseElement* photo = PDInsertElement(Project(), layer, 0, nullptr);
  IESetFileName(photo, platform::ToUtf16(picture.string()).c_str());
  BESetBeginTime(photo, begin);
  BESetEndTime(photo, end);
  return photo;
}

void TestShow::SetTransition(BaseElement* photo, const char16_t* id, double seconds) {
  // Both times are read before the transition is set and written back afterwards, undoing any
  // shift that setting it causes.
  const double begin = BEGetBeginTime(photo);
  const double end = BEGetEndTime(photo);
  TransParam transition{};
  platform::CopyCut(id, transition.strTransID);
  transition.duration = seconds;
  PDSetElementTransParam(Project(), photo, &transition);
  BESetBeginTime(photo, begin);
  BESetEndTime(photo, end);
}

void TestShow::SetSettings(int width, int height, int frameRate, int exportType) {
  // Works on a copy of the current settings, so fields not named here, such as control_flag, keep
  // their values.
  ExportSettings settings = Settings();
  settings.width = width;
  settings.height = height;
  settings.frame_rate = frameRate;
  settings.export_type = exportType;
  PDSetExportSettings(Project(), &settings);
}

}  // namespace bildex_test
