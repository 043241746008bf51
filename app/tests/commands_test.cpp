/*
 * Drives the main window's commands, the start with or without a project and the temporary-folder
 * clean-up against a real project and a fake host. The fixture passes its message window's project
 * notifications to a NotificationPresenter, which shares one MainWindowState with the
 * CommandPresenter; a test changes the project and then reads the caption, totals and button
 * states that came out of it. The host records what it is asked to do and plays the user: answers
 * holds the replies to message boxes, chosen_files the paths picked in file dialogs. Both must be
 * filled before the command that asks.
 */
#include "commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "common/timeline.h"
#include "main_fakes.h"
#include "ostrana/ostrana.h"
#include "session.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "recording_timeline.h"
#include "projara/projara.h"
#include "tessivo/tessivo.h"
#include "test_support.h"

namespace tvr {
namespace {

using testing::FakeHost;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

const std::string kChangedBox =
    "box:The project has been changed. Do you want to save the changes?|Confirm";
const std::string kSaveErrorBox =
    "box:The project could not be saved. Check that the folder exists and can be written, then try again.|Error";

struct CommandsTest : ::testing::Test {
  static void SetUpTestSuite() {
    MLInit(platform::ToUtf16((testing_support::SourceDir() / "res/Language").string()).c_str());
    MLLoadLanguageResByName(u"English");
  }

  CommandsTest() {
    // No test pumps messages: the state is read straight after a project call, which works only
    // because the notification has been handled here by the time that call returns.
    window = platform::CreateMessageWindow([this](HWND, UINT message, WPARAM code, LPARAM data) -> LRESULT {
      if (message == WM_PROJECT_NOTIFY) notifications.OnProjectNotify(code, data);
      return 0;
    });
    // The one fake fills all six service slots, so its list shows the order of calls across them.
    // The last argument picks the effect for RandomizeAll; returning 0 makes the pick repeatable.
    commands = std::make_unique<CommandPresenter>(file, window, state, notifications,
                                                  CommandServices{host, host, host, host, host, host},
                                                  TransitionLibraryCatalog(), [](std::int32_t) { return 0; });
    // Gives each test an untitled, unchanged project with the window registered. EXPECT is used
    // because the fatal ASSERT macros return from the function, which does not compile in a
    // constructor. The calls made by New are dropped so that a test sees only its own.
    EXPECT_TRUE(commands->New());
    host.calls.clear();
  }
  // The window is taken off the project's notification list first, while both still exist, so that
  // nothing is sent to a destroyed window.
  ~CommandsTest() override {
    PFUnregistNotifyHwnd(file, window);
    platform::DestroyWindow(window);
    PFDestroy(file);
  }

