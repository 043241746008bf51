#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "panel_focus.h"
#include "qt_test_application.h"

namespace tvr {
namespace {

// A window that records the keys its children leave unhandled.
class KeyRecorder final : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST(PanelFocusTest, PanelHandsFocusToStorylineAndStopsArrowKeys) {
  testing_support::TestApplication();
  KeyRecorder window;
  auto* layout = new QVBoxLayout(&window);
  auto* panel = new QWidget(&window);
  auto* child = new QWidget(panel);  // a control of the panel that takes no keys
  child->setFocusPolicy(Qt::StrongFocus);
  auto* storyline = new QLineEdit(&window);
  layout->addWidget(panel);
  layout->addWidget(storyline);
  QWidget* shownStoryline = nullptr;
  PanelFocusFilter filter([&] { return shownStoryline; }, &window);
  filter.Watch(panel);
  window.show();
  window.activateWindow();

  // No storyline yet: the panel keeps the focus.
  panel->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(panel->hasFocus());
  shownStoryline = storyline;
  child->setFocus();
  panel->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(storyline->hasFocus());

  // Keys the child leaves go up through the panel: arrows stop there, others go on.
  for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_A, Qt::Key_Delete}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(child, &press);
  }
  EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_A, Qt::Key_Delete}));
}

}  // namespace
}  // namespace tvr
