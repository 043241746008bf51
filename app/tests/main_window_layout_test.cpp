// The main window in the test's own process on an X display of its own (Xvfb), read from its
// widget tree. At the Restore size (800 x 600) and at 1920 x 1080 every control of the Edit and
// Theme pages lies whole inside the window and inside its parent, and no two controls overlap;
// Maximise and Restore each leave the other's button showing. F1 with the focus in an empty photo
// viewer and in the movie player opens the user guide. Then a walk on real photos (Debian's
// mate-backgrounds, a portrait cut from a wide one): a photo is edited (colour filter, a quarter
// turn, crop) and its storyline clip shows it edited, as the narration dialog does; a narration
// recorded from a private sound server lengthens the show and the status strip says so at once;
// the Publish page's preview is not started again by a visit to Browse; an effect preview leaves
// the Publish page's player empty with Replay and Stop disabled; the project saved and opened
// again shows the right totals on the status strip and the Theme page. Screenshots of the window
// are kept in the output folder (walk_*.png).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>

#include "bildex/bildex.h"
#include "child_process.h"
#include "dubbing_dialog.h"
#include "dubbing_model.h"
#include "edit_panel.h"
#include "image_show.h"
#include "photo_box.h"
#include "main_window.h"
#include "movie_view/movie_view.h"
#include "movie_view_testing.h"
#include "platform/folders.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/widget_window.h"
#include "platform/settings_file.h"
#include "platform/text.h"
#include "platform/window.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "pulse_server.h"
#include "test_support.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using movie_view_testing::WaitFor;
using testing_support::RunCommand;
using testing_support::ShellQuote;

bool displayStarted = false;
fs::path sandbox;  // HOME, the settings and the private temporary folder of the program

// Catches what the window hands the desktop to open as a local file (the user guide).
class FileOpener final : public QObject {
  Q_OBJECT
 public:
  FileOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  ~FileOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  std::vector<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

// A visible widget's rectangle in the window's coordinates.
QRect InWindow(const QWidget* widget, const QWidget* window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The controls of a page as a user sees them: visible widgets without visible children of their
// own, and the composite ones (boxes, lists, text boxes) whose parts are theirs.
void CollectControls(QWidget* widget, const QWidget* window, std::vector<QWidget*>& controls) {
  const bool composite = qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractScrollArea*>(widget) ||
                         qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractButton*>(widget);
  bool anyChild = false;
  if (!composite) {
    for (QObject* object : widget->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (!child || child->isWindow() || !child->isVisibleTo(window)) continue;
      anyChild = true;
      CollectControls(child, window, controls);
    }
  }
  if (composite || !anyChild) controls.push_back(widget);
}

std::string Describe(const QWidget* widget, const QWidget* window) {
  std::ostringstream out;
  const QRect r = InWindow(widget, window);
  out << widget->metaObject()->className() << " '" << widget->objectName().toStdString() << "'";
  if (const auto* label = qobject_cast<const QLabel*>(widget)) out << " \"" << label->text().toStdString() << "\"";
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) out << " \"" << button->text().toStdString() << "\"";
  out << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  return out.str();
}

// Every control of the page inside the window and inside its parent, and no two overlapping.
void ExpectPageFits(QWidget* page, QWidget* window, const std::string& what) {
  std::vector<QWidget*> controls;
  CollectControls(page, window, controls);
  ASSERT_GT(controls.size(), 10u) << what;
  const QRect inside = window->rect();
  for (QWidget* control : controls) {
    const QRect r = InWindow(control, window);
    EXPECT_FALSE(r.isEmpty()) << what << ": " << Describe(control, window);
    EXPECT_TRUE(inside.contains(r)) << what << ", outside the window: " << Describe(control, window);
    if (QWidget* parent = control->parentWidget()) {
      EXPECT_TRUE(parent->rect().contains(control->geometry())) << what << ", outside its parent: " << Describe(control, window);
    }
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QRect a = InWindow(controls[i], window);
      const QRect b = InWindow(controls[j], window);
      EXPECT_FALSE(a.intersects(b)) << what << ": " << Describe(controls[i], window) << " overlaps "
                                    << Describe(controls[j], window);
    }
  }
}