  ProjectData* Project() { return PFGetProjectData(file); }
  std::int32_t Photos() { return PDGetElementCount(Project(), 0); }
  // Inserts straight into the project data, past the commands, so a changed caption or total
  // afterwards has come through the notification. That makes it the probe for whether the window
  // is registered.
  void AddPhotos(int count) {
    for (int i = 0; i < count; ++i) PDInsertElement(Project(), 0, 0, nullptr);
  }
  // A path PFSaveAs cannot write, even for root: a file inside a read-only folder, or inside a
  // regular file.
  std::u16string UnwritablePath() {
    // Permission bits do not stop root, so under root the path leads through a regular file, which
    // cannot serve as a folder for anyone. Calling this again in one test is fine:
    // create_directory accepts a folder that is already there.
    if (::geteuid() != 0) {
      fs::create_directory(dir.Path() / "ro");
      fs::permissions(dir.Path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
      return platform::ToUtf16((dir.Path() / "ro/p.tvp").string());
    }
    testing_support::WriteString(dir.Path() / "plain", "x");
    return platform::ToUtf16((dir.Path() / "plain/p.tvp").string());
  }
  std::u16string PathIn(const char* name) { return platform::ToUtf16((dir.Path() / name).string()); }
  std::u16string SavedProject(const char* name, int photos) {
    AddPhotos(photos);
    host.chosen_files.push_back(PathIn(name));
    EXPECT_TRUE(commands->SaveAs());
    host.calls.clear();
    return PathIn(name);
  }

  testing_support::TempDir dir;
  ProjectFile* file = PFCreate();
  FakeHost host;
  MainWindowState state;
  // Has to stay below file, state and host: members are initialised in the order of declaration,
  // and this one takes all three.
  NotificationPresenter notifications{file, state, {host, host, host, host}};
  HWND window = nullptr;
  std::unique_ptr<CommandPresenter> commands;
};

TEST_F(CommandsTest, NewOnAnUnchangedProjectAsksNothingAndStaysRegistered) {
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled");
  EXPECT_TRUE(commands->New());
  EXPECT_THAT(host.calls, Not(Contains(kChangedBox)));
  AddPhotos(1);  // still registered: the change reaches the window
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled*");
  EXPECT_EQ(platform::ToUtf8(state.totals), "Total: 1 photo/00:00:06  Bkgnd Music: 00:00:00");
}

// Cancel must leave the project and its mark alone, No throws the changes away, Yes saves them
// first. The photo added after the cancel shows that the window hears changes again, as the total
// grows to 2 photos and 10 seconds.
TEST_F(CommandsTest, NewThroughYesNoCancel) {
  AddPhotos(1);
  host.answers = {BoxAnswer::Cancel};
  EXPECT_FALSE(commands->New());
  EXPECT_EQ(Photos(), 1);
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled*");
  AddPhotos(1);  // registration restored after the cancelled command
  EXPECT_EQ(platform::ToUtf8(state.totals), "Total: 2 photos/00:00:10  Bkgnd Music: 00:00:00");

  host.answers = {BoxAnswer::No};
  EXPECT_TRUE(commands->New());
  EXPECT_EQ(Photos(), 0);
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled");
  EXPECT_TRUE(commands->Untitled());
  EXPECT_THAT(host.calls, Contains("THLoadProject(1)"));
  EXPECT_FALSE(state[Control::DelAPix].enabled);
  EXPECT_FALSE(state[Control::PubSwf].enabled);

  // Yes on an untitled project saves through Save As first.
  AddPhotos(2);
  host.answers = {BoxAnswer::Yes};
  host.chosen_files = {PathIn("kept.tvp")};
  EXPECT_TRUE(commands->New());
  EXPECT_EQ(Photos(), 0);
  ASSERT_TRUE(PFLoad(file, PathIn("kept.tvp").c_str()));
  EXPECT_EQ(Photos(), 2);
}

// After Yes, a save that fails has to stop the command that asked, or the unsaved photo would be
// lost with the old project. Answer and path are set anew for each attempt, so that each one gets
// as far as the failing write.
TEST_F(CommandsTest, AFailingSaveKeepsTheProjectAndItsMark) {
  AddPhotos(1);
  host.answers = {BoxAnswer::Yes};
  host.chosen_files = {UnwritablePath()};
  EXPECT_FALSE(commands->New());
  EXPECT_THAT(host.calls, Contains(kSaveErrorBox));
  EXPECT_EQ(Photos(), 1);
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled*");
  EXPECT_TRUE(commands->Untitled());

  // Neither Open nor Close goes on after the failed save.
  const std::u16string other = PathIn("other.tvp");
  host.answers = {BoxAnswer::Yes};
  host.chosen_files = {UnwritablePath()};
  EXPECT_FALSE(commands->OpenProject(other));
  host.answers = {BoxAnswer::Yes};
  host.chosen_files = {UnwritablePath()};
  EXPECT_FALSE(commands->Close());
  EXPECT_EQ(Photos(), 1);

  // Save As cancelled: still untitled and marked.
  host.chosen_files.clear();
  EXPECT_FALSE(commands->Save());
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled*");
}

TEST_F(CommandsTest, OpenProjectFollowsTheLoadedNotification) {
  const std::u16string saved = SavedProject("trip.tvp", 2);
  EXPECT_EQ(platform::ToUtf8(state.file_name), "trip.tvp");
  host.answers = {BoxAnswer::No};
  ASSERT_TRUE(commands->New());
  EXPECT_FALSE(state[Control::DelAPix].enabled);

  host.chosen_files = {saved};
  EXPECT_TRUE(commands->Open());
  EXPECT_EQ(platform::ToUtf8(state.file_name), "trip.tvp");
  EXPECT_FALSE(commands->Untitled());
  EXPECT_TRUE(state[Control::DelAPix].enabled);  // set by the loaded notification
  EXPECT_TRUE(state[Control::PubSwf].enabled);
  EXPECT_EQ(platform::ToUtf8(state.totals), "Total: 2 photos/00:00:10  Bkgnd Music: 00:00:00");
  EXPECT_THAT(host.calls, Contains("THLoadProject(0)"));
  EXPECT_THAT(host.calls, Contains("TEClear"));

  // A titled project: Save writes in place and drops the mark.
  AddPhotos(1);
  EXPECT_EQ(platform::ToUtf8(state.file_name), "trip.tvp*");
  EXPECT_TRUE(commands->Save());
  EXPECT_EQ(platform::ToUtf8(state.file_name), "trip.tvp");
}

TEST_F(CommandsTest, AnUnreadableProjectGivesAnErrorAndANewProject) {
  testing_support::WriteString(dir.Path() / "broken.tvp", "not a project");
  EXPECT_FALSE(commands->OpenProject(PathIn("broken.tvp")));
  EXPECT_THAT(host.calls, Contains("box:This project cannot be opened. The file is missing, damaged or not a "
                                   "Tavrino project.|Error"));
  EXPECT_THAT(host.calls, Not(Contains(kChangedBox)));
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled");
  EXPECT_TRUE(commands->Untitled());
  EXPECT_EQ(testing_support::ReadString(dir.Path() / "broken.tvp"), "not a project");
}

// The text has two %s, filled in one pass: the file name goes to the first and the line break to
// the second. A %s inside the file name is not filled in turn; otherwise the line break would land
// in the name and be missing before the question.
TEST_F(CommandsTest, LanguageTextsTakeTheirArgumentsForPercentSOnly) {
  // A file name with format characters of its own comes out as it is.
  EXPECT_EQ(platform::ToUtf8(UiTextWith(u"FUI_PUBFILEEXIST", {u"/tmp/100%d %s.swf", u"\n"})),
            "The file /tmp/100%d %s.swf already exists.\nDo you want to replace it?");
  EXPECT_EQ(platform::ToUtf8(UiTextWith(u"FUI_PUBFILEEXIST", {})), "The file  already exists.Do you want to replace it?");
}

TEST_F(CommandsTest, CloseAsksOnlyAboutChanges) {
  EXPECT_TRUE(commands->Close());
  EXPECT_THAT(host.calls, IsEmpty());
  AddPhotos(1);
  host.answers = {BoxAnswer::Cancel};
  EXPECT_FALSE(commands->Close());
  host.answers = {BoxAnswer::Yes};  // Save As cancelled
  EXPECT_FALSE(commands->Close());
  host.answers = {BoxAnswer::No};
  EXPECT_TRUE(commands->Close());
}

TEST_F(CommandsTest, FolderListingTakesPictureFilesOnly) {
  fs::create_directories(dir.Path() / "pics/d.jpg");
  // The ending is matched without regard to case, so a.JPG, b.Png and c.jpeg count; d.gif, e.jp
  // and the hidden file do not, nor does the folder named d.jpg.
  for (const char* name : {"a.JPG", "b.Png", "c.jpeg", "d.gif", "e.jp", ".hidden.jpg"})
    testing_support::WriteString(dir.Path() / "pics" / name, "x");
  fs::create_directories(dir.Path() / "pics/sub");
  const std::u16string pics = PathIn("pics");
  const std::u16string empty = PathIn("pics/sub");

  commands->OnFolderSelected(pics);  // the viewer does not exist yet
  EXPECT_THAT(host.calls, IsEmpty());
  commands->OnBrowseViewerCreated(pics);
  ASSERT_EQ(host.browser_photos.size(), 3u);
  EXPECT_EQ(host.browser_photos[0].caption, u"a.JPG");
  EXPECT_EQ(host.browser_photos[1].caption, u"b.Png");
  EXPECT_EQ(host.browser_photos[2].caption, u"c.jpeg");
  EXPECT_EQ(host.browser_photos[2].path, PathIn("pics/c.jpeg"));
  EXPECT_TRUE(state[Control::AddAPix].enabled);

  host.calls.clear();
  // The folder already shown is not listed again, so the viewer gets no call. An empty path clears
  // the viewer and also forgets the folder, which is why pics loads again just after.
  commands->OnFolderSelected(pics);
  EXPECT_THAT(host.calls, IsEmpty());
  commands->OnFolderSelected(u"");
  EXPECT_THAT(host.calls, ElementsAre("ClearViewer"));
  EXPECT_FALSE(state[Control::AddAPix].enabled);
  commands->OnFolderSelected(pics);
  EXPECT_EQ(host.browser_photos.size(), 3u);
  commands->OnFolderSelected(empty);
  EXPECT_TRUE(host.browser_photos.empty());
  EXPECT_FALSE(state[Control::AddAPix].enabled);
  commands->OnFolderSelected(PathIn("missing"));
  EXPECT_TRUE(host.browser_photos.empty());
}

// A link counts by what it points to but is listed under its own name: link.png leads to a file
// and stays, dangling.png leads nowhere and folder.jpg to a folder, so both drop out. The names
// are sorted here so that the check does not rest on the order of the listing.
TEST(ListPicturesTest, FollowsLinksToFiles) {
  testing_support::TempDir dir;
  testing_support::WriteString(dir.Path() / "real.png", "x");
  fs::create_symlink(dir.Path() / "real.png", dir.Path() / "link.png");
  fs::create_symlink(dir.Path() / "gone.png", dir.Path() / "dangling.png");
  fs::create_directory(dir.Path() / "folder");
  fs::create_directory_symlink(dir.Path() / "folder", dir.Path() / "folder.jpg");
  std::vector<std::u16string> names;
  for (const tagPhoto& photo : ListPictures(dir.Path())) names.push_back(photo.caption);
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre(u"link.png", u"real.png"));
}

// The storyline as the main window commands it: every command goes to the control.
class ControlCommands final : public StorylineCommands {
 public:
  explicit ControlCommands(projara_test::RecordingTimeline& control) : control_(control) {}
  std::int32_t Command(int code, std::uintptr_t wParam, std::intptr_t lParam) override {
    return static_cast<std::int32_t>(control_.Command(code, wParam, lParam));
  }
  void Redraw() override { control_.Refresh(); }

