// The control bar of published movies clicked in the real player: final movies made by whole
// jobs play in the movie view (Ruffle in Qt WebEngine) under Xvfb, held on the page's movie clock
// and moved on frame by frame, while mouse clicks reach the bar's buttons. The plain form at
// 640 x 480 (where the panel, sound and guide buttons stand, previous, pause, play, close, guide,
// next) and the template form at 15 and 25 frames per second (next and previous in the theme's
// hole once the opening page is over).

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "final_movie.h"
#include "image_test_support.h"
#include "job_test_support.h"
#include "movie_view/movie_view.h"
#include "movie_view_testing.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace bildex_test;
using movie_view::MovieView;

bool displayStarted = false;

using movie_view_testing::Evaluate;
using movie_view_testing::kLoadDeadline;
using movie_view_testing::WaitFor;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Whether a colour is near the wanted one on every channel.
bool Near(QRgb colour, Rgb wanted, int tolerance = 60) {
  return std::abs(qRed(colour) - wanted.r) <= tolerance && std::abs(qGreen(colour) - wanted.g) <= tolerance &&
         std::abs(qBlue(colour) - wanted.b) <= tolerance;
}
std::string Hex(QRgb colour) {
  return QString::number(colour & 0xFFFFFF, 16).rightJustified(6, u'0').toStdString();
}

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
// The pages of the theme "BlueFrame" (res/maker): its frame colour all over, white texts.
constexpr Rgb kBlueFramePage{28, 52, 110};

// One view that plays a movie held on its first frame and is moved on by hand.
class Player {
 public:
  Player() {
    movie_view::MovieOptions options;
    options.autoplay = false;  // frame 1, the clock held
    options.loadTimeout = kLoadDeadline;
    view = std::make_unique<MovieView>(nullptr, std::move(options));
    QObject::connect(view.get(), &MovieView::firstFrameShown, [this] { ++shown; });
    QObject::connect(view.get(), &MovieView::failed, [this](const QString& reason) { failure = reason; });
  }

  bool Load(const fs::path& movie, int width, int height) {
    view->resize(width, height);
    view->show();
    shown = 0;
    failure.clear();
    if (!view->Load(QString::fromStdString(movie.string()))) return false;
    if (!WaitFor([&] { return shown > 0 || !failure.isEmpty(); }, kLoadDeadline) || shown == 0) return false;
    frameTime_ = 1000.0 / view->Metadata()->frameRate;
    // Moves the held clock one frame time per browser frame, one frame of the movie each; long
    // runs go four frames a browser frame, which the player still plays one by one.
    Run("window.stepFrames = async (count, frameTime) => {"
        "  const chunk = count > 20 ? 4 : 1;"
        "  for (let left = count; left > 0; left -= chunk) {"
        "    movieClock.advance(Math.min(chunk, left) * frameTime); await movieClock.realFrame(); }"
        "  await movieClock.realFrame(); await movieClock.realFrame();"
        "  window.stepsDone = true; };");
    return true;
  }

  // Plays count more frames of the movie and waits until they are on screen.
  bool Step(int count) {
    Run("window.stepsDone = false; stepFrames(" + QString::number(count) + ", " + QString::number(frameTime_) + ");");
    return WaitFor([&] { return Evaluate(Page(), "String(window.stepsDone)") == "true"; }, std::chrono::seconds(120));
  }