template <typename T = QWidget>
T* Named(QWidget* root, const char* name) {
  T* found = root->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The share of strongly coloured pixels in a part of a picture (a grey picture has none).
double ColouredShare(const QImage& image, const QRect& part) {
  int coloured = 0, all = 0;
  for (int y = part.top(); y <= part.bottom(); ++y) {
    for (int x = part.left(); x <= part.right(); ++x) {
      if (!image.valid(x, y)) continue;
      const QColor c = image.pixelColor(x, y);
      ++all;
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++coloured;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(coloured) / all;
}

// What a widget of the window shows, taken from the window (a movie view moved between pages
// does not always render itself again for a grab of its own).
QImage Shown(QWidget& window, const QWidget* widget) {
  return window.grab(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size())).toImage();
}

// The preview players' movie view (the Text Effect dialog has one of its own).
movie_view::MovieView* PreviewView(QWidget& window) {
  for (movie_view::MovieView* view : window.findChildren<movie_view::MovieView*>())
    if (view->window() == &window) return view;
  return nullptr;
}

void KeepScreenshot(QWidget& window, const char* name) {
  testing_support::TempDir unused;
  window.grab().save(QString::fromStdString((testing_support::OutputDir(unused) / name).string()));
}

class MainWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(displayStarted) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    window_ = new tvr::MainWindow(tvr::LinkPages{});
    window_->Start("");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  // Shows a page by its button, as a click does.
  static void ShowPage(int page) {
    auto* button = window_->findChild<QToolButton*>(QStringLiteral("page%1").arg(page));
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();
  }
  static QWidget* CurrentPage() { return window_->findChild<QStackedWidget*>()->currentWidget(); }

  static tvr::MainWindow* window_;
};

tvr::MainWindow* MainWindowTest::window_ = nullptr;

TEST_F(MainWindowTest, EditAndThemePagesFitAtTheRestoreSizeAndFullHd) {
  ASSERT_NE(window_, nullptr);
  tvr::MainWindow& window = *window_;
  struct Size {
    bool maximised;
    int width, height;
  };
  // The display is 1920 x 1080: maximised, the window fills it.
  for (const Size size : {Size{false, 800, 600}, Size{true, 1920, 1080}}) {
    SCOPED_TRACE(size.width);
    window.SetMaximised(size.maximised);
    ASSERT_TRUE(WaitFor([&] { return window.size() == QSize(size.width, size.height); }, 10s))
        << window.width() << "x" << window.height();
    // The window button of the other state shows, the one of this state does not.
    EXPECT_EQ(Named(&window, "btnMax")->isVisible(), !size.maximised);
    EXPECT_EQ(Named(&window, "btnRestore")->isVisible(), size.maximised);
    for (int page : {tvr::kPageEdit, tvr::kPageTheme}) {
      ShowPage(page);
      WaitFor([] { return false; }, 100ms);
      ExpectPageFits(CurrentPage(), &window, (page == tvr::kPageEdit ? "Edit at " : "Theme at ") + std::to_string(size.width));
      KeepScreenshot(window, page == tvr::kPageEdit ? (size.maximised ? "layout_edit_large.png" : "layout_edit_small.png")
                                                    : (size.maximised ? "layout_theme_large.png" : "layout_theme_small.png"));
    }
  }
  window.SetMaximised(true);
  ShowPage(tvr::kPageBrowse);
}

TEST_F(MainWindowTest, F1InAnEmptyViewerOpensTheUserGuide) {
  ASSERT_NE(window_, nullptr);
  tvr::MainWindow& window = *window_;
  ShowPage(tvr::kPageBrowse);
  FileOpener opener;
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The Browse page lists the empty Pictures folder of the test's home.
  QWidget* viewer = Named(&window, "phvAddPix");
  viewer->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() && viewer->isAncestorOf(QApplication::focusWidget()); }, 5s));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(fs::path(opener.opened.front().toLocalFile().toStdString()), tvr::UserGuide());
}

// ---- The walk.

// Photos cut from the wallpapers: the one edited, a wide one and a portrait, scaled down so the
// previews stay quick.
struct WalkPhoto {
  const char* source;
  const char* geometry;  // ImageMagick's crop of the source, or empty
  double begin, end;
};
constexpr WalkPhoto kWalkPhotos[] = {{"nature/FreshFlower.jpg", "", 0, 2},
                                     {"nature/Blinds.jpg", "", 2, 30},
                                     {"nature/YellowFlower.jpg", "900x1400+800+100", 30, 34}};
