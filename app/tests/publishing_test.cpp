// The Publish page's commands and the publishing dialog with the real export engine, project
// library, screen-saver library and picture library; dialogs, boxes and the file manager faked.

#include "publishing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "child_process.h"
#include "commands.h"
#include "job_test_support.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tvr;
using testing_support::ReadString;
using testing_support::RunCommand;
using testing_support::TempDir;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// A recorded message box: "FUI text|caption".
struct Box {
  std::u16string text;
  std::u16string caption;
};

// The dialogs of the Publish page: the target and saver dialogs are answered by functions, the
// publishing dialog runs for real on a headless window.
class FakeDialogs final : public PublishDialogs, public MessageBoxes, public PublishingView {
 public:
  // Left unset, this or saver makes its dialog count as cancelled, as RunTarget and RunSaver then
  // return false.
  std::function<bool(PubSettingPresenter&)> target;
  std::function<bool(PubSaverPresenter&)> saver;
  // Runs after the presenter handled each message of its window.
  std::function<void(PublishingPresenter&, UINT, WPARAM)> after;
  std::deque<BoxAnswer> answers;  // Ok when empty
  std::vector<Box> boxes;
  std::vector<std::u16string> errors;
  std::vector<fs::path> shown;
  // The space in the password shows that it is handed over whole. Resetting the optional stands
  // for a user without an account.
  std::optional<AlbumAccount> account = AlbumAccount{"ftp.example.org", "anna", "s3cret pass"};
  fs::path program_dir;
  // False records the job and reports failure without exporting anything, which is enough for
  // tests that look only at the job or the stored settings.
  bool run_jobs = true;
  std::vector<PublishJob> jobs;

  // Every box is recorded before it is answered. Answers are used up from the front, so No, Yes
  // refuses the first box and accepts the second; later ones get Ok.
  BoxAnswer Show(std::u16string_view text, std::u16string_view caption, BoxIcon, BoxButtons) override {
    boxes.push_back({std::u16string(text), std::u16string(caption)});
    if (answers.empty()) return BoxAnswer::Ok;
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Refresh() override {}
  void ShowErrorLog(const std::u16string& text) override { errors.push_back(text); }
  // Only keeps the result; RunPublishing hands it to the caller once its message loop has
  // finished.
  void End(bool ok) override { ended_ok_ = ok; }

  bool RunTarget(PubSettingPresenter& dialog) override { return target && target(dialog); }
  bool RunSaver(PubSaverPresenter& dialog) override { return saver && saver(dialog); }
  // Plays the modal dialog: a message window feeds the presenter, and a loop pumps messages until
  // the presenter has ended. The result is whatever the presenter last passed to End.
  bool RunPublishing(const PublishJob& job) override {
    jobs.push_back(job);
    if (!run_jobs) return false;
    // The fake serves several jobs in one test, so the success of an earlier job must not count
    // for this one.
    ended_ok_ = false;
    // The window has to exist before the presenter is shown, yet its handler needs the presenter.
    // The handler therefore captures this pointer by reference, and it must be set before any
    // message is dispatched.
    PublishingPresenter* presenter = nullptr;
    HWND window = platform::CreateMessageWindow([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      presenter->OnMessage(message, wParam, lParam);
      if (after) after(*presenter, message, wParam);
      return 0;
    });
    // The fake passes itself twice, as the message boxes and as the view. The random source is
    // fixed, so a run can be repeated: for a bound of 1000000000 it gives 12345, for a bound of
    // 100 it gives 45.
    PublishingServices services{*this, *this, [this](const fs::path& file) { shown.push_back(file); },
                                [this] { return account; }, program_dir, [](std::uint32_t n) { return 12345u % n; }};
    {
      PublishingPresenter dialog(job, services);
      presenter = &dialog;
      dialog.OnShown(window);
      // A job that never finishes fails the checks after two minutes instead of hanging the whole
      // test run.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!dialog.Ended() && std::chrono::steady_clock::now() < deadline) {
        // The short wait lets the loop look at the deadline again even when no message arrives.
        platform::WaitMessage(std::chrono::milliseconds(100));
        platform::ProcessPendingMessages();
      }
      // Both are checked while the presenter still exists: the dialog has to be over and its job
      // no longer running.
      EXPECT_TRUE(dialog.Ended());
      EXPECT_FALSE(dialog.Running());
    }
    // The presenter was given this window, so it goes out of scope first and the window is
    // destroyed after it.
    platform::DestroyWindow(window);
    return ended_ok_;
  }

