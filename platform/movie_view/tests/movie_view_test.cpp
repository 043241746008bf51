// The movie view under a real X server (Xvfb) with Ruffle: movies from our SWF library show the
// pixels and metadata the reference player (swf-render) shows; Rewind restarts at frame 1, playing
// or stopped there; Unload leaves the background colour; missing, empty and damaged movies fail
// within seconds; sound plays without a click and no notice covers the movie; and the page can
// reach nothing but its own files.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QWebEnginePage>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "movie_engine.h"
#include "movie_page.h"
#include "movie_view/movie_view.h"
#include "movie_view_testing.h"
#include "swf/actions.h"
#include "swf/flash_action_script.h"
#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "swf_checkers.h"
#include "test_support.h"

namespace movie_view {
namespace {

namespace fs = std::filesystem;
using testing_support::ShellQuote;

// Tells the tests whether the virtual display came up. main hands it by reference to
// RunTestsOnVirtualDisplay, which sets it before the tests run, and SetUp fails each test while it
// is false. After that the tests share one Viewer: they load small movies built in memory, run the
// event loop with WaitFor until the Viewer's signal handlers have recorded what they expect, then
// compare those records and the pixels grabbed from the view.
bool displayStarted = false;

// Size of both the movies' stage and the view, so a point of the stage is read at the same
// coordinates in the grabbed picture.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
using movie_view_testing::Evaluate;
using movie_view_testing::kDeadline;
using movie_view_testing::kLoadDeadline;
using movie_view_testing::WaitFor;

// Runs the event loop for a while (to see that something does not happen).
void Pump(std::chrono::milliseconds time) {
  // The condition never holds, so WaitFor runs its full time while still delivering events; a
  // plain sleep would hold back the very signals the caller wants to rule out.
  WaitFor([] { return false; }, time);
}

// Answers the colour as 0xRRGGBB with the top byte cleared. A point outside the picture gives
// 0xFF000000, which no such colour equals, so ShowsColor is false there even when black is
// expected.
QRgb PixelAt(MovieView& view, int x, int y) {
  const QImage image = view.grab().toImage();
  return image.valid(x, y) ? image.pixel(x, y) & 0xFFFFFFu : 0xFF000000u;
}

// An exact match without tolerance, so test points belong inside flat areas, away from the
// smoothed edges of shapes.
bool ShowsColor(MovieView& view, int x, int y, QRgb color) { return PixelAt(view, x, y) == color; }

// Padded to six digits so that colours line up in messages: pure blue prints as 0000ff, not ff.
std::string Hex(QRgb color) { return QString::number(color & 0xFFFFFF, 16).rightJustified(6, u'0').toStdString(); }

// --- movies of our SWF library

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r, g, b;
  // qRgb sets the top byte to 0xFF; it is cleared here because PixelAt clears it too, and the two
  // are compared directly.
  QRgb Value() const { return qRgb(r, g, b) & 0xFFFFFFu; }
};

Bytes Save(swf::TFlashMovie& movie) {
  movie.BuildBody();
  return movie.SaveToBytes();
}

// The text must go on the script's stack before the trace action is added, because that action
// takes its text from there. It reaches the tests through the view's traced signal.
void Trace(swf::TFlashActionScript& script, const std::string& text) {
  script.Push({swf::TPushVariant(text)});
  script.Actions().Add(std::make_shared<swf::TSWFActionTrace>());
}

// A still picture: shapes and a circle on a coloured stage, one frame.
Bytes StillMovie() {
  swf::TFlashMovie movie(0, 0, kWidth, kHeight, 12, true);
  // This colour differs from the three shapes, so the corner pixel at (5, 5) tells whether the
  // movie's own background or one set on the view is showing.
  movie.GetBackgroundColor().SetRGB({240, 240, 200});
  swf::TFlashShape& red = movie.AddRectangle(20, 20, 150, 110);
  red.SetSolidColor(220, 30, 30, 255);
  swf::TFlashShape& blue = movie.AddCircle(210, 130, 70);
  blue.SetSolidColor(30, 60, 200, 255);
  swf::TFlashShape& green = movie.AddRectangle(60, 150, 300, 220);
  green.SetSolidColor(40, 170, 60, 255);
  // Depths 1, 2 and 3 in list order. A higher depth is drawn on top, so green covers blue where
  // they overlap.
  std::uint16_t depth = 1;
  for (swf::TFlashShape* shape : {&red, &blue, &green}) movie.PlaceObject(shape, depth++);
  movie.ShowFrame();
  return Save(movie);
}

// The colours all differ, so one pixel in the middle of the stage tells which frame is showing.
const Rgb kFrameColors[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// Four frames, each filling the stage with its colour and tracing "frame N"; the last stops.
// Frame 1 also calls fscommand("hello", "world").
Bytes FramesMovie() {
  swf::TFlashMovie movie(0, 0, kWidth, kHeight, 12, true);
  movie.GetBackgroundColor().SetRGB({255, 255, 255});
  for (int frame = 0; frame < 4; ++frame) {
    const Rgb& color = kFrameColors[frame];
    swf::TFlashShape& fill = movie.AddRectangle(0, 0, kWidth, kHeight);
    fill.SetSolidColor(color.r, color.g, color.b, 255);
    // A depth holds one object at a time, so the previous frame's fill is taken off depth 1 before
    // the new one goes there. Frame 1 has nothing to remove.
    if (frame > 0) movie.RemoveObject(1);
    movie.PlaceObject(&fill, 1);
    // The actions must be added before ShowFrame, which closes the frame; what comes after it
    // belongs to the next one.
    swf::TFlashActionScript& script = movie.GetFrameActions();
    Trace(script, "frame " + std::to_string(frame + 1));
    // The FSCommand: prefix turns the link into a message for the host: "hello" arrives as the
    // command and "world" as its arguments, which Viewer records as "hello world".
    if (frame == 0) script.GetUrl("FSCommand:hello", "world");
    // Without the stop the movie would loop to frame 1 and go on tracing, and the tests that
    // expect exactly four traces for one run would fail.
    if (frame == 3) script.Stop();
    movie.ShowFrame();
  }
  return Save(movie);
}

// One frame that asks the browser to open a page, once over http and once over a local file.
Bytes LinkMovie() {
  swf::TFlashMovie movie(0, 0, kWidth, kHeight, 12, true);
  swf::TFlashActionScript& script = movie.GetFrameActions();
  script.GetUrl("https://example.com/show", "_blank");
  script.GetUrl("file:///etc/passwd", "_blank");
  // Traced after both links, so the message of a failed wait shows whether the script got past
  // them.
  Trace(script, "asked");
  script.Stop();
  movie.ShowFrame();
  return Save(movie);
}

QByteArray AsByteArray(const Bytes& bytes) {
  // This constructor copies the bytes, so the result stays valid when the vector, often a
  // temporary, is gone.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// --- a view with recorded news

// One view serves every test (each new page would start and compile the player again). It allows
// script access, so that fscommand() calls reach it.
class Viewer {
 public:
  // Links are recorded through openLink instead of being opened in a browser. The handlers keep a
  // pointer to this object, so a Viewer must stay where it was made; the fixture holds it by
  // pointer.
  Viewer() {
    MovieOptions options;
    options.allowScriptAccess = true;
    // The view's own time limit is the same 150 seconds that WaitLoaded waits.
    options.loadTimeout = kLoadDeadline;
    options.openLink = [this](const QUrl& url) { links.append(url); };
    view = std::make_unique<MovieView>(nullptr, std::move(options));
    view->resize(kWidth, kHeight);
    view->show();
    QObject::connect(view.get(), &MovieView::loaded, [this](const MovieMetadata&) { ++loads; });
    QObject::connect(view.get(), &MovieView::firstFrameShown, [this] { ++shown; });
    QObject::connect(view.get(), &MovieView::failed, [this](const QString& reason) { failures.append(reason); });
    QObject::connect(view.get(), &MovieView::traced, [this](const QString& text) { traces.append(text); });
    QObject::connect(view.get(), &MovieView::fsCommand,
                     [this](const QString& command, const QString& args) { commands.append(command + " " + args); });
  }

  // No movie, white background, nothing recorded.
  void Reset() {
    // Unloading comes before the records are cleared, so signals it sends at once are wiped with
    // those of the test before.
    view->Unload();
    view->SetBackgroundColor(0xFFFFFF);
    loads = shown = 0;
    failures.clear();
    traces.clear();
    commands.clear();
    links.clear();
  }

  // The count is the total since Reset, not the number of new loads: after two loads, waiting for
  // the next one takes WaitLoaded(3). A recorded failure ends the wait early, and the answer is
  // then true only if the count had been reached anyway.
  bool WaitLoaded(int count = 1) {
    return WaitFor([&] { return loads >= count || !failures.isEmpty(); }, kLoadDeadline) && loads >= count;
  }

  std::unique_ptr<MovieView> view;
  int loads = 0;
  int shown = 0;
  QStringList failures;
  QStringList traces;
  QStringList commands;
  QList<QUrl> links;
};

// The traces of a run through the given frames, both ends included: Frames(1, 4) is "frame 1" to
// "frame 4". Two runs in a row are two such lists added together.
QStringList Frames(int first, int last) {
  QStringList frames;
  for (int frame = first; frame <= last; ++frame) frames.append(QStringLiteral("frame %1").arg(frame));
  return frames;
}

// --- the tests

class MovieViewTest : public ::testing::Test {
 protected:
  // The view must go while the QApplication still exists. That object lives inside
  // RunTestsOnVirtualDisplay, and a static left alone would be destroyed only after main had
  // returned.
  static void TearDownTestSuite() { viewer_.reset(); }

  // A fatal failure here keeps the test body from running, so the bodies may count on a view. The
  // Viewer is made by the first test that gets this far, when the application exists, and later
  // tests get the same one after a Reset.
  void SetUp() override {
    if (!displayStarted) GTEST_FAIL() << "Xvfb did not start (scripts/install-deps.sh installs it)";
    if (!viewer_) viewer_ = std::make_unique<Viewer>();
    viewer_->Reset();
  }

  Viewer& viewer() { return *viewer_; }

  // Belongs to the fixture object, which is new for each test, unlike the shared viewer below.
  testing_support::TempDir dir_;
  static std::unique_ptr<Viewer> viewer_;
};

std::unique_ptr<Viewer> MovieViewTest::viewer_;

// Root-mean-square difference of two pictures of the same size, 0 (same) to 1, over RGB.
double Rmse(const QImage& a, const QImage& b) {
  // Both pictures go to one format first, so files saved with different pixel layouts can be
  // compared.
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
      for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) sum += d * d;
    }
  }
  // Three channels per pixel go into the mean; dividing by 255 brings the root into the range 0 to
  // 1.
  return std::sqrt(sum / (3.0 * x.width() * x.height())) / 255.0;
}