constexpr double kMusicSeconds = 20;

// The photos of kWalkPhotos cut into folder and twenty seconds of music, as the project's
// elements and music: at the walk's times, or six seconds each, starting four seconds apart.
void FillShow(ProjectData* data, const fs::path& folder, bool walkTimes) {
  const fs::path wallpapers = "/usr/share/backgrounds/mate";
  ASSERT_TRUE(fs::is_directory(wallpapers)) << "mate-backgrounds is missing (scripts/install-deps.sh installs it)";
  fs::create_directories(folder);
  int number = 0;
  for (const WalkPhoto& photo : kWalkPhotos) {
    const fs::path made = folder / ("photo" + std::to_string(number + 1) + ".jpg");
    const std::string crop = *photo.geometry ? std::string(" -crop ") + photo.geometry + " +repage" : std::string();
    ASSERT_EQ(RunCommand("convert " + ShellQuote((wallpapers / photo.source).string()) + crop +
                         " -resize '1000x1000>' -quality 90 " + ShellQuote(made.string())),
              0);
    BaseElement* element = PDInsertElement(data, 0, 0, nullptr);
    IESetFileName(element, platform::ToUtf16(made.string()).c_str());
    BESetBeginTime(element, walkTimes ? photo.begin : 4.0 * number);
    BESetEndTime(element, walkTimes ? photo.end : 4.0 * number + 6);
    ++number;
  }
  const fs::path music = folder / "music.wav";
  ASSERT_EQ(RunCommand("sox -n -r 22050 -c 1 -b 16 " + ShellQuote(music.string()) + " synth " +
                       std::to_string(static_cast<int>(kMusicSeconds)) + " sine 330 vol 0.2"),
            0);
  AudioItem item{};
  platform::CopyCut(platform::ToUtf16(music.string()), item.filename);
  item.begin_time = -1.0;
  item.length = kMusicSeconds;
  item.volume = 100;
  PDAddBkgndMusic(data, &item);
}