  std::vector<std::u16string> BoxTexts() const {
    std::vector<std::u16string> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    return texts;
  }

 private:
  bool ended_ok_ = false;
};

std::u16string Text(const char16_t* id) { return UiText(id); }

class PublishingTest : public testing::Test {
 protected:
  // The tests compare box texts with English sentences, so the language has to be loaded before
  // the first of them runs.
  static void SetUpTestSuite() {
    ASSERT_EQ(MLInit(u"Language"), 1);
    ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
  }

  // Gives each test its own folders and a project of three one-second photos. The project file
  // already exists here, because member initialisers run before this body.
  PublishingTest() {
    environment_.Set("TMPDIR", tmp_ / "tmp");
    fs::create_directories(tmp_ / "tmp");
    environment_.Unset("XDG_RUNTIME_DIR");
    // A home and per-user folder of the test's own: installed savers start from none.
    environment_.Set("HOME", tmp_ / "home");
    fs::create_directories(tmp_ / "home");
    environment_.Set("TAVRINO_HOME", tmp_ / "data");
    // A main window that counts the project's notifications.
    main_window_ = platform::CreateMessageWindow([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == WM_PROJECT_NOTIFY) ++notifications_;
      return 0;
    });
    PFRegistNotifyHwnd(file_, main_window_);
    double seconds = 0;
    // The photos follow each other without a gap: red from 0 to 1, green from 1 to 2 and blue from
    // 2 to 3 seconds.
    for (const char* colour : {"#ff0000", "#00ff00", "#0000ff"}) {
      BaseElement* photo = PDInsertElement(Project(), 0, 0, nullptr);
      IESetFileName(photo, U16(bildex_test::SolidPhoto(colour, 320, 240)).c_str());
      BESetBeginTime(photo, seconds);
      BESetEndTime(photo, seconds + 1.0);
      seconds += 1.0;
    }
    // Building the project is not what the tests count, so the counter starts again from here.
    notifications_ = 0;
  }
  // The project stops notifying the window before either of them is destroyed, so no notification
  // can reach a window that is gone.
  ~PublishingTest() override {
    PFUnregistNotifyHwnd(file_, main_window_);
    PFDestroy(file_);
    platform::DestroyWindow(main_window_);
  }

  ProjectData* Project() const { return PFGetProjectData(file_); }
  // Returns a copy. A change to it reaches the project only through PDSetExportSettings.
  ExportSettings Settings() const { return *PDGetExportSettings(Project()); }
  // Makes a new command object for each call, so whatever carries over between two calls in a test
  // lives in the project, in dialogs_ or on disk.
  PublishCommands Commands() {
    return PublishCommands(file_, main_window_, dialogs_, tmp_ / "Documents", [](std::uint32_t n) { return 7u % n; });
  }
  // The target dialog chooses path and publishes.
  void Choose(const fs::path& path) {
    // The path is captured by value because the function is kept in dialogs_ and runs after Choose
    // has returned. Publish may ask about an existing file, and that box is answered from the same
    // fake.
    dialogs_.target = [this, path](PubSettingPresenter& dialog) {
      dialog.SetTarget(U16(path));
      return dialog.Publish(dialogs_);
    };
  }

  // Declared first and so destroyed last: the folder outlasts the other members, and the
  // environment that points into it goes before it.
  TempDir tmp_;
  testing_support::ScopedEnvironment environment_;
  ProjectFile* file_ = PFCreate();
  HWND main_window_ = nullptr;
  int notifications_ = 0;
  FakeDialogs dialogs_;
};

