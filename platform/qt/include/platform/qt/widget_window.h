#pragma once
// Platform windows for widgets: the handle the system's libraries take as a parent or a message
// target stands for a QWidget, and the widget is found from the handle.
//
// Everything here runs on the widget's (GUI) thread; PostMessage to the handle may come from any
// thread and is dispatched there by the Qt message queue (message_queue.h).

#include <QEvent>

#include "platform/window.h"

class QWidget;

namespace platform {

// The event by which a message reaches a widget window made without a procedure. The widget
// handles it in event() and may set a result, which SendMessage returns (0 when it sets none).
class MessageEvent final : public QEvent {
 public:
  explicit MessageEvent(const MSG& message);
  static QEvent::Type EventType();

  const MSG& Message() const noexcept { return message_; }
  LRESULT Result() const noexcept { return result_; }
  void SetResult(LRESULT result) noexcept { result_ = result; }

 private:
  MSG message_;
  LRESULT result_ = 0;
};

// Makes the platform window of a widget, owned by the calling thread; it is destroyed with the
// widget, so messages still queued for it are dropped. Messages sent or dispatched to it go to the
// procedure when one is given, else to the widget as a MessageEvent. A widget has one window: a
// second call returns the first handle and leaves its procedure as it was.
HWND CreateWidgetWindow(QWidget& widget, WindowProc procedure = {});
// The widget of a handle made by CreateWidgetWindow; null for any other handle, and once the widget
// or its window has been destroyed.
QWidget* WidgetOfWindow(HWND window);
// The platform window of a widget; null when it has none (or it was destroyed).
HWND WindowOfWidget(const QWidget& widget);

}  // namespace platform