TEST_F(MainWindowTest, WalkOnRealPhotos) {
  ASSERT_NE(window_, nullptr);
  tvr::MainWindow& window = *window_;
  const fs::path folder = sandbox / "walk";

  // The project: three photos and twenty seconds of music.
  const fs::path project = folder / "walk.tvp";
  {
    ProjectFile* file = PFCreate();
    ASSERT_NO_FATAL_FAILURE(FillShow(PFGetProjectData(file), folder, true));
    ASSERT_GT(PFSaveAs(file, platform::ToUtf16(project.string()).c_str()), 0);
    PFDestroy(file);
  }
  const auto openProject = [&] {
    std::string path = project.string();
    const platform::COPYDATASTRUCT copy{tvr::kCopyDataOpenProject, static_cast<std::uint32_t>(path.size() + 1), path.data()};
    platform::SendMessage(window.Window(), platform::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  };
  auto* totals = Named<QLabel>(&window, "spnTotalPhoto");
  auto* fileName = Named<QLabel>(&window, "spnFileName");
  openProject();
  ASSERT_TRUE(WaitFor([&] { return totals->text() == "Total: 3 photos/00:00:34  Bkgnd Music: 00:00:20"; }, 30s))
      << totals->text().toStdString();

  // The first clip (the first two seconds of the storyline) shows a colourful photo.
  auto* scroller = Named(&window, "pnlTimeLine")->findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  QWidget* storyline = scroller->widget();
  // The top left of the first clip's thumbnail (the clip of 0 to 2 s in the upper row), above the
  // narration mark it gets later.
  const QRect firstThumbnail(12, 20, 20, 18);
  ASSERT_TRUE(WaitFor([&] { return ColouredShare(storyline->grab().toImage(), firstThumbnail) > 0.5; }, 30s))
      << ColouredShare(storyline->grab().toImage(), firstThumbnail);

  // The Edit page: grey, a quarter turn to the right, then a crop.
  ShowPage(tvr::kPageEdit);
  auto* panel = window.findChild<pavenna::EditPanel*>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(WaitFor([&] { return panel->Model().CurrentElement() != nullptr; }, 20s));
  pavenna::EditPanelModel& edit = panel->Model();
  edit.ColourChanged(3);
  ASSERT_TRUE(panel->Press(QStringLiteral("right")));
  // Turned, the photo is fitted to the view again: no scroll bar.
  EXPECT_FALSE(edit.View().Scroll(pavenna::ScrollBar::kHorizontal).shown);
  EXPECT_FALSE(edit.View().Scroll(pavenna::ScrollBar::kVertical).shown);
  edit.Crop();
  const pavenna::Rect picture = edit.View().PictureRect();
  edit.View().ButtonDown(picture.left + 10, picture.top + 10);
  edit.View().MouseMove(picture.right - 10, picture.bottom - 30, true);
  edit.View().ButtonUp(picture.right - 10, picture.bottom - 30);
  edit.Crop();
  ASSERT_EQ(IEGetFilterCount(edit.CurrentElement()), 3);
  // The clip shows the photo as edited: grey.
  EXPECT_TRUE(WaitFor([&] { return ColouredShare(storyline->grab().toImage(), firstThumbnail) < 0.02; }, 30s))
      << ColouredShare(storyline->grab().toImage(), firstThumbnail);
  KeepScreenshot(window, "walk_edited.png");
  KeepScreenshot(*storyline, "walk_edited_storyline.png");

  // The Text Effect dialog opens over the middle of the window. A caption shows in its box and in
  // the Edit view at the same place of the picture area and the same size (screenshots kept).
  TextItem caption{};
  platform::CopyCut(u"Hello", caption.text);
  platform::CopyCut(u"Arial", caption.font_name);
  caption.font_color = 0x0000FFFF;  // yellow
  caption.font_size = 30;
  caption.area[0] = 1000;
  caption.area[1] = 6000;
  IEAddInterestText(edit.CurrentElement(), &caption);
  edit.RefreshTextOverlay(edit.CurrentElement());
  QApplication::processEvents();
  KeepScreenshot(window, "walk_caption_view.png");
  QRect textEffect;
  QTimer::singleShot(0, [&] {
    WaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10s);
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      textEffect = dialog->frameGeometry();
      KeepScreenshot(*dialog, "walk_text_effect.png");
      dialog->close();
    }
  });
  ASSERT_TRUE(panel->Press(QStringLiteral("textsettings")));
  EXPECT_LE((textEffect.center() - window.frameGeometry().center()).manhattanLength(), 4)
      << textEffect.x() << "," << textEffect.y() << " in " << window.width() << "x" << window.height();

  // A narration of three seconds from a private sound server playing a tone: the narration
  // dialog shows the photo as edited (grey); the first photo grows to three seconds, and the
  // status strip says so as soon as the narration is stored.
  testing_support::PulseServer server(sandbox / "pulse");
  ASSERT_TRUE(server.Ready()) << server.Why();
  const auto tone = server.PlaySineTone(440);
  ASSERT_TRUE(tone);
  auto recorder = platform::SettingsFile::Load(platform::SettingsDir() / "recorder");
  recorder.Set("Source", testing_support::PulseServer::kMonitor);
  ASSERT_TRUE(recorder.Save());
  pavenna::DubbingDialog& dubbing = panel->Dubbing();
  double dialogColour = 1.0;
  bool stored = false;
  QTimer::singleShot(0, [&] {
    WaitFor([&] { return dubbing.isVisible(); }, 10s);
    const QRect photo = dubbing.Box().PictureRect().adjusted(4, 4, -4, -4);
    dialogColour = ColouredShare(dubbing.Box().grab().toImage(), photo);
    dubbing.Press(QStringLiteral("record"));
    WaitFor([] { return false; }, 2900ms);
    dubbing.Press(QStringLiteral("stop"));
    dubbing.Press(QStringLiteral("save"));
    stored = WaitFor([&] { return !dubbing.Model().Converting(); }, 60s);
    dubbing.Press(QStringLiteral("done"));
  });
  ASSERT_TRUE(panel->Press(QStringLiteral("record")));
  EXPECT_LT(dialogColour, 0.02) << "the narration dialog shows the photo unedited";
  ASSERT_TRUE(stored);
  AudioItem narration{};
  ASSERT_TRUE(IEGetDubbing(edit.CurrentElement(), &narration));
  ASSERT_NEAR(narration.length, 3.0, 0.45);
  EXPECT_EQ(totals->text(), "Total: 3 photos/00:00:35  Bkgnd Music: 00:00:20");

  // The Publish page's preview, then a visit to Browse: back on the Publish page the preview goes
  // on where it was (the wide green photo), never back to the grey first photo.
  ShowPage(tvr::kPagePublish);
  auto* preview = Named(&window, "pnlPreview");
  movie_view::MovieView* player = PreviewView(window);
  ASSERT_NE(player, nullptr);
  Named<QPushButton>(preview, "Preview")->click();
  const QRect middle(player->width() / 2 - 40, player->height() / 2 - 30, 80, 60);
  const auto playerColour = [&] { return ColouredShare(Shown(window, player), middle); };
  ASSERT_TRUE(WaitFor([&] { return player->isVisible() && playerColour() > 0.5; }, 120s)) << playerColour();
  ShowPage(tvr::kPageBrowse);
  WaitFor([] { return false; }, 300ms);
  ShowPage(tvr::kPagePublish);
  double least = 1.0;
  WaitFor([&] {
    least = std::min(least, playerColour());
    return false;
  }, 2500ms);
  EXPECT_GT(least, 0.3) << "the preview started again";
  KeepScreenshot(window, "walk_publish.png");

  // An effect preview of the first photo: the Publish page keeps an empty player whose Replay
  // and Stop are disabled; F1 with the focus in the movie player opens the user guide.
  ShowPage(tvr::kPageEffect);
  QTest::mouseClick(storyline, Qt::LeftButton, {}, firstThumbnail.center());
  auto* effectPreview = window.findChild<QPushButton*>(QStringLiteral("Effect Preview"));
  ASSERT_NE(effectPreview, nullptr);
  ASSERT_TRUE(WaitFor([&] { return effectPreview->isEnabled(); }, 10s));
  effectPreview->click();
  ASSERT_TRUE(WaitFor([&] { return player->isVisible() && !preview->isAncestorOf(player); }, 60s));
  {
    FileOpener opener;
    window.activateWindow();
    WaitFor([&] { return QApplication::focusWidget() && (QApplication::focusWidget() == player || player->isAncestorOf(QApplication::focusWidget())); },
            10s);
    ASSERT_TRUE(QApplication::focusWidget() == player || player->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(opener.opened.size(), 1u) << "F1 in the movie player";
  }
  ShowPage(tvr::kPagePublish);
  EXPECT_FALSE(Named<QPushButton>(preview, "Replay")->isEnabled());
  EXPECT_FALSE(Named<QPushButton>(preview, "Stop")->isEnabled());
  EXPECT_FALSE(preview->isAncestorOf(player) && player->isVisible());
  KeepScreenshot(window, "walk_publish_after_effect.png");

  // Saved and opened again: the totals, the Theme page's music total and the edited clip.
  QToolButton* save = nullptr;
  for (QToolButton* button : window.findChildren<QToolButton*>())
    if (button->text() == "Save") save = button;
  ASSERT_NE(save, nullptr);
  save->click();
  ASSERT_EQ(fileName->text(), "walk.tvp");
  openProject();
  ASSERT_TRUE(WaitFor([&] { return totals->text() == "Total: 3 photos/00:00:35  Bkgnd Music: 00:00:20"; }, 30s))
      << totals->text().toStdString();
  ShowPage(tvr::kPageTheme);
  EXPECT_EQ(Named<QLabel>(&window, "musicTotal")->text(), "Total: 0:20");
  EXPECT_TRUE(WaitFor([&] { return ColouredShare(storyline->grab().toImage(), firstThumbnail) < 0.02; }, 30s));
  KeepScreenshot(window, "walk_reopened_theme.png");
}