TEST(PublishOptionsTest, LoopPlayChoosesTheEnding) {
  struct Case {
    std::int32_t loop_play;
    std::uint8_t stop_with_replay, loop_to_start;
  };
  // Zero means looping back to the start. Any other value tried, the negative one included, stops
  // with a replay button, and the two flags are never set together.
  for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 0}, Case{-3, 1, 0}}) {
    const TExportOptions options = PublishOptions(c.loop_play);
    EXPECT_EQ(options.AddWebLink, 1);
    EXPECT_EQ(options.StopWithReplay, c.stop_with_replay) << c.loop_play;
    EXPECT_EQ(options.LoopToStart, c.loop_to_start) << c.loop_play;
  }
}

TEST(PubSettingTest, ChoicesStartAtTheSettingsOrTheDefaults) {
  struct Case {
    std::int32_t width, height, rate;
    int size, fps;
  };
  // The expected values are list positions: 320, 640 and 800 wide give 0, 1 and 2, and rates 12,
  // 20, 25 and 30 give 0 to 3. A width of 720 gives the same position as 800.
  for (const Case& c : {Case{800, 600, 20, 2, 1}, Case{640, 480, 25, 1, 2}, Case{320, 240, 12, 0, 0}, Case{720, 540, 30, 2, 3}}) {
    ExportSettings settings{};
    settings.width = c.width;
    settings.height = c.height;
    settings.frame_rate = c.rate;
    const PubSettingPresenter dialog(kPublishSwf, u"SWF", settings, false);
    EXPECT_EQ(dialog.slide_size, c.size) << c.width;
    EXPECT_EQ(dialog.frame_rate, c.fps) << c.rate;
    EXPECT_TRUE(dialog.ChoicesEnabled());
    // No target has been set yet, so there is nothing to publish to.
    EXPECT_FALSE(dialog.PublishEnabled());
  }
  // The last argument locks the size and rate choices, whatever the settings hold.
  EXPECT_FALSE(PubSettingPresenter(kPublishExe, u"EXE", ExportSettings{}, true).ChoicesEnabled());
  EXPECT_EQ(PubSettingPresenter(kPublishExe, u"", ExportSettings{}, false).Filter(), u"*.exe|*.exe");
  EXPECT_EQ(PubSettingPresenter(kPublishHtml, u"", ExportSettings{}, false).DefaultExtension(), u"*.html");
  // An album is published as a movie file, so it shares the SWF filter.
  EXPECT_EQ(PubSettingPresenter(kPublishAlbum, u"", ExportSettings{}, false).Filter(), u"*.swf|*.swf");
}

TEST(PubSaverTest, NameMustBeAPlainFileName) {
  PubSaverPresenter dialog(u"", "/home/anna/Documents");
  // An empty project path still yields a usable name, and the package path is built from that name
  // and the given folder.
  EXPECT_EQ(dialog.name, u"Untitle");
  EXPECT_EQ(dialog.package, u"/home/anna/Documents/Untitle.exe");
  EXPECT_TRUE(dialog.OkEnabled());
  // The name becomes a file name in the saver folder, so both kinds of slash, the two dot names
  // and control characters are refused along with the empty name.
  for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"..\\x", u"tab\there", u"new\nline"}) {
    dialog.name = bad;
    EXPECT_FALSE(dialog.OkEnabled()) << platform::ToUtf8(bad);
  }
  // The name still holds the last bad value here. OK is enabled all the same, because a package
  // goes by its own path and the name field is switched off.
  dialog.ChoosePackage();
  EXPECT_TRUE(dialog.OkEnabled());
  EXPECT_FALSE(dialog.NameEnabled());
  EXPECT_TRUE(dialog.PackageEnabled());
  // The folder and the extension of the project path are dropped, while the space in the name
  // stays.
  EXPECT_EQ(PubSaverPresenter(u"/work/Summer trip.tvp", "/d").name, u"Summer trip");
  EXPECT_EQ(PubSaverPresenter(u"/work/Summer trip.tvp", "/d").package, u"/d/Summer trip.exe");
}

