// The six exports on the offscreen platform: the panel is made inside its parent's window, shows
// elements, hands its skinned controls' clicks to the panel's operations, stops playback on the
// player's posted end notice, and is destroyed only through its own handle.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "edit_panel.h"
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

TEST(PavennaExports, PanelLifecycleAndNotices) {
  testing_support::TestApplication();
  platform::QtMessageQueue queue;
  testing_support::TempDir folder;
  const fs::path photo = folder / "photo.png";
  ASSERT_TRUE(image_testing::MakePicture(320, 240, "-depth 8", photo));
  PhotoProject project;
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

  // Every control starts disabled; a shown element enables them, except what the dialogs bring.
  EXPECT_FALSE(panel->Model().State().rotate);
  EXPECT_TRUE(TESetElement(first));
  const pavenna::PanelState& state = panel->Model().State();
  EXPECT_TRUE(state.rotate && state.crop && state.colour && state.motion && state.zoomIn);
  EXPECT_FALSE(state.textSettings);
  EXPECT_FALSE(state.record);
  for (auto* button : panel->findChildren<pavenna::ButtonShow*>()) {
    if (button->Caption() == QLatin1String("Rotate")) continue;
    const bool dialogButton = button->Caption() == QLatin1String("Text Settings") || button->Caption() == QLatin1String("Record");
    if (dialogButton) {
      EXPECT_FALSE(button->isEnabled());
    }
  }

  // A button press reaches the operation and the element.
  EXPECT_TRUE(panel->Press(QStringLiteral("left")));
  EXPECT_EQ(IEGetFilterCount(first), 1);
  EXPECT_TRUE(panel->Press(QStringLiteral("undo")));
  EXPECT_EQ(IEGetFilterCount(first), 0);
  EXPECT_FALSE(panel->Press(QStringLiteral("nothing")));

  // The player's end notice, posted from any thread, ends playback on the panel.
  std::vector<std::uint8_t> bytes(16, 0);
  AudioItem narration{};
  narration.length = 3;
  narration.data = bytes.data();
  narration.data_size = 16;
  IESetDubbing(first, &narration);
  panel->Model().RefreshDubbingInfo();
  EXPECT_TRUE(state.play);
  ASSERT_TRUE(platform::PostMessage(panelWindow, WM_AUDIO_PLAYER_NOTIFY, APN_PLAY_END, 0));
  QCoreApplication::processEvents();
  EXPECT_FALSE(state.stop);

  // Deleting another element leaves the panel; deleting the shown one empties it.
  EXPECT_FALSE(TEDelElement(second));
  EXPECT_TRUE(TEDelElement(first));
  EXPECT_EQ(panel->Model().CurrentElement(), nullptr);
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

}  // namespace