  // A click of the left button at a point of the movie, as the mouse gives it.
  void Click(QPoint at) {
    QWidget* target = view->findChild<QWebEngineView*>()->focusProxy();
    const QPointF local(at), global(target->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    // Far off the bar again, so no button stays in its over state.
    QMouseEvent away(QEvent::MouseMove, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &away);
  }

  QImage Screen() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QRgb PixelAt(int x, int y) { return Screen().pixel(x, y); }

  std::unique_ptr<MovieView> view;
  int shown = 0;
  QString failure;

 private:
  QWebEnginePage& Page() { return movie_view::detail::PageOf(*view); }
  void Run(const QString& script) { Page().runJavaScript(script); }

  double frameTime_ = 1000.0 / 12;
};

// A red photo with yellow bars in its upper half, moving from left to right, so that the upper
// half changes from frame to frame and the lower half is plain red.
fs::path MovingPhoto() {
  const fs::path path = OutputFolder("player_bar_media") / "bars.jpg";
  if (!fs::exists(path)) {
    std::string bars;
    for (int x = 0; x < 768; x += 96) bars += " -draw 'rectangle " + std::to_string(x) + ",0 " + std::to_string(x + 40) + ",250'";
    EXPECT_TRUE(image_testing::Convert("-size 768x576 xc:red -fill yellow" + bars + " -quality 95 " + path.string()));
  }
  return path;
}

// A show of three photos of 6 s with the bar: the moving red one, green, blue.
fs::path MakeShow(const std::string& name, int rate, const std::u16string& theme) {
  const fs::path folder = OutputFolder("player_bar");
  TestShow show;
  show.SetSettings(640, 480, rate);
  ExportSettings settings = show.Settings();
  settings.control_flag = 1;
  PDSetExportSettings(show.Project(), &settings);
  BaseElement* first = show.AddPhoto(MovingPhoto(), 0, 6);
  IESetEffect(first, u"Left to Right", nullptr);
  show.AddPhoto(SolidPhoto("#00ff00", 640, 480), 6, 12);
  show.AddPhoto(SolidPhoto("#0000ff", 640, 480), 12, 18);
  PDSetExportPath(show.Project(), platform::ToUtf16(folder.string()).c_str());
  PDSetExportFileTitleName(show.Project(), platform::ToUtf16(name).c_str());
  if (!theme.empty()) {
    TemplateData data{};
    PDGetTemplateData(show.Project(), &data);
    platform::CopyCut(theme, data.id);
    PDSetTemplateData(show.Project(), &data);
  }
  bildex::TJobParts parts;
  parts.finalMovie = bildex::MakeFinalMovieStep();
  const JobRecord record = RunJob(show.Project(), std::move(parts));
  EXPECT_EQ(record.Terminal(), kFinished) << Describe(record.messages);
  return folder / (name + ".swf");
}

class PlayerBarTest : public EnglishTextsTest {
 protected:
  static void TearDownTestSuite() { player_.reset(); }

  void SetUp() override {
    if (!displayStarted) GTEST_FAIL() << "Xvfb did not start (scripts/install-deps.sh installs it)";
    if (!player_) player_ = std::make_unique<Player>();
  }