TEST(StemTest, NamesAreNewAndOfTheForm) {
  // The random number is written as eight hex digits padded with zeros, 0x1A2B becoming 00001A2B,
  // and the second argument follows in decimal.
  EXPECT_EQ(MakeStem([](std::uint32_t) { return 0x1A2Bu; }, 7), "~~00001A2B7");
  // The largest number the source may return is 999999999, which is 3B9AC9FF in hex and so still
  // fits the eight digits.
  EXPECT_EQ(MakeStem([](std::uint32_t n) { return n - 1; }, 59), "~~3B9AC9FF59");
  TempDir dir;
  // The first stem clashes with a file already there: another one is taken.
  std::uint32_t next = 5;
  auto random = [&next](std::uint32_t) { return next++; };
  const StemFiles first = CreateStemFiles(dir.Path(), {".tmp", ".jpg"}, random);
  // Starting at 5 again makes the second call draw the same number as the first, so it has to move
  // on to a later one.
  next = 5;
  const StemFiles second = CreateStemFiles(dir.Path(), {".tmp", ".jpg"}, random);
  EXPECT_NE(first.stem, second.stem);
  // The files are created and not merely named, which is what keeps the next call from taking the
  // same stem.
  EXPECT_TRUE(fs::exists(second.stem.string() + ".jpg"));
}

TEST(DetachedProgramTest, AProgramThatReadsNothingCannotHurtTheCaller) {
  // More input than a socket holds, to a program that ends without reading it: no SIGPIPE, no hang.
  EXPECT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(20), [] {
    // The input is 4194304 bytes. A write that blocked for good would be caught by the time limit
    // around the call.
    platform::StartDetachedProgram("/bin/true", {}, std::string(4 << 20, 'x'));
  }));
  // A program that cannot be started is reported to the caller as an exception and not lost in the
  // detached process.
  EXPECT_THROW(platform::StartDetachedProgram("/nonexistent/galvent", {}, "pw\n"), std::system_error);
}

TEST(AlbumParameterTest, LinesAreExactAndCannotBeForged) {
  EXPECT_EQ(AlbumParameterText(320, 240, "/m/a b.swf", "/t/~~1.jpg"), "W=320\r\nH=240\r\nP=/m/a b.swf\r\nM=/t/~~1.jpg\r\n");
  // Each value is one line, so a line break inside a path would add a line of its own, here one
  // beginning with W=1. Such a path is refused instead of being altered, and a bare line feed is
  // refused too.
  EXPECT_THROW(AlbumParameterText(320, 240, "/m/a\r\nW=1.swf", "/t/x.jpg"), std::invalid_argument);
  EXPECT_THROW(AlbumParameterText(320, 240, "/m/a\nb.swf", "/t/x.jpg"), std::invalid_argument);
  // A command line can be read by other processes, so the password is replaced by a dash and
  // travels over standard input.
  EXPECT_EQ(AlbumProgramArguments({"h", "u", "secret"}, "/t/p.tmp"),
            (std::vector<std::string>{"-H", "h", "-U", "u", "-P", "-", "-F", "/t/p.tmp"}));
}