TEST_F(MovieViewTest, MovieCheckShowsWhatTheReferencePlayerShows) {
  const auto swfRender = swf_test::FindSwfRender();
  if (!swfRender) GTEST_SKIP() << "swf-render not found (set TAVRINO_SWF_RENDER)";
  // Kept in TAVRINO_TEST_OUTPUT when set, to look at both pictures.
  const fs::path out = testing_support::OutputDir(dir_);
  const fs::path movie = swf_test::WriteCheckedMovie(out / "still.swf", StillMovie());
  const fs::path ours = out / "ours.png", reference = out / "reference.png";
  // The movie_check program is looked for in the folder of the test program, so it has to be built
  // there.
  const fs::path check = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "movie_check";

  std::string ourReport, referenceReport;
  int ourExit = -1, referenceExit = -1;
  // The two players run side by side to save time. The thread writes only referenceExit and
  // referenceReport, and this function leaves both alone until the join.
  std::thread reference_run([&] {
    referenceExit = testing_support::RunCommand(ShellQuote(swfRender->string()) + " " + ShellQuote(movie.string()) +
                                                    " " + ShellQuote(reference.string()) + " --timeout 120000",
                                                &referenceReport);
  });
  ourExit = testing_support::RunCommand(
      ShellQuote(check.string()) + " " + ShellQuote(movie.string()) + " " + ShellQuote(ours.string()) + " 300",
      &ourReport);
  // The join must stay ahead of the first ASSERT: a failed ASSERT returns from the function, and
  // destroying a thread that was not joined ends the whole program.
  reference_run.join();
  ASSERT_EQ(ourExit, 0) << ourReport;
  ASSERT_EQ(referenceExit, 0) << referenceReport;

  const QJsonObject ourJson = QJsonDocument::fromJson(QByteArray::fromStdString(ourReport)).object();
  const QJsonObject referenceJson = QJsonDocument::fromJson(QByteArray::fromStdString(referenceReport)).object();
  // Two missing metadata objects would compare equal, so the reference must first be shown to have
  // some.
  ASSERT_FALSE(referenceJson.value("metadata").toObject().isEmpty()) << referenceReport;
  EXPECT_EQ(ourJson.value("metadata").toObject(), referenceJson.value("metadata").toObject())
      << ourReport << "\n" << referenceReport;

  const QImage ourPicture(QString::fromStdString(ours.string()));
  const QImage referencePicture(QString::fromStdString(reference.string()));
  // Rmse and the pixel reads below rely on both sizes, so a wrong one stops the test here.
  ASSERT_EQ(ourPicture.size(), QSize(kWidth, kHeight));
  ASSERT_EQ(referencePicture.size(), QSize(kWidth, kHeight));
  // Each channel being off by about 5 of 255 everywhere would reach this limit. It leaves room for
  // small differences such as smoothed edges; the flat areas must match exactly below.
  EXPECT_LT(Rmse(ourPicture, referencePicture), 0.02);
  // The same colours where the movie puts them.
  for (const auto& [x, y] : {std::pair{5, 5}, {80, 60}, {210, 130}, {250, 200}}) {
    EXPECT_EQ(Hex(ourPicture.pixel(x, y)), Hex(referencePicture.pixel(x, y))) << "at " << x << ", " << y;
  }
}

