// The six exports on the offscreen platform: the panel is made inside its parent's window, shows
// elements, hands its skinned controls' clicks to the panel's operations, stops playback on the
// player's posted end notice, and is destroyed only through its own handle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <thread>

#include "dubbing_dialog.h"
#include "edit_panel.h"
#include "text_effect_dialog.h"
#include "image_test_support.h"
#include "panel_test_support.h"
#include "pavenna/pavenna.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/widget_window.h"
#include "qt_test_application.h"
#include "skinned_widgets.h"
#include "sonerra/sonerra.h"

namespace {

namespace fs = std::filesystem;
using namespace panel_testing;

// The application and its message queue, and a project of photos with narrations to give.
class PavennaExports : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(image_testing::MakePicture(320, 240, "-depth 8", photo)); }
  // A narration of 3 s (16 bytes the player is never asked to decode) on element.
  void GiveNarration(BaseElement* element) {
    AudioItem narration{};
    narration.length = 3;
    narration.data = bytes_.data();
    narration.data_size = static_cast<std::int32_t>(bytes_.size());
    IESetDubbing(element, &narration);
  }

  QApplication& application = testing_support::TestApplication();
  platform::QtMessageQueue queue;
  testing_support::TempDir folder;
  const fs::path photo = folder / "photo.png";
  PhotoProject project;

 private:
  std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(16, 0);
};

TEST_F(PavennaExports, PanelLifecycleAndNotices) {
  BaseElement* first = project.Add(photo);
  BaseElement* second = project.Add(photo);

  QWidget page;
  HWND pageWindow = platform::CreateWidgetWindow(page);
  EXPECT_FALSE(TESetElement(first));  // no panel yet
  HWND panelWindow = TECreateForm(nullptr, pageWindow, 10, 20, 900, 600);
  ASSERT_NE(panelWindow, nullptr);
  auto* panel = qobject_cast<pavenna::EditPanel*>(platform::WidgetOfWindow(panelWindow));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), &page);
  EXPECT_EQ(panel->geometry(), QRect(10, 20, 900, 600));
  EXPECT_EQ(TECreateForm(nullptr, pageWindow, 0, 0, 10, 10), panelWindow);  // one panel per process
  EXPECT_FALSE(TESetProjectFile(nullptr));
  EXPECT_TRUE(TESetProjectFile(project.File()));

  // Every control starts disabled; a shown element enables them.
  EXPECT_FALSE(panel->Model().State().rotate);
  EXPECT_FALSE(panel->Model().State().record);
  EXPECT_TRUE(TESetElement(first));
  const pavenna::PanelState& state = panel->Model().State();
  EXPECT_TRUE(state.rotate && state.crop && state.colour && state.motion && state.zoomIn);
  EXPECT_TRUE(state.textSettings);
  EXPECT_TRUE(state.record);

  // Record opens its dialog modally on the panel's element; the dialogs were made hidden with
  // the panel. (Text Settings, whose dialog plays its preview in the web engine, is opened on a
  // real display by the screenshot test.)
  EXPECT_FALSE(panel->TextEffect().isVisible());
  EXPECT_FALSE(panel->Dubbing().isVisible());
  bool shownModally = false;
  QTimer::singleShot(0, &panel->Dubbing(), [&] {
    shownModally = panel->Dubbing().isVisible() && QApplication::activeModalWidget() == &panel->Dubbing();
    panel->Dubbing().close();
  });
  EXPECT_TRUE(panel->Press(QStringLiteral("record")));
  EXPECT_TRUE(shownModally);
  EXPECT_FALSE(panel->Dubbing().isVisible());
  EXPECT_EQ(panel->Dubbing().Model().Element(), first);
  EXPECT_EQ(panel->Dubbing().Model().State().slide, u"Slide 1 of 2");

  // A button press reaches the operation and the element.
  EXPECT_TRUE(panel->Press(QStringLiteral("left")));
  EXPECT_EQ(IEGetFilterCount(first), 1);
  EXPECT_TRUE(panel->Press(QStringLiteral("undo")));
  EXPECT_EQ(IEGetFilterCount(first), 0);
  EXPECT_FALSE(panel->Press(QStringLiteral("nothing")));

  // A narration enables Play: the panel has its player.
  GiveNarration(first);
  panel->Model().RefreshDubbingInfo();
  EXPECT_TRUE(state.play);

  // Deleting another element leaves the panel; deleting the shown one empties it and the
  // dialogs let go of it.
  EXPECT_FALSE(TEDelElement(second));
  EXPECT_TRUE(TEDelElement(first));
  EXPECT_EQ(panel->Model().CurrentElement(), nullptr);
  EXPECT_EQ(panel->Dubbing().Model().Element(), nullptr);

  EXPECT_FALSE(state.rotate);
  EXPECT_TRUE(TESetElement(second));
  TEClear();
  EXPECT_EQ(panel->Model().CurrentElement(), nullptr);

  EXPECT_FALSE(TEDestroyForm(pageWindow));
  EXPECT_TRUE(TEDestroyForm(panelWindow));
  EXPECT_FALSE(platform::IsWindow(panelWindow));
  EXPECT_FALSE(TESetElement(first));
  TEClear();
}

// The player's end notice, posted from the player's thread, ends the playback that Play started.
TEST_F(PavennaExports, PlayersEndNoticeEndsPlayback) {
  BaseElement* element = project.Add(photo);
  GiveNarration(element);

  auto player = std::make_unique<RecordingPlayer>();
  const RecordingPlayer& played = *player;
  pavenna::EditPanel panel(nullptr, std::make_unique<AnsweringDialogs>(), std::move(player));
  panel.Model().SetProjectFile(project.File());
  ASSERT_TRUE(panel.Model().SetElement(element));
  const pavenna::PanelState& state = panel.Model().State();
  ASSERT_TRUE(panel.Press(QStringLiteral("play")));
  ASSERT_EQ(played.plays, 1);
  ASSERT_TRUE(state.stop);
  ASSERT_FALSE(state.play);

  std::thread([&] { EXPECT_TRUE(platform::PostMessage(panel.Window(), WM_AUDIO_PLAYER_NOTIFY, APN_PLAY_END, 0)); }).join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(state.stop);
  EXPECT_TRUE(state.play);
  EXPECT_TRUE(state.record);
  EXPECT_EQ(played.stops, 1);
}

}  // namespace