TEST_F(PublishingTest, TargetDialogAsksBeforeReplacing) {
  const fs::path existing = tmp_ / "100%d.swf";
  testing_support::WriteString(existing, "old");
  PubSettingPresenter dialog(kPublishSwf, u"SWF", Settings(), false);
  dialog.SetTarget(U16(existing));
  // The first Publish is refused and leaves the target as it was; the second asks again and goes
  // ahead.
  dialogs_.answers = {BoxAnswer::No, BoxAnswer::Yes};
  EXPECT_FALSE(dialog.Publish(dialogs_));
  EXPECT_EQ(dialog.Target(), U16(existing));
  EXPECT_TRUE(dialog.Publish(dialogs_));
  ASSERT_EQ(dialogs_.boxes.size(), 2u);
  // Only %s is substituted: the "%d" of the path stays as it is.
  EXPECT_EQ(dialogs_.boxes[0].text, u"The file " + U16(existing) + u" already exists.\rDo you want to replace it?");
  EXPECT_EQ(dialogs_.boxes[0].caption, Text(u"FUI_DLGFILEEXIST"));
  // A file that does not exist needs no question, so the box count stays at two.
  dialog.SetTarget(U16(tmp_ / "new.swf"));
  EXPECT_TRUE(dialog.Publish(dialogs_));
  EXPECT_EQ(dialogs_.boxes.size(), 2u);
}

TEST_F(PublishingTest, TargetIsStoredWithoutMarkingTheProject) {
  // The job is recorded but not run, so PublishToFile returns false below although the target has
  // been stored.
  dialogs_.run_jobs = false;
  fs::create_directories(tmp_ / "Out");
  // The movie loops (0): back to the start; it stops (1): a replay button.
  struct Case {
    std::int32_t loop_play;
    std::uint8_t stop_with_replay, loop_to_start;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.loop_play);
    ExportSettings settings = Settings();
    settings.loop_play = c.loop_play;
    PDSetExportSettings(Project(), &settings);
    // Setting up the case is not counted, only what the publish command itself causes.
    notifications_ = 0;
    dialogs_.jobs.clear();
    Choose(tmp_ / "Out" / "show.exe");
    EXPECT_FALSE(Commands().PublishToFile(kPublishExe, u"  EXE  "));
    // The target is stored in two parts: the folder with its closing slash, which the empty last
    // component adds here, and the title without its extension.
    EXPECT_EQ(platform::View16(PDGetExportPath(Project())), U16(tmp_ / "Out" / ""));
    EXPECT_EQ(platform::View16(PDGetExportFileTitleName(Project())), u"show");
    EXPECT_EQ(Settings().export_type, kExportExe);
    EXPECT_EQ(Settings().width, 640);
    EXPECT_EQ(Settings().height, 480);
    // Remembering the last target must not make the project look edited.
    EXPECT_EQ(notifications_, 0);
    ASSERT_EQ(dialogs_.jobs.size(), 1u);
    EXPECT_EQ(dialogs_.jobs[0].kind, kPublishExe);
    EXPECT_EQ(dialogs_.jobs[0].options.AddWebLink, 1);
    EXPECT_EQ(dialogs_.jobs[0].options.StopWithReplay, c.stop_with_replay);
    EXPECT_EQ(dialogs_.jobs[0].options.LoopToStart, c.loop_to_start);
  }
}