 private:
  projara_test::RecordingTimeline& control_;
};

TEST_F(CommandsTest, AddRemoveAndApplyReachTheStoryline) {
  // The control records each command; what its lParam points to is read while it is valid.
  projara_test::RecordingTimeline control;
  std::vector<std::string> carried;  // the file names of an insert, the effect name of an apply
  control.onCommand = [&](int code, std::uintptr_t wParam, std::intptr_t lParam) -> std::intptr_t {
    std::string text;
    if (code == TLC_INSERT_FILES) {
      const auto* paths = reinterpret_cast<const char16_t* const*>(lParam);
      // The low 16 bits of wParam count the paths and the bits above carry the insert mode, so
      // 0x00070002 means two paths in mode 7.
      for (std::uintptr_t i = 0; i < (wParam & 0xFFFF); ++i) {
        text += (i ? " " : "") + fs::path(platform::ToUtf8(paths[i])).filename().string();
      }
    } else if (code == TLC_APPLY_EFFECT_SELECTED) {
      text = platform::ToUtf8(reinterpret_cast<const char16_t*>(lParam));
    }
    carried.push_back(text);
    return 0;
  };
  TimelineBridge* bridge = EFTCreate(&control, file);
  ASSERT_NE(bridge, nullptr);
  ControlCommands storyline(control);
  // A second presenter on the same project and state, with storyline in the third slot where the
  // fixture has the fake, so that storyline commands go to the recording control.
  CommandPresenter presenter(file, window, state, notifications, {host, host, storyline, host, host, host},
                             TransitionLibraryCatalog(), [](std::int32_t) { return 0; });
  host.browser_photos.resize(3);
  for (std::size_t i = 0; i < 3; ++i) host.browser_photos[i].path = PathIn(("p" + std::to_string(i) + ".jpg").c_str());
  // Picked backwards to show that Add keeps the order of selection: p2.jpg goes before p0.jpg.
  // AddAll ignores the selection and takes all three in list order.
  host.browser_selection = {2, 0};
  presenter.OnBrowseSelectionChanged();
  EXPECT_TRUE(state[Control::AddPix].enabled);
  host.effect_selected = true;
  host.effect.name = u"Wipe";
  control.calls.clear();

  presenter.Add();  // the selection in its order, inserted at the end (mode 7)
  // The control added no clip, so the project has no photo, but the buttons follow Add.
  EXPECT_TRUE(state[Control::PubSwf].enabled);
  EXPECT_FALSE(state[Control::DelAPix].enabled);
  presenter.AddAll();
  presenter.Remove();
  presenter.ApplyToSelected();  // 2000 ms
  // Each entry shows the command code and its wParam: AddAll sends three paths as 0x00070003, and
  // ApplyToSelected sends its 2000 ms as 0x7d0.
  EXPECT_THAT(control.calls, ElementsAre("command 5014 0x00070002", "command 5014 0x00070003", "command 5001 0x00000000",
                                         "command 5007 0x000007d0"));
  EXPECT_THAT(carried, ElementsAre("p2.jpg p0.jpg", "p0.jpg p1.jpg p2.jpg", "", "Wipe"));
  EFTDestroy(bridge);
}

TEST_F(CommandsTest, RemoveAllAsksFirst) {
  AddPhotos(1);
  host.calls.clear();
  host.answers = {BoxAnswer::No};
  // A planted text: finding the real totals after No shows that RemoveAll refreshes them even when
  // nothing was removed.
  state.totals = u"x";
  commands->RemoveAll();
  EXPECT_THAT(host.calls, ElementsAre("box:Remove all photos from the storyline?|Confirm"));
  EXPECT_EQ(platform::ToUtf8(state.totals), "Total: 1 photo/00:00:06  Bkgnd Music: 00:00:00");

  host.calls.clear();
  host.answers = {BoxAnswer::Yes};
  commands->RemoveAll();
  EXPECT_THAT(host.Actions(), ElementsAre("box:Remove all photos from the storyline?|Confirm",
                                          "timeline:" + std::to_string(TLC_DELETE_ALL), "TEClear"));
  EXPECT_FALSE(state[Control::DelPix].enabled);
}

// A transition sits at the head of the photo it leads into, so the first photo gets none and a
// single photo leaves nothing to do but redraw. With three photos, indexes 1 and 2 get "Wipe"; a
// null transition and one with an empty name both count as none.
TEST_F(CommandsTest, ApplyToAllOnOneAndOnThreePhotos) {
  host.effect_selected = true;
  host.effect.name = u"Wipe";
  AddPhotos(1);
  host.calls.clear();
  commands->ApplyToAll();
  EXPECT_THAT(host.calls, ElementsAre("Redraw"));
  AddPhotos(2);
  commands->ApplyToAll();
  ASSERT_EQ(Photos(), 3);
  EXPECT_TRUE(IEGetHeadTrans(PDGetElement(Project(), 0, 0)) == nullptr ||
              IEGetHeadTrans(PDGetElement(Project(), 0, 0))->strTransID[0] == 0);
  for (int index : {1, 2}) {
    const TransParam* transition = IEGetHeadTrans(PDGetElement(Project(), 0, index));
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(platform::ArrayText(transition->strTransID), u"Wipe");
  }
}

TEST_F(CommandsTest, RandomizeAllWithoutEffectsSetsNothing) {
  AddPhotos(3);
  // The chooser answers 0 even for an empty catalog, where no entry 0 exists, so RandomizeAll has
  // to notice the empty catalog and leave the photos without transitions.
  CommandPresenter noEffects(file, window, state, notifications, {host, host, host, host, host, host},
                             EffectCatalog{[] { return 0; }, [](std::int32_t, TranEffectDataForUI*) { return false; }},
                             [](std::int32_t) { return 0; });
  noEffects.RandomizeAll();
  for (int index : {1, 2}) {
    const TransParam* transition = IEGetHeadTrans(PDGetElement(Project(), 0, index));
    EXPECT_TRUE(transition == nullptr || transition->strTransID[0] == 0);
  }
  commands->RandomizeAll();  // the first effect of the transition library each time
  TranEffectDataForUI first{};
  ASSERT_TRUE(GetTranEffectData(0, &first));
  EXPECT_EQ(platform::ArrayText(IEGetHeadTrans(PDGetElement(Project(), 0, 2))->strTransID),
            platform::ArrayText(first.Name));
}

}  // namespace
}  // namespace tvr