TEST_F(MovieViewTest, RewindRestartsAtFrameOnePlayingOrStopped) {
  Viewer& viewer = this->viewer();
  MovieView& view = *viewer.view;
  ASSERT_TRUE(view.LoadData(AsByteArray(FramesMovie())));
  ASSERT_TRUE(viewer.WaitLoaded()) << viewer.failures.join("; ").toStdString();
  ASSERT_TRUE(view.Metadata().has_value());
  EXPECT_EQ(view.Metadata()->numFrames, 4);
  EXPECT_EQ(view.Metadata()->width, kWidth);
  EXPECT_EQ(view.Metadata()->backgroundColor, QColor(255, 255, 255));
  ASSERT_TRUE(WaitFor([&] { return viewer.traces.size() >= 4; })) << viewer.traces.join(",").toStdString();
  // The whole list is compared, so a repeated, skipped or misplaced frame fails.
  EXPECT_EQ(viewer.traces, Frames(1, 4));
  EXPECT_EQ(viewer.commands, QStringList{"hello world"});
  EXPECT_TRUE(WaitFor([&] { return ShowsColor(view, 160, 120, kFrameColors[3].Value()); }));

  // Playing again from frame 1, in the player: no second load, frame 1's script runs again.
  ASSERT_TRUE(WaitFor([&] { return viewer.shown == 1; }));
  // The first showing was awaited above, so the count of 2 below can only come from this rewind.
  view.Rewind();
  ASSERT_TRUE(WaitFor([&] { return viewer.traces.size() >= 8; })) << viewer.traces.join(",").toStdString();
  EXPECT_EQ(viewer.traces, Frames(1, 4) + Frames(1, 4));
  // Commands are not cleared between the runs; the second entry shows that frame 1's script ran
  // again.
  EXPECT_EQ(viewer.commands, (QStringList{"hello world", "hello world"}));
  EXPECT_TRUE(WaitFor([&] { return viewer.shown == 2; }));
  EXPECT_TRUE(WaitFor([&] { return ShowsColor(view, 160, 120, kFrameColors[3].Value()); }));
  EXPECT_EQ(viewer.loads, 1);

  // Frame 1, stopped there until Play.
  viewer.traces.clear();
  // This way of rewinding does load the movie again, as the count of 2 at the end of this part
  // shows. The traces were cleared first, so the next one comes from this rewind.
  view.Rewind(AfterRewind::ShowFirstFrame);
  ASSERT_TRUE(WaitFor([&] { return !viewer.traces.isEmpty(); })) << viewer.failures.join("; ").toStdString();
  EXPECT_TRUE(WaitFor([&] { return ShowsColor(view, 160, 120, kFrameColors[0].Value()); }))
      << Hex(PixelAt(view, 160, 120));
  // The other three frames would take about 250 ms, so a movie that had not stopped would have
  // traced them and changed colour by now.
  Pump(std::chrono::milliseconds(600));  // seven frame times at 12 fps
  EXPECT_EQ(viewer.traces, Frames(1, 1));
  EXPECT_TRUE(ShowsColor(view, 160, 120, kFrameColors[0].Value()));
  view.Play();
  ASSERT_TRUE(WaitFor([&] { return viewer.traces.size() >= 4; })) << viewer.traces.join(",").toStdString();
  // The traces were not cleared before Play, so "frame 1" is still the one from the rewind.
  // Exactly four entries mean that Play went on from frame 1 without running its script a second
  // time.
  EXPECT_EQ(viewer.traces, Frames(1, 4));
  EXPECT_EQ(viewer.loads, 2);

  // A movie of one frame has nothing to rewind in the player: it is loaded again.
  swf::TFlashMovie single(0, 0, kWidth, kHeight, 12, true);
  // With one frame, its single trace is the only sign that the script ran, so a second "single"
  // proves the rewind.
  Trace(single.GetFrameActions(), "single");
  single.ShowFrame();
  viewer.traces.clear();
  ASSERT_TRUE(view.LoadData(AsByteArray(Save(single))));
  // Two loads are already counted, so this movie's load is the third and the one made by its
  // rewind the fourth.
  ASSERT_TRUE(viewer.WaitLoaded(3)) << viewer.failures.join("; ").toStdString();
  ASSERT_TRUE(WaitFor([&] { return viewer.traces.size() >= 1; }));
  view.Rewind();
  ASSERT_TRUE(viewer.WaitLoaded(4)) << viewer.failures.join("; ").toStdString();
  ASSERT_TRUE(WaitFor([&] { return viewer.traces.size() >= 2; }));
  EXPECT_EQ(viewer.traces, (QStringList{"single", "single"}));
  EXPECT_TRUE(viewer.failures.isEmpty()) << viewer.failures.join("; ").toStdString();
}