TEST_F(PublishingTest, PublishedFilesAreWrittenAndShown) {
  struct Case {
    std::int32_t kind;
    const char* name;
  };
  // All three kinds use the name show in one folder, so the checks after the loop can compare the
  // files with each other.
  for (const Case& c : {Case{kPublishSwf, "show.swf"}, Case{kPublishExe, "show.exe"}, Case{kPublishHtml, "show.html"}}) {
    SCOPED_TRACE(c.name);
    dialogs_.boxes.clear();
    dialogs_.shown.clear();
    const fs::path target = tmp_ / c.name;
    Choose(target);
    EXPECT_TRUE(Commands().PublishToFile(c.kind, u"Publish"));
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_TRUE(dialogs_.errors.empty()) << platform::ToUtf8(dialogs_.errors.empty() ? u"" : dialogs_.errors[0]);
    // Exactly one box, and the file shown once: both lists are emptied at the start of each round.
    ASSERT_EQ(dialogs_.BoxTexts(), std::vector<std::u16string>{Text(u"FUI_PUBSUCCESS")});
    EXPECT_EQ(dialogs_.shown, std::vector<fs::path>{target});
  }
  EXPECT_EQ(RunCommand("swfparser " + testing_support::ShellQuote((tmp_ / "show.swf").string()) + " >/dev/null"), 0);
  // The EXE ends with the movie as its last block: the SWF, its size plus 4, "TVRF".
  const auto swf = testing_support::ReadBytes(tmp_ / "show.swf");
  const auto exe = testing_support::ReadBytes(tmp_ / "show.exe");
  // The movie is followed by eight bytes, four for the size and four for the tag. This check also
  // keeps the index arithmetic below inside the file.
  ASSERT_GT(exe.size(), swf.size() + 8);
  EXPECT_EQ(std::string(exe.end() - 4, exe.end()), "TVRF");
  // The size is stored with its lowest byte first. A movie of 1000 bytes gives 1004, stored as EC
  // 03 00 00: 236 plus 3 times 256. The top byte is made unsigned before the shift, since 0x80 or
  // more would not fit a signed int.
  const std::uint32_t block = exe[exe.size() - 8] | exe[exe.size() - 7] << 8 | exe[exe.size() - 6] << 16 |
                              static_cast<std::uint32_t>(exe[exe.size() - 5]) << 24;
  EXPECT_EQ(block, swf.size() + 4);
  // The movie starts its own length plus eight bytes before the end: with 5000 bytes in the EXE
  // and 1000 in the movie, at offset 3992.
  EXPECT_TRUE(std::equal(swf.begin(), swf.end(), exe.end() - 8 - static_cast<std::ptrdiff_t>(swf.size())));
  EXPECT_NE(ReadString(tmp_ / "show.html").find("show.swf"), std::string::npos);
  EXPECT_EQ(notifications_, 0);
}