namespace tvr {
namespace {

TEST_F(CommandsTest, StartWithAProjectRegistersBeforeLoading) {
  const std::u16string saved = SavedProject("start.tvp", 2);
  // A fresh start: the window is not registered yet.
  PFUnregistNotifyHwnd(file, window);
  PFLoad(file, u"");
  MainWindowState fresh;
  // Drops what SavedProject left in the state. The window is unregistered at this point, so the
  // name and buttons checked below must come from OpenAtStart and the notifications it lets
  // through.
  state = fresh;
  OpenAtStart(*commands, file, window, platform::ToUtf8(saved));
  EXPECT_EQ(platform::ToUtf8(state.file_name), "start.tvp");
  EXPECT_TRUE(state[Control::DelAPix].enabled);
  EXPECT_TRUE(state[Control::RandomAll].enabled);
  AddPhotos(1);
  EXPECT_EQ(platform::ToUtf8(state.file_name), "start.tvp*");

  PFUnregistNotifyHwnd(file, window);
  host.answers = {BoxAnswer::No};
  OpenAtStart(*commands, file, window, "");
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled");
  EXPECT_EQ(Photos(), 0);
  AddPhotos(1);
  EXPECT_EQ(platform::ToUtf8(state.file_name), "Untitled*");
}

TEST(SessionTest, PhotoPathIsStoredAndReadBack) {
  // Without a usable PhotoPath the tree opens at the user's pictures, or at home when there is no
  // such folder.
  testing_support::TempDir dir;
  const std::u16string pictures = platform::ToUtf16((dir.Path() / "Pictures").string());
  const std::u16string home = platform::ToUtf16(dir.Path().string());
  ASSERT_TRUE(InitGlobalConfig());
  EXPECT_EQ(StartFolder(pictures, home), home);
  fs::create_directories(dir.Path() / "Pictures");
  EXPECT_EQ(StartFolder(pictures, home), pictures);
  const std::u16string folder = platform::ToUtf16((dir.Path() / "shows").string());
  fs::create_directories(dir.Path() / "shows");
  EXPECT_TRUE(StorePhotoPath(folder));
  // Closing and opening the configuration again makes the next check read the stored value and not
  // one still in memory.
  ShutdownGlobalConfig();
  ASSERT_TRUE(InitGlobalConfig());
  EXPECT_EQ(StartFolder(pictures, home), folder);
  // Storing does not check the path: it succeeds for a missing folder and for 601 characters, and
  // StartFolder passes over such a value when it reads it.
  EXPECT_TRUE(StorePhotoPath(folder + u"/gone"));
  EXPECT_EQ(StartFolder(pictures, home), pictures);
  EXPECT_TRUE(StorePhotoPath(u"/" + std::u16string(600, u'a')));  // longer than the buffer
  EXPECT_EQ(StartFolder(pictures, home), pictures);
  ShutdownGlobalConfig();
}

// Both folders get the same two files; a also holds a link to a folder and b a real one. The link
// is removed as an entry without touching its target, so a goes away, while b loses its files but
// stays because sub is left in it. A missing folder is no error.
TEST(SessionTest, ClearTempFolderRemovesFilesThenTheFolder) {
  testing_support::TempDir dir;
  const fs::path onlyFiles = dir.Path() / "a";
  const fs::path withFolder = dir.Path() / "b";
  fs::create_directories(onlyFiles);
  fs::create_directories(withFolder / "sub");
  for (const fs::path& folder : {onlyFiles, withFolder}) {
    testing_support::WriteString(folder / "Preview.swf", "x");
    testing_support::WriteString(folder / "TransEft.swf", "x");
  }
  fs::create_directory_symlink(withFolder / "sub", onlyFiles / "link");
  ClearTempFolder(onlyFiles);
  ClearTempFolder(withFolder);
  EXPECT_FALSE(fs::exists(onlyFiles));
  EXPECT_TRUE(fs::exists(withFolder / "sub"));
  EXPECT_FALSE(fs::exists(withFolder / "Preview.swf"));
  ClearTempFolder(dir.Path() / "missing");
  EXPECT_EQ(PreviewFolder().filename(), "TVRtmp");
}

}  // namespace
}  // namespace tvr