TEST_F(MovieViewTest, BackgroundColourReplacesTheMoviesAndStaysAfterUnload) {
  Viewer& viewer = this->viewer();
  MovieView& view = *viewer.view;
  // 0x00BBGGRR with a top byte as project files give it back.
  view.SetBackgroundColor(0xFF336699u);
  // The value given to the view holds blue in its third byte and red in its lowest: 0x336699 is
  // blue 0x33, green 0x66, red 0x99. qRgb takes red first, hence the reversed order. The top byte
  // 0xFF must have no effect.
  const QRgb background = qRgb(0x99, 0x66, 0x33) & 0xFFFFFFu;
  // Tested before a movie is loaded: the view must show the colour on its own.
  EXPECT_TRUE(WaitFor([&] { return ShowsColor(view, 10, 10, background); })) << Hex(PixelAt(view, 10, 10));

  const fs::path movie = dir_ / "still.swf";
  testing_support::WriteBytes(movie, StillMovie());
  ASSERT_TRUE(view.Load(QString::fromStdString(movie.string())));
  ASSERT_TRUE(viewer.WaitLoaded()) << viewer.failures.join("; ").toStdString();
  EXPECT_TRUE(view.HasMovie());
  // The movie's shapes over our colour in place of its own.
  ASSERT_TRUE(WaitFor([&] { return viewer.shown == 1; }));
  EXPECT_TRUE(WaitFor([&] { return ShowsColor(view, 80, 60, qRgb(220, 30, 30) & 0xFFFFFFu); }))
      << Hex(PixelAt(view, 80, 60));
  // Read without another wait: the red rectangle has just been seen, so the stage around it is
  // drawn as well.
  EXPECT_TRUE(ShowsColor(view, 5, 5, background)) << Hex(PixelAt(view, 5, 5));

  view.Unload();
  EXPECT_FALSE(view.HasMovie());
  EXPECT_FALSE(view.Metadata().has_value());
  // Looks at a grid of points 7 pixels apart over the whole view, 46 by 35 of them, so a leftover
  // piece of a shape is found wherever it lies. Each try grabs one picture and tests that.
  EXPECT_TRUE(WaitFor([&] {
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); y += 7) {
      for (int x = 0; x < image.width(); x += 7) {
        if ((image.pixel(x, y) & 0xFFFFFFu) != background) return false;
      }
    }
    return true;
  })) << Hex(PixelAt(view, 80, 60));
  view.Rewind();  // nothing to rewind
  // Gives an unwanted reload time to show itself before the count is checked.
  Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(viewer.loads, 1);

  // Cleared, the colour is the movie's own again.
  view.ClearBackgroundColor();
  // The movie was unloaded, so it has to be loaded again to show its own background; this is the
  // second load of the test.
  ASSERT_TRUE(view.Load(QString::fromStdString(movie.string())));
  ASSERT_TRUE(viewer.WaitLoaded(2)) << viewer.failures.join("; ").toStdString();
  EXPECT_TRUE(WaitFor([&] { return ShowsColor(view, 5, 5, qRgb(240, 240, 200) & 0xFFFFFFu); }))
      << Hex(PixelAt(view, 5, 5));
  EXPECT_TRUE(viewer.failures.isEmpty());
}