  static std::unique_ptr<Player> player_;
};

std::unique_ptr<Player> PlayerBarTest::player_;

// The buttons' centres in a movie of width x height: the panel stands in the lower right corner.
struct BarPoints {
  explicit BarPoints(int width, int height) : panel(width - 180, height - 30) {}
  QPoint panel;
  QPoint Prior() const { return panel + QPoint(18, 20); }
  QPoint Next() const { return panel + QPoint(46, 20); }
  QPoint PauseOrPlay() const { return panel + QPoint(134, 20); }
  QPoint Close() const { return panel + QPoint(175, 5); }
};

TEST_F(PlayerBarTest, ThePlainBarDrivesTheShow) {
  const fs::path movie = MakeShow("plain_bar", 15, u"");
  Player& player = *player_;
  ASSERT_TRUE(player.Load(movie, 640, 480)) << player.failure.toStdString();
  ASSERT_TRUE(player.Step(4));
  const BarPoints bar(640, 480);

  // The panel at (460, 450), the sound button centred on (15, 468); the guide button at
  // (625, 468) is hidden while the panel shows.
  QImage screen = player.Screen();
  EXPECT_FALSE(Near(screen.pixel(462, 452), kRed, 40)) << Hex(screen.pixel(462, 452));
  EXPECT_TRUE(Near(screen.pixel(457, 452), kRed)) << Hex(screen.pixel(457, 452));
  EXPECT_TRUE(Near(screen.pixel(462, 446), kRed)) << Hex(screen.pixel(462, 446));
  EXPECT_FALSE(Near(screen.pixel(15, 468), kRed, 40)) << Hex(screen.pixel(15, 468));
  EXPECT_TRUE(Near(screen.pixel(15, 455), kRed)) << Hex(screen.pixel(15, 455));
  EXPECT_TRUE(Near(screen.pixel(30, 468), kRed)) << Hex(screen.pixel(30, 468));

  // Previous on the first photo stays on it.
  player.Click(bar.Prior());
  ASSERT_TRUE(player.Step(6));
  EXPECT_TRUE(Near(player.PixelAt(320, 400), kRed)) << Hex(player.PixelAt(320, 400));

  // It moves; paused, nothing moves for 30 frames; playing, it moves again.
  const QRect moving(0, 0, 640, 240);
  QImage before = player.Screen().copy(moving);
  ASSERT_TRUE(player.Step(3));
  EXPECT_NE(player.Screen().copy(moving), before) << "the photo does not move";
  player.Click(bar.PauseOrPlay());
  ASSERT_TRUE(player.Step(2));
  before = player.Screen();
  ASSERT_TRUE(player.Step(30));
  EXPECT_EQ(player.Screen(), before) << "something moved while paused";
  player.Click(bar.PauseOrPlay());
  ASSERT_TRUE(player.Step(3));
  EXPECT_NE(player.Screen().copy(moving), before.copy(moving)) << "play did not go on";

  // Close hides the panel and shows the guide button, which brings the panel back.
  player.Click(bar.Close());
  ASSERT_TRUE(player.Step(2));
  screen = player.Screen();
  screen.save(QString::fromStdString((OutputFolder("player_bar") / "plain_bar_closed.png").string()));
  EXPECT_TRUE(Near(screen.pixel(540, 465), kRed)) << "panel still shown: " << Hex(screen.pixel(540, 465));
  EXPECT_FALSE(Near(screen.pixel(625, 468), kRed, 40)) << "no guide button: " << Hex(screen.pixel(625, 468));
  player.Click(QPoint(625, 468));
  ASSERT_TRUE(player.Step(2));
  screen = player.Screen();
  EXPECT_FALSE(Near(screen.pixel(540, 465), kRed, 40)) << "panel not back: " << Hex(screen.pixel(540, 465));

  // Next shows the second photo at once.
  EXPECT_TRUE(Near(player.PixelAt(320, 400), kRed)) << Hex(player.PixelAt(320, 400));
  player.Click(bar.Next());
  ASSERT_TRUE(player.Step(3));
  EXPECT_TRUE(Near(player.PixelAt(320, 400), kGreen)) << Hex(player.PixelAt(320, 400));
  // The whole movie went on from the second photo too: it ends and starts again 182 frames later,
  // when the pictures alone, left where they were, would still show the last photo.
  ASSERT_TRUE(player.Step(200));
  EXPECT_TRUE(Near(player.PixelAt(320, 400), kRed)) << Hex(player.PixelAt(320, 400));
  EXPECT_TRUE(player.failure.isEmpty()) << player.failure.toStdString();
}

TEST_F(PlayerBarTest, TheTemplateBarFindsThePhotosAtAnyRate) {
  for (const int rate : {15, 25}) {
    SCOPED_TRACE(rate);
    const fs::path movie = MakeShow("theme_bar_" + std::to_string(rate), rate, u"BlueFrame");
    Player& player = *player_;
    ASSERT_TRUE(player.Load(movie, 720, 540)) << player.failure.toStdString();
    // The opening page fills 9 s; the main part begins after it.
    ASSERT_TRUE(player.Step(9 * rate + 4));
    const QPoint hole(360, 230);
    ASSERT_TRUE(Near(player.PixelAt(hole.x(), hole.y() + 150), kRed)) << Hex(player.PixelAt(hole.x(), hole.y() + 150));
    const BarPoints bar(720, 540);
    player.Click(bar.Prior());
    ASSERT_TRUE(player.Step(4));
    player.Screen().save(QString::fromStdString((OutputFolder("player_bar") / ("theme_bar_" + std::to_string(rate) + "_prior.png")).string()));
    EXPECT_TRUE(Near(player.PixelAt(hole.x(), hole.y() + 150), kRed)) << Hex(player.PixelAt(hole.x(), hole.y() + 150));
    player.Click(bar.Next());
    ASSERT_TRUE(player.Step(4));
    player.Screen().save(QString::fromStdString((OutputFolder("player_bar") / ("theme_bar_" + std::to_string(rate) + "_next.png")).string()));
    EXPECT_TRUE(Near(player.PixelAt(hole.x(), hole.y()), kGreen)) << Hex(player.PixelAt(hole.x(), hole.y()));
    // The whole movie went on from the second photo too: 12 s later the main part is over and the
    // closing page shows, where the pictures alone would stand on the last photo: the theme's
    // colour where the photos stood, and its white text across the middle.
    ASSERT_TRUE(player.Step(12 * rate + 20));
    const QImage end = player.Screen();
    end.save(QString::fromStdString((OutputFolder("player_bar") / ("theme_bar_" + std::to_string(rate) + "_end.png")).string()));
    EXPECT_TRUE(Near(end.pixel(hole.x(), hole.y() + 150), kBlueFramePage, 16)) << Hex(end.pixel(hole.x(), hole.y() + 150));
    EXPECT_TRUE(Near(end.pixel(100, 100), kBlueFramePage, 16)) << Hex(end.pixel(100, 100));
    bool text = false, page = false;
    for (int y = 180; y < 250; ++y) {
      for (int x = 200; x < 520; ++x) {
        text = text || Near(end.pixel(x, y), kWhite, 40);
        page = page || Near(end.pixel(x, y), kBlueFramePage, 16);
      }
    }
    EXPECT_TRUE(text && page) << "no white text on the closing page";
    EXPECT_TRUE(player.failure.isEmpty()) << player.failure.toStdString();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return movie_view_testing::RunTestsOnVirtualDisplay(argc, argv, displayStarted);
}