TEST_F(PublishingTest, CancelDuringPreprocessingStopsWithoutAFile) {
  const fs::path target = tmp_ / "cancelled.swf";
  Choose(target);
  // Answers the question that Cancel asks.
  dialogs_.answers = {BoxAnswer::Yes};
  dialogs_.after = [](PublishingPresenter& dialog, UINT message, WPARAM) {
    // The hook runs once the presenter has handled this message, so the cancel arrives after the
    // start and before the dialog has ended.
    if (message == WM_START_PUBLISH) {
      dialog.Cancel();
      // After the Yes the buttons are off, so the user cannot cancel a second time while the
      // dialog winds down.
      EXPECT_FALSE(dialog.ButtonsEnabled());
    }
  };
  EXPECT_FALSE(Commands().PublishToFile(kPublishSwf, u"SWF"));
  EXPECT_FALSE(fs::exists(target));
  // A cancelled job is no failure: it returns false but shows no log.
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_EQ(dialogs_.BoxTexts(), std::vector<std::u16string>{u"Quit the publish now?"});

  // The program closing while a job runs: stopped and waited for, no dialog.
  dialogs_.boxes.clear();
  dialogs_.after = [](PublishingPresenter& dialog, UINT message, WPARAM) {
    if (message == WM_START_PUBLISH) dialog.Abort();
  };
  EXPECT_FALSE(Commands().PublishToFile(kPublishSwf, u"SWF"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(PublishingTest, FailedJobShowsItsLogAndKeepsTheProject) {
  // Only the middle one of the three photos loses its file; the other two stay readable.
  BaseElement* photo = PDGetElement(Project(), 0, 1);
  const std::u16string missing = U16(tmp_ / "gone.jpg");
  IESetFileName(photo, missing.c_str());
  notifications_ = 0;
  Choose(tmp_ / "failed.swf");
  EXPECT_FALSE(Commands().PublishToFile(kPublishSwf, u"SWF"));
  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_FALSE(dialogs_.errors[0].empty());
  // The dialog shows the job's log word for word.
  EXPECT_EQ(dialogs_.errors[0], ReadJobLog());
  EXPECT_TRUE(dialogs_.BoxTexts().empty());
  // The failed export leaves the project open in the program untouched: no photo is dropped, and
  // the missing file name stays as it was.
  EXPECT_EQ(PDGetElementCount(Project(), 0), 3);
  EXPECT_EQ(platform::View16(IEGetFileName(photo)), missing);
  EXPECT_EQ(notifications_, 0);
}

TEST_F(PublishingTest, UnwritableTargetGivesTheErrorDialogAndNoFile) {
  // A folder under a regular file cannot be made, not even by root.
  testing_support::WriteString(tmp_ / "plain", "x");
  const fs::path target = tmp_ / "plain" / "show.swf";
  Choose(target);
  EXPECT_FALSE(Commands().PublishToFile(kPublishSwf, u"SWF"));
  EXPECT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_TRUE(dialogs_.BoxTexts().empty());
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(PublishingTest, AlbumHandOver) {
  // The fake album program records its arguments and its standard input.
  const fs::path programs = tmp_ / "programs";
  fs::create_directories(programs);
  const fs::path args = tmp_ / "args.txt";
  const fs::path input = tmp_ / "stdin.txt";
  // The arguments go to a .part file first, and it is renamed only after standard input has been
  // read to its end. Once args.txt exists, both recordings are therefore complete.
  testing_support::WriteString(programs / "galvent", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() +
                                                         ".part'\ncat > '" + input.string() + "'\nmv '" +
                                                         args.string() + ".part' '" + args.string() + "'\n");
  fs::permissions(programs / "galvent", fs::perms::owner_all);
  dialogs_.program_dir = programs;

  // The template's scene size wins over the chosen slide size.
  TemplateData chosen{};
  PDGetTemplateData(Project(), &chosen);
  platform::CopyCut(u"BlueFrame", chosen.id);
  chosen.scene_size[0] = 720;
  chosen.scene_size[1] = 540;
  PDSetTemplateData(Project(), &chosen);
  const fs::path target = tmp_ / "album.swf";
  // Returns true without calling Publish, so no question about replacing is asked, not even in the
  // second run when the movie already exists. Slide size 0 would mean 320 by 240, which makes the
  // template's 720 by 540 stand out in the parameters.
  dialogs_.target = [&](PubSettingPresenter& dialog) {
    EXPECT_FALSE(dialog.ChoicesEnabled());
    dialog.slide_size = 0;
    dialog.SetTarget(U16(target));
    return true;
  };
  ASSERT_TRUE(Commands().PublishToFile(kPublishAlbum, u"Online Album"));
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(fs::is_regular_file(target));

  // The album program runs detached and may still be working when PublishToFile returns.
  testing_support::WaitFor([&] { return fs::exists(args); }, std::chrono::seconds(20));
  const std::string arguments = ReadString(args);
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(arguments.find("s3cret"), std::string::npos);
  // The password arrives with its space intact and one line feed to end it.
  EXPECT_EQ(ReadString(input), "s3cret pass\n");
  const std::string prefix = "-H\nftp.example.org\n-U\nanna\n-P\n-\n-F\n";
  ASSERT_TRUE(arguments.starts_with(prefix)) << arguments;
  // What follows the prefix is the path and the line feed of the last printf, which the minus one
  // cuts off.
  const fs::path parameters = arguments.substr(prefix.size(), arguments.size() - prefix.size() - 1);
  EXPECT_EQ(parameters.parent_path(), platform::PrivateTempDir());
  EXPECT_TRUE(parameters.filename().string().starts_with("~~"));
  EXPECT_EQ(parameters.extension(), ".tmp");
  fs::path thumbnail = parameters;
  // Parameter file and thumbnail share one stem and differ only in their extension.
  thumbnail.replace_extension(".jpg");
  EXPECT_EQ(ReadString(parameters),
            "W=720\r\nH=540\r\nP=" + target.string() + "\r\nM=" + thumbnail.string() + "\r\n");
  std::string identified;
  ASSERT_EQ(RunCommand("identify -format '%m %wx%h %[interlace]' " + testing_support::ShellQuote(thumbnail.string()),
                       &identified),
            0);
  EXPECT_EQ(identified, "JPEG 220x100 None");

  // Without an account the hand-over fails with the error dialog; the dialog still ends.
  dialogs_.account.reset();
  EXPECT_FALSE(Commands().PublishToFile(kPublishAlbum, u"Online Album"));
  EXPECT_EQ(dialogs_.errors.size(), 1u);
}

TEST_F(PublishingTest, ScreenSaverKinds) {
  // These values differ from the 800 by 600 expected after publishing, so the checks show that the
  // size is replaced while control_flag survives.
  ExportSettings settings = Settings();
  settings.control_flag = 1;
  settings.width = 640;
  settings.height = 480;
  PDSetExportSettings(Project(), &settings);

  // Installed.
  dialogs_.saver = [this](PubSaverPresenter& dialog) {
    dialog.name = u"Holiday";
    return dialog.Ok(dialogs_, platform::ScreenSaverDir());
  };
  EXPECT_TRUE(Commands().PublishScreenSaver());
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(fs::is_regular_file(platform::ScreenSaverDir() / "Holiday.scr"));
  // An installed saver gives no success box, unlike a packed one.
  EXPECT_TRUE(dialogs_.BoxTexts().empty());
  EXPECT_EQ(Settings().control_flag, 1);
  EXPECT_EQ(Settings().width, 800);
  EXPECT_EQ(Settings().height, 600);
  EXPECT_EQ(Settings().export_type, kExportSwf);
  // Installing again asks first.
  dialogs_.answers = {BoxAnswer::No};
  EXPECT_FALSE(Commands().PublishScreenSaver());
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].text, u"A screen saver named Holiday is already installed.\rDo you want to replace it?");
  dialogs_.boxes.clear();

  // Packed.
  const fs::path package = tmp_ / "Holiday.exe";
  dialogs_.saver = [&](PubSaverPresenter& dialog) {
    dialog.ChoosePackage();
    dialog.package = U16(package);
    return dialog.Ok(dialogs_, platform::ScreenSaverDir());
  };
  EXPECT_TRUE(Commands().PublishScreenSaver());
  EXPECT_TRUE(fs::is_regular_file(package));
  EXPECT_EQ(dialogs_.BoxTexts(), std::vector<std::u16string>{Text(u"FUI_PUBSCRPKGSUCCESS")});
  // The list has not been emptied since the install, so this also shows that installing opened
  // nothing in the file manager.
  EXPECT_EQ(dialogs_.shown, std::vector<fs::path>{package});
  dialogs_.boxes.clear();

  // A package that cannot be written: the error dialog, no success box.
  testing_support::WriteString(tmp_ / "plain", "x");
  const fs::path refused = tmp_ / "plain" / "Holiday.exe";
  dialogs_.saver = [&](PubSaverPresenter& dialog) {
    dialog.ChoosePackage();
    dialog.package = U16(refused);
    return dialog.Ok(dialogs_, platform::ScreenSaverDir());
  };
  EXPECT_FALSE(Commands().PublishScreenSaver());
  EXPECT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_TRUE(dialogs_.BoxTexts().empty());
  EXPECT_FALSE(fs::exists(refused));
  // The failed package leaves the stored settings as the earlier publishing set them.
  EXPECT_EQ(Settings().control_flag, 1);
  EXPECT_EQ(Settings().width, 800);
}

}  // namespace