// ---- The README's screenshots.

// Pixels of the window's own drawing (never of a photo or of text) that tell one page from
// another and notice a page that moved: the title strip, the pressed page button and the status
// strip of every shot, and a mark of the page itself.
struct ShotPixel {
  int x, y;
};
struct Shot {
  const char* file;
  int page;                           // -1: the published page in a browser
  std::vector<ShotPixel> own;         // the page's own marks
};

const std::vector<Shot>& Shots() {
  static const std::vector<Shot> shots = {
      {"browse.png", tvr::kPageBrowse, {{1000, 540}, {266, 567}}},
      {"edit.png", tvr::kPageEdit, {{324, 523}, {230, 300}, {1018, 470}}},
      {"effect.png", tvr::kPageEffect, {{150, 300}, {700, 400}, {20, 150}}},
      {"theme.png", tvr::kPageTheme, {{200, 170}, {700, 300}}},
      {"publish.png", tvr::kPagePublish, {{40, 160}, {470, 300}}},
      {"published-page.png", -1, {{10, 10}, {40, 300}, {760, 300}}},
  };
  return shots;
}

std::vector<ShotPixel> PixelsOf(const Shot& shot) {
  std::vector<ShotPixel> pixels = shot.own;
  if (shot.page < 0) return pixels;
  pixels.push_back({5, 5});
  pixels.push_back({512, 752});
  for (int page = 0; page < 5; ++page) pixels.push_back({270 + page * 76 + 4, 28 + 4});
  return pixels;
}

