// The Theme panel through its exports and its operations, with the real project library, the
// installed themes of the build's resource folder and real sound files: every choice lands in
// the project as the export job reads it.
#include <gtest/gtest.h>

#include <cmath>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "media_test_files.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "tessivo/tessivo.h"
#include "qt_test_application.h"
#include "test_support.h"
#include "theme/theme.h"
#include "theme_model.h"
#include "theme_panel.h"

namespace {

namespace fs = std::filesystem;

// Counts the project's notifications by code.
struct Project {
  // Member initialisers run before this body, so file exists and codes is empty by the time the
  // window is made and registered. The handler captures this, so a Project must stay where it was
  // built.
  Project() {
    window = platform::CreateMessageWindow([this](HWND, UINT message, WPARAM code, LPARAM) -> LRESULT {
      if (message == WM_PROJECT_NOTIFY) codes.push_back(static_cast<int>(code));
      return 0;
    });
    PFRegistNotifyHwnd(file, window);
  }
  // Notifications are switched off before their window goes, and the file is destroyed last
  // because the unregistering still needs it.
  ~Project() {
    PFUnregistNotifyHwnd(file, window);
    platform::DestroyWindow(window);
    PFDestroy(file);
  }
  // Asks the library on every call instead of keeping the pointer, so the tests hold none across a
  // PFLoad.
  ProjectData* Data() const { return PFGetProjectData(file); }
  ProjectFile* file = PFCreate();
  HWND window = nullptr;
  std::vector<int> codes;
};

// A second of silence as a WAV file, and 50 MPEG-1 layer III frames (1.3 s).
fs::path Wav(const testing_support::TempDir& dir, const char* name) {
  // 22050 * 4 is 88200 zero bytes; the MusicList test relies on them measuring 1.0 s.
  media_test::WavLayout layout;
  layout.data.assign(22050 * 4, 0);
  testing_support::WriteBytes(dir / name, media_test::WavFile(layout));
  return dir / name;
}
fs::path Mp3(const testing_support::TempDir& dir, const char* name) {
  // An MPEG-1 layer III frame holds 1152 samples, so 50 frames at 44100 Hz last 57600 / 44100 =
  // 1.306 s, the figure MusicList adds up.
  testing_support::WriteBytes(dir / name, media_test::Frames(media_test::FrameHeader(3, 1, 9, 0, false), 50));
  return dir / name;
}
std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// One choice has to land in three records: the show's template data, the opening and the ending.
// Each is read back through the project library and not through the model, so a choice the model
// merely remembered would fail.
TEST(ThemeModel, TemplateChoiceReachesTheShowAndBothTitleMovies) {
  Project project;
  theme::ThemeModel model;
  EXPECT_FALSE(model.SetProjectFile(nullptr));
  ASSERT_TRUE(model.SetProjectFile(project.file));
  model.ListTemplates();
  const auto& templates = model.Templates();
  ASSERT_GE(templates.size(), 3u);  // none and the two themes that ship
  EXPECT_EQ(templates[0].id, u"");
  EXPECT_EQ(model.ChosenTemplate(), 0u);

  const std::size_t chosen = 1;
  ASSERT_TRUE(model.ChooseTemplate(chosen));
  TTemplate param{};
  // The expected areas and scene size come from the theme library, so the test holds for whichever
  // theme stands at index 1.
  ASSERT_TRUE(GetTemplateParam(templates[chosen].id.c_str(), &param));
  TemplateData data{};
  PDGetTemplateData(project.Data(), &data);
  EXPECT_EQ(platform::ArrayText(data.id), templates[chosen].id);
  EXPECT_EQ(data.photo_area[2], param.Param.PhotoArea[2]);
  EXPECT_EQ(data.text_area[1], param.Param.TextArea[1]);
  EXPECT_EQ(data.scene_size[0], param.Param.SceneWidth);
  EXPECT_EQ(data.scene_size[1], param.Param.SceneHeight);
  PreludeData prelude{};
  PDGetPreludeData(project.Data(), &prelude);
  EXPECT_EQ(platform::ArrayText(prelude.template_), templates[chosen].id);
  EndTitleData ending{};
  PDGetEndTitleData(project.Data(), &ending);
  EXPECT_EQ(platform::ArrayText(ending.template_), templates[chosen].id);
  EXPECT_EQ(model.ChosenTemplate(), chosen);

  // None again: the default areas and no template anywhere.
  ASSERT_TRUE(model.ChooseTemplate(0));
  // data still holds the chosen theme here, so these checks also show that the record is written
  // over and not left as it was.
  PDGetTemplateData(project.Data(), &data);
  EXPECT_EQ(platform::ArrayText(data.id), u"");
  EXPECT_EQ(data.scene_size[0], 720);
  EXPECT_EQ(data.photo_area[0], 100);
  // Indexes run from 0 to size - 1; the size itself is the first one refused.
  EXPECT_FALSE(model.ChooseTemplate(templates.size()));
}

// The title is looked up in two places, as the project's own title and in the opening's record;
// the other texts are looked up in the record of the opening or the ending.
TEST(ThemeModel, TitleTexts) {
  Project project;
  theme::ThemeModel model;
  model.SetProjectFile(project.file);
  model.SetTitle(u"Summer");
  model.SetDirector(u"Ana");
  model.SetStarring(u"Us");
  // The model stores the line break as it is given. Turning a widget's plain line feed into this
  // pair is checked in the panel test below.
  model.SetMotive(u"Sea\r\nSun");
  model.SetEndStarring(u"Everyone");
  EXPECT_EQ(platform::ToUtf8(PDGetTitle(project.Data())), "Summer");
  PreludeData prelude{};
  PDGetPreludeData(project.Data(), &prelude);
  EXPECT_EQ(platform::ArrayText(prelude.title.text), u"Summer");
  EXPECT_EQ(platform::ArrayText(prelude.director.text), u"Ana");
  EXPECT_EQ(platform::ArrayText(prelude.starring.text), u"Us");
  EXPECT_EQ(platform::ArrayText(prelude.motive.text), u"Sea\r\nSun");
  EndTitleData ending{};
  PDGetEndTitleData(project.Data(), &ending);
  EXPECT_EQ(platform::ArrayText(ending.starring.text), u"Everyone");
  const theme::TitleTexts texts = model.Texts();
  EXPECT_EQ(texts.director, u"Ana");
  EXPECT_EQ(texts.endStarring, u"Everyone");
  // A text longer than the record holds is cut, never overrun.
  model.SetDirector(std::u16string(5000, u'x'));
  // Of the 5000 characters given, 1023 come back, so a caller that needs the stored text has to
  // read it again.
  EXPECT_EQ(model.Texts().director.size(), 1023u);
  // Asks for at least one notification and leaves open how many the setters raise.
  EXPECT_NE(std::count(project.codes.begin(), project.codes.end(), PFN_TITLE_CHANGED), 0);
}

TEST(ThemeModel, MusicList) {
  Project project;
  testing_support::TempDir dir;
  theme::ThemeModel model;
  // This file is not there either, yet the answer is NoProject: the missing project is reported
  // ahead of any trouble with the path.
  EXPECT_EQ(model.AddMusic(u"/x.mp3"), theme::AddMusicResult::NoProject);
  model.SetProjectFile(project.file);
  const fs::path wav = Wav(dir, "one.wav");
  // The upper-case extension is deliberate: it must be accepted like a lower-case one.
  const fs::path mp3 = Mp3(dir, "two.MP3");
  // The extension fits but the content does not, so a check of the name alone would let this file
  // through.
  testing_support::WriteString(dir / "broken.mp3", "not a sound at all");
  EXPECT_EQ(model.AddMusic(U16(wav)), theme::AddMusicResult::Added);
  EXPECT_EQ(model.AddMusic(U16(mp3)), theme::AddMusicResult::Added);
  EXPECT_EQ(model.AddMusic(U16(dir / "broken.mp3")), theme::AddMusicResult::NotSound);
  EXPECT_EQ(model.AddMusic(U16(dir / "missing.wav")), theme::AddMusicResult::NotSound);
  // A folder and a name of 2000 characters get the same answer as a missing file. None of the four
  // refusals may leave an entry, which the count of 2 below confirms.
  EXPECT_EQ(model.AddMusic(U16(dir.Path())), theme::AddMusicResult::NotSound);
  EXPECT_EQ(model.AddMusic(std::u16string(2000, u'a')), theme::AddMusicResult::NotSound);
  ASSERT_EQ(PDGetBkgndMusicCount(project.Data()), 2);
  AudioItem item{};
  ASSERT_EQ(PDGetBkmusic(project.Data(), 0, &item), 1);
  EXPECT_EQ(platform::ArrayText(item.filename), U16(wav));
  // The record of a fresh entry holds -1 for its length and begin time, while the model still
  // reports about 1.0 s for it: the measured length is not read from this field.
  EXPECT_EQ(item.length, -1.0);
  EXPECT_EQ(item.begin_time, -1.0);
  EXPECT_EQ(item.volume, 100);
  EXPECT_NEAR(model.MusicSeconds(), 1.0 + 1.306, 0.01);
  EXPECT_NEAR(model.Music()[0].seconds, 1.0, 0.01);

  // Moves within the list; none past either end.
  EXPECT_FALSE(model.MoveMusic(0, -1));
  EXPECT_FALSE(model.MoveMusic(1, 1));
  // The second argument is a step and not a target: (0, 1) swaps the two entries and (1, -1) swaps
  // them back.
  EXPECT_TRUE(model.MoveMusic(0, 1));
  EXPECT_EQ(model.Music()[0].path, U16(mp3));
  EXPECT_TRUE(model.MoveMusic(1, -1));
  EXPECT_EQ(model.Music()[0].path, U16(wav));

  EXPECT_TRUE(model.SetVolume(1, 40));
  // A volume above the range is cut and still counts as success: 250 is read back as 100. A wrong
  // index is what makes the call fail.
  EXPECT_TRUE(model.SetVolume(0, 250));
  EXPECT_FALSE(model.SetVolume(2, 50));
  EXPECT_EQ(model.Music()[1].volume, 40);
  EXPECT_EQ(model.Music()[0].volume, 100);

  EXPECT_FALSE(model.RemoveMusic(2));
  EXPECT_TRUE(model.RemoveMusic(0));
  ASSERT_EQ(model.Music().size(), 1u);
  EXPECT_EQ(model.Music()[0].path, U16(mp3));
  EXPECT_NE(std::count(project.codes.begin(), project.codes.end(), PFN_BKGND_MUSIC_CHANGED), 0);
}

// Follows one panel from creation to destruction through the exports. The steps build on each
// other: the music row selected, moved and changed in one step is the one the next step works on.
TEST(ThemeExports, PanelLifecycleAndWidgets) {
  testing_support::TestApplication();
  Project project;
  QWidget page;
  HWND pageWindow = platform::CreateWidgetWindow(page);
  EXPECT_FALSE(THSetProjectFile(project.file));  // no panel yet
  HWND panelWindow = THCreateForm(nullptr, pageWindow, 0, 27, 900, 500);
  ASSERT_NE(panelWindow, nullptr);
  // The second call returns the existing panel and ignores its rectangle; the geometry checked
  // below is still the first one.
  EXPECT_EQ(THCreateForm(nullptr, pageWindow, 0, 0, 10, 10), panelWindow);  // one panel per process
  auto* panel = dynamic_cast<theme::ThemePanel*>(platform::WidgetOfWindow(panelWindow));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), &page);
  EXPECT_EQ(panel->geometry(), QRect(0, 27, 900, 500));
  EXPECT_FALSE(THSetProjectFile(nullptr));
  ASSERT_TRUE(THSetProjectFile(project.file));
  THLoadProject(1);

  // Loading shows the project's texts without changing the project.
  project.codes.clear();
  PDSetTitle(project.Data(), u"Loaded title");
  // Drops the notification of PDSetTitle itself, so whatever is counted after THSetActive comes
  // from the panel.
  project.codes.clear();
  THSetActive(1);
  // The widgets are found by object name, so renaming one in the panel breaks these lookups.
  auto* title = panel->findChild<QLineEdit*>("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Loaded title");
  // Filling a line edit emits its change signal; an empty list shows the panel did not take that
  // for an edit and write it back.
  EXPECT_TRUE(project.codes.empty());

  // A real key press takes the path of a user's edit. Setting a line edit's text leaves the cursor
  // at its end, so the character is appended.
  QTest::keyClicks(title, "!");
  EXPECT_EQ(platform::ToUtf8(PDGetTitle(project.Data())), "Loaded title!");
  auto* motive = panel->findChild<QPlainTextEdit*>("motive");
  motive->setPlainText("By the sea\nat dawn");
  PreludeData prelude{};
  PDGetPreludeData(project.Data(), &prelude);
  EXPECT_EQ(platform::ArrayText(prelude.motive.text), u"By the sea\r\nat dawn");

  auto* templates = panel->findChild<QListWidget*>("templates");
  ASSERT_GE(templates->count(), 3);
  EXPECT_EQ(templates->item(0)->text(), "None");
  // Row numbers and indexes into Templates() are the same, with "None" as row 0.
  templates->setCurrentRow(2);
  TemplateData data{};
  PDGetTemplateData(project.Data(), &data);
  EXPECT_EQ(platform::ArrayText(data.id), panel->Model().Templates()[2].id);

  testing_support::TempDir dir;
  // c.txt is never written to the folder. It must be refused by name in the status line without
  // stopping the two good files.
  panel->AddMusicFiles({QString::fromStdString(Wav(dir, "a.wav").string()), QString::fromStdString(Mp3(dir, "b.mp3").string()),
                        QString::fromStdString((dir / "c.txt").string())});
  auto* music = panel->findChild<QListWidget*>("music");
  ASSERT_EQ(music->count(), 2);
  EXPECT_TRUE(panel->findChild<QLabel*>("musicStatus")->text().contains("c.txt"));
  music->setCurrentRow(0);
  panel->findChild<QPushButton*>("musicDown")->click();
  EXPECT_EQ(panel->Model().Music()[1].path, U16(dir / "a.wav"));
  // The selection follows the moved entry to row 1, so the slider and the remove button below act
  // on a.wav.
  EXPECT_EQ(music->currentRow(), 1);
  panel->findChild<QSlider*>("volume")->setValue(30);
  EXPECT_EQ(panel->Model().Music()[1].volume, 30);
  EXPECT_TRUE(music->item(1)->text().contains("30 %"));
  panel->findChild<QPushButton*>("removeMusic")->click();
  EXPECT_EQ(PDGetBkgndMusicCount(project.Data()), 1);

  auto* total = panel->findChild<QLabel*>("musicTotal");
  ASSERT_NE(total, nullptr);
  const double seconds = PDGetBkMusicLength(project.Data());
  ASSERT_GT(seconds, 0.5);
  // Only b.mp3 is left, so about 1.306 s rounds to 1 and is padded to "Total: 0:01". The fixed
  // "0:" suits totals below a minute.
  const QString musicTotal = QString("Total: 0:%1").arg(std::llround(seconds), 2, 10, QChar('0'));
  EXPECT_EQ(total->text(), musicTotal);
  const fs::path saved = dir / "music.tvp";
  ASSERT_GT(PFSaveAs(project.file, U16(saved).c_str()), 0);

  // A project opened later is shown as it is, its music total with it.
  ASSERT_EQ(PFLoad(project.file, u""), 0);
  THLoadProject(1);
  EXPECT_EQ(music->count(), 0);
  EXPECT_EQ(templates->currentRow(), 0);
  EXPECT_EQ(total->text(), "Total: 0:00");
  ASSERT_EQ(PFLoad(project.file, U16(saved).c_str()), 1);
  // The reload must refresh the widgets with 0 as its argument just as it did with 1.
  THLoadProject(0);
  EXPECT_EQ(music->count(), 1);
  EXPECT_EQ(total->text(), musicTotal);

  // A window that is not the panel's is refused, and the panel lives on for the next call.
  EXPECT_FALSE(THDestroyForm(pageWindow));
  // The widget pointers taken above must not be used after this call.
  EXPECT_TRUE(THDestroyForm(panelWindow));
  EXPECT_EQ(platform::WidgetOfWindow(panelWindow), nullptr);
  EXPECT_FALSE(THSetProjectFile(project.file));
}

}  // namespace
