// The project file object: delivery of notifications to windows and the secondary observer,
// loading, saving and creating.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "platform/text.h"
#include "project_format.h"
#include "project_file.h"
#include "projara/projara.h"
#include "test_project.h"
#include "test_support.h"

namespace {

using projara_test::Events;
using projara_test::H;
using projara_test::MakeTextItem;
using projara_test::ObserverRecorder;
using projara_test::U16;
using projara_test::WindowRecorder;
using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;

// Each test works on its own project file and temporary folder. PFDestroy announces a reset to the
// windows still registered, and it runs after the locals of the test body are gone, so tests
// unregister their recorders before they end.
class ProjectFileTest : public testing::Test {
 protected:
  ~ProjectFileTest() override { PFDestroy(file); }
  ProjectFile* file = PFCreate();
  // Asked anew on each use, because PFLoad puts another ProjectData in place and a pointer kept
  // from before goes stale.
  ProjectData* Data() const { return PFGetProjectData(file); }
  TempDir dir;
};

TEST_F(ProjectFileTest, WindowsHearInRegistrationOrderThenTheSecondaryObserver) {
  WindowRecorder first;
  WindowRecorder second;
  ObserverRecorder bridge;
  std::vector<std::string> order;
  // Both windows write into one shared list, since the recorders' own event lists cannot show who
  // heard first.
  first.react = [&](int, std::intptr_t) { order.push_back("first"); };
  second.react = [&](int, std::intptr_t) { order.push_back("second"); };
  PFRegistNotifyHwnd(file, first.Window());
  PFRegistNotifyHwnd(file, second.Window());
  PFRegistNotifyHwnd(file, first.Window());  // listed once
  file->SetSecondaryObserver(&bridge);
  PDSetTitle(Data(), u"Hello");
  // One title change gives two entries. Had the repeated registration counted, a third entry
  // "first" would follow.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(bridge.events, (Events{{PFN_TITLE_CHANGED, 0}}));
  PFUnregistNotifyHwnd(file, first.Window());
  PFUnregistNotifyHwnd(file, first.Window());  // not registered: nothing
  PDSetTitle(Data(), u"Again");
  EXPECT_EQ(first.events.size(), 1u);
  EXPECT_EQ(second.events.size(), 2u);
  // The observer is a local of this test and the file outlives it, so it is detached here.
  file->SetSecondaryObserver(nullptr);
  PFUnregistNotifyHwnd(file, second.Window());
}

// A receiver may unregister a window, call back into the project or even load a new project
// while a notification is being delivered (the sanitizer build checks for freed memory).
TEST_F(ProjectFileTest, ReceiversMayChangeRegistrationsAndTheProjectWhileHearing) {
  WindowRecorder first;
  WindowRecorder second;
  // The first window is served before the second, so it removes the second while the insertion is
  // still on its way there. Delivery therefore has to check that a window is still registered just
  // before calling it.
  first.react = [&](int code, std::intptr_t) {
    if (code == PFN_ELEMENT_INSERTED) PFUnregistNotifyHwnd(file, second.Window());
  };
  PFRegistNotifyHwnd(file, first.Window());
  PFRegistNotifyHwnd(file, second.Window());
  BaseElement* photo = PDInsertElement(Data(), 0, 0, nullptr);
  // second heard the timing of the photo but not its insertion.
  EXPECT_EQ(second.events, (Events{{PFN_ELEMENT_CHANGED, H(photo)}, {PFN_ELEMENT_CHANGED, H(photo)}}));

  double lengthSeen = -1;
  // The project is read from inside a notification. The new end time must be in effect before the
  // change is announced, so the length is already 9.0 at that moment; -1 would mean that no change
  // was heard.
  first.react = [&](int code, std::intptr_t) {
    if (code == PFN_ELEMENT_CHANGED) lengthSeen = PDGetLength(Data());
  };
  BESetEndTime(photo, 9.0);
  EXPECT_EQ(lengthSeen, 9.0);

  // The main window opens another project in the middle of the timing rule's announcements.
  BaseElement* next = PDInsertElement(Data(), 0, 0, nullptr);
  const TransParam long_ = projara_test::MakeTransition(u"Wipe", 8.0);
  ProjectData* before = Data();
  int loads = 0;
  // The counter lets only the first change load. PFLoad with an empty path returns 0 and still
  // swaps in an empty project, which is enough to pull the old one away while
  // PDSetElementTransParam is working on it.
  first.react = [&](int code, std::intptr_t) {
    if (code == PFN_ELEMENT_CHANGED && loads++ == 0) {
      EXPECT_EQ(PFLoad(file, u""), 0);
    }
  };
  // Cleared so that the last event checked below can only come from the transition call.
  first.events.clear();
  PDSetElementTransParam(before, next, &long_);
  // The old pointer is only compared here, not used: the file has moved on to another project.
  EXPECT_NE(Data(), before);
  EXPECT_EQ(PDGetLayerCount(Data()), 0);
  // Nothing of the replaced project is announced after the load.
  EXPECT_EQ(first.events.back(), (projara_test::Event{PFN_PROJECT_LOADED, 0}));
  PFUnregistNotifyHwnd(file, first.Window());
}

TEST_F(ProjectFileTest, LoadingAnnouncesOnceAndReplacesTheProject) {
  PDInsertElement(Data(), 0, 0, nullptr);
  PDSetTitle(Data(), u"Saved");
  const auto path = dir / "show.tvp";
  // PFSaveAs returns the number of bytes written, so anything above 0 is success, and it remembers
  // the path for later saves.
  ASSERT_GT(PFSaveAs(file, U16(path).c_str()), 0);
  EXPECT_EQ(std::u16string(PFGetFileName(file)), U16(path));

  WindowRecorder window;
  // Registered after the edits and the save, so the recorder holds nothing but what the load
  // announces.
  PFRegistNotifyHwnd(file, window.Window());
  ProjectData* before = Data();
  EXPECT_EQ(PFLoad(file, U16(path).c_str()), 1);
  // The file brings in a photo and a title, yet no insertion or title change is heard: one event
  // stands for the whole new project.
  EXPECT_EQ(window.events, (Events{{PFN_PROJECT_LOADED, 0}}));
  EXPECT_NE(Data(), before);
  EXPECT_EQ(PDGetElementCount(Data(), 0), 1);
  EXPECT_EQ(std::u16string(PDGetTitle(Data())), u"Saved");
  EXPECT_EQ(std::u16string(PFGetFileName(file)), U16(path));

  window.events.clear();
  // An empty or null path counts as a failed load with result 0, but it has effects: the project
  // becomes empty, the path is forgotten and listeners are told, once for each call.
  EXPECT_EQ(PFLoad(file, u""), 0);
  EXPECT_EQ(PFLoad(file, nullptr), 0);
  EXPECT_EQ(window.events, (Events{{PFN_PROJECT_LOADED, 0}, {PFN_PROJECT_LOADED, 0}}));
  EXPECT_EQ(PDGetLayerCount(Data()), 0);
  EXPECT_EQ(std::u16string(PFGetFileName(file)), u"");
  PFUnregistNotifyHwnd(file, window.Window());
}

// A failed load leaves no remembered path, so the next Save cannot overwrite the last good file.
TEST_F(ProjectFileTest, AFailedLoadForgetsThePath) {
  const auto good = dir / "good.tvp";
  PDSetTitle(Data(), u"Good");
  ASSERT_GT(PFSaveAs(file, U16(good).c_str()), 0);
  const std::string goodBytes = ReadString(good);
  const auto broken = dir / "broken.tvp";
  // Half of a valid document leaves its elements unclosed, so parsing must fail.
  WriteString(broken, goodBytes.substr(0, goodBytes.size() / 2));
  // Loading the good file first gives the object a remembered path, which the failed load then has
  // to drop.
  ASSERT_EQ(PFLoad(file, U16(good).c_str()), 1);
  EXPECT_EQ(PFLoad(file, U16(broken).c_str()), 0);
  EXPECT_EQ(std::u16string(PFGetFileName(file)), u"");
  // Without a remembered path PFSave returns 0 and writes nothing, so both files keep their bytes.
  EXPECT_EQ(PFSave(file), 0);
  EXPECT_EQ(ReadString(good), goodBytes);
  EXPECT_EQ(ReadString(broken), goodBytes.substr(0, goodBytes.size() / 2));
}

TEST_F(ProjectFileTest, SaveReportsTheBytesWrittenAndAFailedSaveKeepsThePreviousFile) {
  const auto path = dir / "show.tvp";
  const std::int32_t size = PFSaveAs(file, U16(path).c_str());
  EXPECT_EQ(static_cast<std::uintmax_t>(size), std::filesystem::file_size(path));
  const std::string previous = ReadString(path);

  // A folder that does not exist: nothing written, the remembered path stays.
  EXPECT_EQ(PFSaveAs(file, U16(dir / "missing" / "x.tvp").c_str()), 0);
  // Here an existing file stands where a folder is needed, which must fail like the missing folder
  // above.
  EXPECT_EQ(PFSaveAs(file, U16(path / "below-a-file.tvp").c_str()), 0);
  EXPECT_EQ(PFSaveAs(file, u""), 0);
  EXPECT_EQ(std::u16string(PFGetFileName(file)), U16(path));

  // A save that runs out of room (a file size limit) fails and leaves the old file whole.
  TextItem caption = MakeTextItem(std::u16string(1000, u'x'));
  BaseElement* photo = PDInsertElement(Data(), 0, 0, nullptr);
  for (int i = 0; i < 20; ++i) IEAddInterestText(photo, &caption);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Once it is ignored, the write that crosses the limit
  // fails with an error the save can handle.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = previous.size() + 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::int32_t failed = PFSave(file);
  // The error names the real cause, as it names a full disk (the limit keeps it from the log).
  std::error_code cause;
  try {
    // PFSave only gives 0, so the same save is repeated one level lower, where the exception
    // carries the system's error code.
    projara::SaveProjectFile(*Data(), path);
  } catch (const std::system_error& error) {
    cause = error.code();
  }
  // The limit holds for the whole process, so it and the signal handler are put back before the
  // checks, which may themselves need to write.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(cause, std::errc::file_too_large);
  EXPECT_EQ(ReadString(path), previous);
  // With the limit lifted the same project saves to the same path, and the captions make it larger
  // than the first save.
  EXPECT_GT(PFSave(file), size);
  EXPECT_NE(projara_test::GlobalLogText().find("Failed to ProjectFile::Save"), std::string::npos);
}

// What the user did to the file stays: a file made read-only is not replaced, a symbolic link
// stays a link and the file it leads to is written.
TEST_F(ProjectFileTest, SavingRespectsReadOnlyFilesAndLinks) {
  PDSetTitle(Data(), u"First");
  const auto readOnly = dir / "locked.tvp";
  ASSERT_GT(PFSaveAs(file, U16(readOnly).c_str()), 0);
  const std::string locked = ReadString(readOnly);
  ::chmod(readOnly.c_str(), 0444);
  PDSetTitle(Data(), u"Second");
  // PFSave goes to the path remembered from PFSaveAs, which is now read-only. It must refuse even
  // though the folder would allow the file to be replaced.
  EXPECT_EQ(PFSave(file), 0);
  EXPECT_EQ(ReadString(readOnly), locked);
  struct stat info{};
  ASSERT_EQ(::stat(readOnly.c_str(), &info), 0);
  // The mode is checked as well as the bytes, since a save could also get its way by changing the
  // permissions.
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  EXPECT_NE(projara_test::GlobalLogText().find("Permission denied"), std::string::npos);

  std::filesystem::create_directory(dir / "real");
  const auto target = dir / "real" / "show.tvp";
  WriteString(target, "old");
  ::chmod(target.c_str(), 0600);
  std::filesystem::create_symlink(target, dir / "link.tvp");
  // Saving by way of the link must write the file it points to. Renaming a finished file onto the
  // link's own path would turn the link into a regular file.
  ASSERT_GT(PFSaveAs(file, U16(dir / "link.tvp").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.tvp"));
  // Loaded from the target and not through the link, which proves that the new project replaced
  // the text "old" there.
  ASSERT_EQ(PFLoad(file, U16(target).c_str()), 1);
  EXPECT_EQ(std::u16string(PDGetTitle(Data())), u"Second");
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The private mode 0600 survives the save. A replacement file has to take over the mode of the
  // one it replaces.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A save killed at any moment leaves the previous file whole, and after the next save nothing
// of the killed one remains in the folder (nor what an older crash left).
TEST_F(ProjectFileTest, ASaveKilledHalfWayLeavesNothingAfterTheNextSave) {
  TextItem caption = MakeTextItem(std::u16string(2000, u'x'));
  BaseElement* photo = PDInsertElement(Data(), 0, 0, nullptr);
  // 200 captions of 2000 characters make 400,000 characters of text, so that a save lasts long
  // enough to be hit in the middle.
  for (int i = 0; i < 200; ++i) IEAddInterestText(photo, &caption);
  const auto path = dir / "big.tvp";
  ASSERT_GT(PFSaveAs(file, U16(path).c_str()), 0);
  const std::string saved = ReadString(path);
  // The leftover is named after the file being saved: a dot, the file name, six characters and
  // ".part". The next save has to clear it away too.
  WriteString(dir / ".big.tvp.Zz99Yy.part", "left by an older crash");
  // The three rounds kill the child 2, 5 and 8 milliseconds after it reports ready, to reach
  // different stages of a save.
  for (int round = 0; round < 3; ++round) {
    // The child sends one byte through the pipe right before its first save, so the delay counts
    // from there and not from the fork.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      const char go = 1;
      // _exit skips the destructors and exit handlers, which in the child would act on the
      // parent's fixture and temporary folder.
      if (::write(ready[1], &go, 1) != 1) ::_exit(2);
      for (;;) PFSave(file);
    }
    ::close(ready[1]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    // Into the middle of one of the saves: each takes a few milliseconds.
    ::usleep(static_cast<useconds_t>(2000 + round * 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure that the child is really gone, and cannot still be writing, before the
    // file is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child saves the unchanged project, so the bytes must be the same whether its last save
    // finished or was cut off.
    EXPECT_EQ(ReadString(path), saved);
  }
  ASSERT_GT(PFSave(file), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"big.tvp"});
}

TEST_F(ProjectFileTest, TextsOfAProjectWithoutPhotosSurviveASave) {
  PDInsertElement(Data(), 0, kPhotoElement, nullptr);
  PDInsertElement(Data(), 0, kPhotoElement, nullptr);
  // The text sits in layer 1. Deleting the photos leaves layer 0 empty in front of it.
  BaseElement* text = PDInsertElement(Data(), 1, kTextElement, nullptr);
  TESetText(text, u"The end");
  while (PDGetElementCount(Data(), 0) > 0) PDDeleteElement(Data(), 0, PDGetElement(Data(), 0, 0));
  const auto path = dir / "texts.tvp";
  ASSERT_GT(PFSaveAs(file, U16(path).c_str()), 0);
  ASSERT_EQ(PFLoad(file, U16(path).c_str()), 1);
  // The empty photo layer must be kept in the file. If it were left out, the text would come back
  // in layer 0.
  ASSERT_EQ(PDGetLayerCount(Data()), 2);
  EXPECT_EQ(PDGetElementCount(Data(), 0), 0);
  ASSERT_EQ(PDGetElementCount(Data(), 1), 1);
  EXPECT_EQ(std::u16string(TEGetText(PDGetElement(Data(), 1, 0))), u"The end");
}

TEST_F(ProjectFileTest, PathsThatAreNoRegularFilesAreRefusedAtOnce) {
  for (const auto& special : testing_support::MakeSpecialFiles(dir)) {
    SCOPED_TRACE(special.kind);
    // Both results start at -1, so a 0 shows that the call returned and refused.
    int loaded = -1;
    int created = -1;
    const std::u16string path = U16(special.path);
    // Opening something like a FIFO for reading can block until a writer appears. The time limit
    // turns such a hang into a test failure.
    ASSERT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(5), [&] {
      loaded = PFLoad(file, path.c_str());
      created = PFCreateNewFile(file, path.c_str(), u"No");
    }));
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(created, 0);
  }
  EXPECT_NE(projara_test::GlobalLogText().find("not a regular file"), std::string::npos);
}

TEST_F(ProjectFileTest, CreatingANewFileTestsThePathWithoutTouchingIt) {
  WindowRecorder window;
  PFRegistNotifyHwnd(file, window.Window());
  const auto existing = dir / "existing.tvp";
  WriteString(existing, "keep me");
  // Success means that the path can be written. The project takes the title and the path is
  // remembered, but nothing is saved yet.
  EXPECT_EQ(PFCreateNewFile(file, U16(existing).c_str(), u"Holiday"), 1);
  EXPECT_EQ(ReadString(existing), "keep me");
  EXPECT_EQ(std::u16string(PDGetTitle(Data())), u"Holiday");
  EXPECT_EQ(window.events, (Events{{PFN_TITLE_CHANGED, 0}}));

  const auto fresh = dir / "fresh.tvp";
  EXPECT_EQ(PFCreateNewFile(file, U16(fresh).c_str(), u"Fresh"), 1);
  // Whatever the test of the path creates on disk must be gone again when the call returns.
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(std::u16string(PFGetFileName(file)), U16(fresh));

  EXPECT_EQ(PFCreateNewFile(file, U16(existing / "inside-a-file.tvp").c_str(), u"No"), 0);
  EXPECT_EQ(PFCreateNewFile(file, U16(dir / "missing" / "x.tvp").c_str(), u"No"), 0);
  // A refused path changes nothing: the remembered name and the title are still those of the last
  // successful call.
  EXPECT_EQ(std::u16string(PFGetFileName(file)), U16(fresh));
  EXPECT_EQ(std::u16string(PDGetTitle(Data())), u"Fresh");
  PFUnregistNotifyHwnd(file, window.Window());
}

// This test does without the fixture because destruction is the step it examines, and the window
// stays registered on purpose.
TEST(ProjectFileLifeTest, DestroyingAnnouncesAResetToWhoeverIsRegistered) {
  WindowRecorder window;
  ProjectFile* file = PFCreate();
  PFRegistNotifyHwnd(file, window.Window());
  // Runs inside PFDestroy. At that point the file can still be asked for its project, but the
  // answer is already null.
  window.react = [&](int, std::intptr_t) { EXPECT_EQ(PFGetProjectData(file), nullptr); };
  PFDestroy(file);
  EXPECT_EQ(window.events, (Events{{PFN_PROJECT_RESET, 0}}));
  // A null file is accepted: loading and saving give 0, and the file name is an empty string
  // instead of a null pointer.
  PFDestroy(nullptr);
  EXPECT_EQ(PFLoad(nullptr, u"x"), 0);
  EXPECT_EQ(PFSave(nullptr), 0);
  EXPECT_EQ(PFGetProjectData(nullptr), nullptr);
  EXPECT_EQ(std::u16string(PFGetFileName(nullptr)), u"");
}

}  // namespace