bool CloseColours(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 && std::abs(a.blue() - b.blue()) <= 12;
}

// The shots of the README, made at 1024 x 768 from a show of three wallpapers. With
// TAVRINO_DOCS_SHOTS set they are written there (scripts/make_screenshots.sh writes docs/);
// otherwise they are compared with the committed ones in size and in the pixels above.
TEST_F(MainWindowTest, ReadmeScreenshots) {
  ASSERT_NE(window_, nullptr);
  tvr::MainWindow& window = *window_;
  const char* given = std::getenv("TAVRINO_DOCS_SHOTS");
  const fs::path out = given && *given ? fs::path(given) : sandbox / "shots";
  fs::create_directories(out);
  const fs::path folder = sandbox / "home/Pictures/Holiday";
  const fs::path project = sandbox / "home/My show.tvp";
  {
    ProjectFile* file = PFCreate();
    ProjectData* data = PFGetProjectData(file);
    ASSERT_NO_FATAL_FAILURE(FillShow(data, folder, false));
    ExportSettings settings = *PDGetExportSettings(data);
    settings.width = 640;
    settings.height = 480;
    settings.export_type = kExportHtml;
    PDSetExportSettings(data, &settings);
    PDSetExportPath(data, platform::ToUtf16((sandbox / "published/").string()).c_str());
    PDSetExportFileTitleName(data, u"My show");
    ASSERT_GT(PFSaveAs(file, platform::ToUtf16(project.string()).c_str()), 0);

    // The published page: the HTML output of the same show, in headless Chromium.
    fs::create_directories(sandbox / "published");
    QWidget receiver;
    int ended = 0;  // 1 finished, 2 failed
    HWND jobWindow = platform::CreateWidgetWindow(receiver, [&](HWND, UINT message, WPARAM code, LPARAM) -> LRESULT {
      if (message == WM_EXPORT_NOTIFY && code == EXPORT_FINISHED) ended = 1;
      if ((message == WM_EXPORT_NOTIFY && (code == EXPORT_ERROR || code == EXPORT_STOPPED)) ||
          (message == WM_PREPROCESS_NOTIFY && code == PREPROCESS_ERROR))
        ended = 2;
      return 0;
    });
    TBildexThread* job = ExportPrjDataToFlash(data, jobWindow, TExportOptions{1, 0, 1, 0});
    ASSERT_TRUE(WaitFor([&] { return ended != 0; }, 120s));
    DestroyExportThread(job);
    PFDestroy(file);
    ASSERT_EQ(ended, 1);
    ASSERT_TRUE(fs::exists(sandbox / "published/My show.html"));
    // Served from a web server on loopback, as a published page is meant to be put online.
    const fs::path portFile = sandbox / "port";
    testing_support::ChildProcess server(
        {"python3", "-c",
         "import functools,http.server,sys\n"
         "handler=functools.partial(http.server.SimpleHTTPRequestHandler,directory=sys.argv[1])\n"
         "httpd=http.server.ThreadingHTTPServer(('127.0.0.1',0),handler)\n"
         "open(sys.argv[2],'w').write(str(httpd.server_address[1]))\n"
         "httpd.serve_forever()\n",
         (sandbox / "published").string(), portFile.string()},
        {});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(portFile) && !testing_support::ReadString(portFile).empty(); }, 20s));
    const std::string url = "http://127.0.0.1:" + testing_support::ReadString(portFile) + "/My%20show.html";
    std::string log;
    // Taken once the movie shows (no dark page any more), as a visitor who allows sound sees it.
    EXPECT_EQ(RunCommand("BROWSER_SHOT_AUTOPLAY=1 python3 " +
                             ShellQuote((testing_support::SourceDir() / "scripts/browser_shot.py").string()) + " " +
                             ShellQuote(url) + " " + ShellQuote((out / "published-page.png").string()) +
                             " 800 560 400 240 255,255,0 60 2>&1",
                         &log),
              0)
        << log;
  }

  window.SetMaximised(false);
  window.setGeometry(0, 0, 1024, 768);
  ASSERT_TRUE(WaitFor([&] { return window.size() == QSize(1024, 768); }, 10s));
  std::string path = project.string();
  const platform::COPYDATASTRUCT copy{tvr::kCopyDataOpenProject, static_cast<std::uint32_t>(path.size() + 1), path.data()};
  platform::SendMessage(window.Window(), platform::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  auto* fileName = Named<QLabel>(&window, "spnFileName");
  ASSERT_TRUE(WaitFor([&] { return fileName->text() == "My show.tvp"; }, 30s)) << fileName->text().toStdString();
  movie_view::MovieView* player = PreviewView(window);
  // The Browse page shows the show's folder.
  auto* tree = window.findChild<QTreeView*>();
  auto* folders = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
  ASSERT_NE(folders, nullptr);
  tree->setCurrentIndex(folders->index(QString::fromStdString(folder.string())));
  for (const Shot& shot : Shots()) {
    if (shot.page < 0) continue;
    ShowPage(shot.page);
    if (shot.page == tvr::kPagePublish) {
      Named<QPushButton>(Named(&window, "pnlPreview"), "Preview")->click();
      const QRect middle(player->width() / 2 - 20, player->height() / 2 - 20, 40, 40);
      const bool shows = WaitFor([&] { return player->isVisible() && ColouredShare(Shown(window, player), middle) > 0.5; }, 120s);
      if (!shows) KeepScreenshot(window, "readme_publish_failed.png");
      EXPECT_TRUE(shows);
    }
    // Thumbnails and the edit panel's photo come in on their own time.
    WaitFor([] { return false; }, 1500ms);
    window.grab().save(QString::fromStdString((out / shot.file).string()));
  }
  window.SetMaximised(true);
  if (given && *given) return;

  for (const Shot& shot : Shots()) {
    SCOPED_TRACE(shot.file);
    const QImage made(QString::fromStdString((out / shot.file).string()));
    const QImage committed(QString::fromStdString((testing_support::SourceDir() / "docs" / shot.file).string()));
    ASSERT_FALSE(committed.isNull()) << "docs/" << shot.file << " is missing: scripts/make_screenshots.sh makes it";
    ASSERT_EQ(made.size(), committed.size());
    for (const ShotPixel& pixel : PixelsOf(shot)) {
      EXPECT_TRUE(CloseColours(made.pixelColor(pixel.x, pixel.y), committed.pixelColor(pixel.x, pixel.y)))
          << pixel.x << "," << pixel.y << ": " << made.pixelColor(pixel.x, pixel.y).name().toStdString() << " against "
          << committed.pixelColor(pixel.x, pixel.y).name().toStdString() << " (scripts/make_screenshots.sh makes them anew)";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testing_support::TempDir home;
  sandbox = home.Path();
  for (const char* part : {"home/Pictures", "config", "data", "run"}) fs::create_directories(sandbox / part);
  ::chmod((sandbox / "run").c_str(), 0700);
  ::setenv("HOME", (sandbox / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (sandbox / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (sandbox / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (sandbox / "run").c_str(), 1);
  // No update service answers here.
  fs::create_directories(sandbox / "config/tavrino");
  testing_support::WriteString(sandbox / "config/tavrino/Online", "UpdateService=https://127.0.0.1:1\n");
  testing_support::VirtualDisplay display(1920, 1080);
  displayStarted = display.Valid();
  if (displayStarted) {
    ::setenv("DISPLAY", display.Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  movie_view::PrepareMovieEngine();
  QApplication application(argc, argv);
  platform::QtMessageQueue queue;
  MLInit(u"Language");
  MLLoadLanguageResByName(u"English");
  const int result = RUN_ALL_TESTS();
  MLClose();
  return result;
}

#include "main_window_layout_test.moc"