TEST_F(MovieViewTest, MissingEmptyAndDamagedMoviesFailWithinSeconds) {
  Viewer& viewer = this->viewer();
  MovieView& view = *viewer.view;
  // These three are turned down at once by the return value: a file that does not exist, a folder
  // and empty data. No waiting for a signal is needed.
  EXPECT_FALSE(view.Load(QString::fromStdString((dir_ / "missing.swf").string())));
  EXPECT_FALSE(view.Load(QString::fromStdString(dir_.Path().string())));
  EXPECT_FALSE(view.LoadData({}));
  EXPECT_FALSE(view.HasMovie());

  Bytes badZlib = {'C', 'W', 'S', 6, 0x40, 0, 0, 0};
  // The cast keeps the low byte, so the filler wraps around: i = 7 gives 259, stored as 3. The
  // bytes are the same on each run.
  for (int i = 0; i < 64; ++i) badZlib.push_back(static_cast<std::uint8_t>(i * 37));
  const std::string text = "This is a text file, not a movie.\n";
  // An empty file differs from empty data: Load accepts it and the failure comes later by signal,
  // while LoadData with no bytes answers false straight away.
  const std::pair<const char*, Bytes> cases[] = {
      {"text.swf", Bytes(text.begin(), text.end())},
      {"bad_zlib.swf", badZlib},
      {"empty.swf", {}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // Cleared for each case; otherwise the wait below would end at once on the failure of the case
    // before.
    viewer.failures.clear();
    const fs::path file = dir_ / name;
    testing_support::WriteBytes(file, bytes);
    QElapsedTimer clock;
    clock.start();
    // True means only that loading has begun. The verdict on the contents comes through the failed
    // signal.
    ASSERT_TRUE(view.Load(QString::fromStdString(file.string())));
    ASSERT_TRUE(WaitFor([&] { return !viewer.failures.isEmpty(); }, kLoadDeadline));
    // The player's own reason, in seconds (even on a busy machine), not our deadline's.
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_FALSE(viewer.failures.front().isEmpty());
    EXPECT_FALSE(viewer.failures.front().contains(QStringLiteral("gave no answer")))
        << viewer.failures.front().toStdString();
    EXPECT_FALSE(view.HasMovie());
  }
  EXPECT_EQ(viewer.loads, 0);
}

TEST_F(MovieViewTest, SoundStartsWithoutAClickAndNoNoticeCoversTheMovie) {
  Viewer& viewer = this->viewer();
  MovieView& view = *viewer.view;
  ASSERT_TRUE(view.LoadData(AsByteArray(StillMovie())));
  ASSERT_TRUE(viewer.WaitLoaded()) << viewer.failures.join("; ").toStdString();
  ASSERT_TRUE(WaitFor([&] { return viewer.shown == 1; }));
  // The page inside the view, needed to ask the player about its own state with Evaluate.
  QWebEnginePage& page = detail::PageOf(view);
  // The browser lets sound play without a gesture, so the player's audio runs at once; neither
  // its unmute notice nor its splash screen shows over the movie.
  EXPECT_EQ(Evaluate(page, QStringLiteral("String(movie.player.ruffle().isPlaying)")), QStringLiteral("true"));
  // A new audio context would be "suspended" if the browser still wanted a click. The function
  // wrapper keeps its variables out of the page, and the context is closed once its state has been
  // read.
  EXPECT_EQ(Evaluate(page, QStringLiteral("(() => { const a = new AudioContext(); const s = a.state; a.close(); return s; })()")),
            QStringLiteral("running"));
  for (const char* element : {"unmute-overlay", "splash-screen"}) {
    // Both elements live in the player's shadow root, where a search of the document would not
    // find them. If one were missing the script would throw, and the answer could not be "none".
    const QString display = Evaluate(
        page, QStringLiteral("getComputedStyle(movie.player.shadowRoot.getElementById('%1')).display").arg(element));
    EXPECT_EQ(display, QStringLiteral("none")) << element;
  }
  EXPECT_TRUE(WaitFor([&] { return ShowsColor(view, 80, 60, qRgb(220, 30, 30) & 0xFFFFFFu); }))
      << Hex(PixelAt(view, 80, 60));
}

TEST_F(MovieViewTest, ThePageReachesNothingButItsOwnFiles) {
  QTcpServer server;
  // A real server on this machine that nothing should reach. Its connection count tells a request
  // stopped inside the browser from one that went out and merely got no answer.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });

  Viewer& viewer = this->viewer();
  MovieView& view = *viewer.view;
  ASSERT_TRUE(view.LoadData(AsByteArray(LinkMovie())));
  ASSERT_TRUE(viewer.WaitLoaded()) << viewer.failures.join("; ").toStdString();
  // The movie's links: the https one goes to the browser, the file one nowhere.
  ASSERT_TRUE(WaitFor([&] { return !viewer.links.isEmpty(); })) << viewer.traces.join(",").toStdString();
  EXPECT_EQ(viewer.links, QList<QUrl>{QUrl("https://example.com/show")});

  const QString local = QStringLiteral("http://127.0.0.1:%1/secret").arg(server.serverPort());
  // The movie address here has a well-formed number but no loaded movie behind it, so its form
  // alone must not get an answer. The last entry points at the server above.
  const QStringList refused = {
      QStringLiteral("tavrino-movie://player/ruffle/package.json"),
      QStringLiteral("tavrino-movie://player/ruffle/../../etc/passwd"),
      QStringLiteral("tavrino-movie://player/movie/999999.swf"),
      QStringLiteral("tavrino-movie://elsewhere/index.html"),
      QStringLiteral("file:///etc/passwd"),
      QStringLiteral("qrc:/tavrino/ruffle/ruffle.js"),
      local,
  };
  // One address that must work, to show that the probe can tell the two outcomes apart; without
  // it, a probe that always failed would pass.
  const QStringList answered = {QStringLiteral("tavrino-movie://player/ruffle/ruffle.js")};
  // Each request writes its outcome into window.probe under its own address. Some addresses are
  // refused by an error event and others by an exception from send, so both are caught and count
  // as refused.
  QString script = QStringLiteral("window.probe = {}; for (const url of %1) {"
                                  "  const request = new XMLHttpRequest();"
                                  "  request.open('GET', url);"
                                  "  request.onload = () => { probe[url] = 'answered'; };"
                                  "  request.onerror = () => { probe[url] = 'refused'; };"
                                  "  try { request.send(); } catch (error) { probe[url] = 'refused'; }"
                                  "}");
  const QStringList all = refused + answered;
  // A JSON array is also a valid JavaScript list, so the addresses arrive in the script already
  // quoted.
  script = script.arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(all)).toJson(QJsonDocument::Compact)));
  QWebEnginePage& page = detail::PageOf(view);
  page.runJavaScript(script);
  QJsonObject results;
  // The requests finish in no fixed order. Asking goes on until there is an outcome for each of
  // the eight addresses, and only then are they judged.
  ASSERT_TRUE(WaitFor([&] {
    results = QJsonDocument::fromJson(Evaluate(page, QStringLiteral("JSON.stringify(window.probe)")).toUtf8()).object();
    return results.size() == all.size();
  })) << QJsonDocument(results).toJson().toStdString();
  for (const QString& url : refused) EXPECT_EQ(results.value(url).toString(), "refused") << url.toStdString();
  for (const QString& url : answered) EXPECT_EQ(results.value(url).toString(), "answered") << url.toStdString();

  // Navigating away: http and https go to the browser, other schemes nowhere; the page stays.
  viewer.links.clear();
  page.runJavaScript(QStringLiteral("location.href = 'http://example.org/a';"));
  // Waiting here keeps the next navigation from overtaking this one and fixes the order of the
  // links compared below.
  ASSERT_TRUE(WaitFor([&] { return !viewer.links.isEmpty(); }));
  page.runJavaScript(QStringLiteral("location.href = 'file:///etc/passwd';"));
  page.runJavaScript(QStringLiteral("location.href = 'tavrino-movie://player/index.html';"));
  page.runJavaScript(QStringLiteral("window.open('https://example.org/b');"));
  ASSERT_TRUE(WaitFor([&] { return viewer.links.size() >= 2; }));
  // Time for a late, unwanted link to arrive; the exact comparison that follows would then fail.
  Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(viewer.links, (QList<QUrl>{QUrl("http://example.org/a"), QUrl("https://example.org/b")}));
  EXPECT_EQ(page.url(), detail::PageUrl());
  // Not even its own address reloads the page: what the page holds is still there.
  const QString probe = Evaluate(page, QStringLiteral("typeof window.probe"));
  // A reload would start a new document without the probe object, and the answer would be
  // "undefined".
  EXPECT_EQ(probe, QStringLiteral("object"));
  // Checked last, after the event loop has run many times, so a connection made by the probe would
  // have been counted.
  EXPECT_EQ(connections, 0);
}

}  // namespace
}  // namespace movie_view

// The tests need a main of their own because the display and the movie engine must be ready before
// the QApplication is made. The flag is set inside this call, before the first test.
int main(int argc, char** argv) {
  return movie_view_testing::RunTestsOnVirtualDisplay(argc, argv, movie_view::displayStarted);
}
