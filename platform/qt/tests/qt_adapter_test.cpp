// The platform queue served by Qt's event loop: messages posted from a worker thread arrive in
// order inside nested modal loops, WM_QUIT ends the loops with its code, and widget windows map
// handles to widgets and die with them.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <thread>
#include <vector>

#include "platform/qt/message_queue.h"
#include "platform/qt/widget_window.h"
#include "qt_test_application.h"

namespace {
using namespace platform;

constexpr WPARAM kCount = 300;
constexpr WPARAM kOpensLoop = 100;   // its procedure runs a QEventLoop of its own...
constexpr WPARAM kClosesLoop = 200;  // ...until this one arrives inside it

TEST(QtMessageQueue, WorkerMessagesArriveInOrderInsideNestedModalLoops) {
  testing_support::TestApplication();
  QtMessageQueue queue;
  QWidget owner;
  QDialog dialog;
  QEventLoop inner;
  std::vector<WPARAM> received;
  std::vector<int> loopLevels;
  HWND window = CreateWidgetWindow(owner, [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    received.push_back(wParam);
    loopLevels.push_back(QThread::currentThread()->loopLevel());
    if (wParam == kOpensLoop) inner.exec();
    if (wParam == kClosesLoop) inner.quit();
    if (wParam == kCount - 1) dialog.accept();
    return 0;
  });

  std::thread worker;
  // The dialog runs inside an outer loop; the worker starts once the dialog's own loop runs.
  QEventLoop outer;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      worker = std::thread([window] {
        for (WPARAM i = 0; i < kCount; ++i) ASSERT_TRUE(PostMessage(window, WM_USER + 7, i, 0));
      });
    });
    dialog.exec();
    outer.quit();
  });
  QTimer::singleShot(20000, &outer, [&] { dialog.reject(); inner.quit(); outer.quit(); });
  outer.exec();
  worker.join();

  ASSERT_EQ(received.size(), kCount);
  for (WPARAM i = 0; i < kCount; ++i) {
    ASSERT_EQ(received[i], i) << "out of order at " << i;
    // Outer loop and dialog loop, and the procedure's own loop for the messages inside it.
    EXPECT_GE(loopLevels[i], 2) << "message " << i;
    if (i > kOpensLoop && i <= kClosesLoop) {
      EXPECT_EQ(loopLevels[i], 3) << "message " << i;
    }
  }
}

TEST(QtMessageQueue, QuitEndsTheApplicationLoopWithItsCode) {
  QApplication& application = testing_support::TestApplication();
  QtMessageQueue queue;
  PostQuitMessage(5);
  QTimer::singleShot(20000, [] { QCoreApplication::exit(-1); });
  EXPECT_EQ(application.exec(), 5);
}

TEST(QtMessageQueue, MessagesQueuedBeforeItExistsAreServed) {
  testing_support::TestApplication();
  int delivered = 0;
  QEventLoop loop;
  HWND window = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    ++delivered;
    loop.quit();
    return 0;
  });
  std::thread([window] { PostMessage(window, WM_USER, 0, 0); }).join();
  QtMessageQueue queue;
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(delivered, 1);
  DestroyWindow(window);
}

// A widget that answers messages as events.
class Answering final : public QWidget {
 public:
  std::vector<UINT> seen;
  bool event(QEvent* event) override {
    if (event->type() != MessageEvent::EventType()) return QWidget::event(event);
    auto* message = static_cast<MessageEvent*>(event);
    seen.push_back(message->Message().message);
    message->SetResult(static_cast<LRESULT>(message->Message().wParam) * 2);
    return true;
  }
};

TEST(WidgetWindow, HandleAndWidgetFindEachOtherUntilTheWidgetDies) {
  testing_support::TestApplication();
  QtMessageQueue queue;
  auto widget = std::make_unique<Answering>();
  HWND window = CreateWidgetWindow(*widget);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CreateWidgetWindow(*widget), window);
  EXPECT_EQ(WidgetOfWindow(window), widget.get());
  EXPECT_EQ(WindowOfWidget(*widget), window);
  EXPECT_EQ(SendMessage(window, WM_USER + 1, 21, 0), 42);

  // A child placed by its parent's handle, as panels are.
  QWidget child(WidgetOfWindow(window));
  EXPECT_EQ(child.parentWidget(), widget.get());
  child.setParent(nullptr);

  // Posted before the widget dies: dropped, never delivered to freed memory.
  std::thread([window] { ASSERT_TRUE(PostMessage(window, WM_USER + 2, 0, 0)); }).join();
  widget.reset();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(WidgetOfWindow(window), nullptr);
  EXPECT_FALSE(PostMessage(window, WM_USER + 3, 0, 0));
  QCoreApplication::processEvents();

  QWidget plain;
  EXPECT_EQ(WindowOfWidget(plain), nullptr);
  EXPECT_EQ(WidgetOfWindow(nullptr), nullptr);
  HWND bare = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  EXPECT_EQ(WidgetOfWindow(bare), nullptr);
  DestroyWindow(bare);
}

TEST(WidgetWindow, DestroyingTheHandleForgetsTheWidget) {
  testing_support::TestApplication();
  Answering widget;
  HWND window = CreateWidgetWindow(widget);
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_EQ(WidgetOfWindow(window), nullptr);
  EXPECT_EQ(WindowOfWidget(widget), nullptr);
  HWND again = CreateWidgetWindow(widget);
  EXPECT_NE(again, window);
  EXPECT_EQ(WidgetOfWindow(again), &widget);
}

}  // namespace
