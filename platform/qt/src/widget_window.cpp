/*
 * Ties each widget to a message window and finds either one from the other. CreateWidgetWindow
 * makes the window, records the pair in the shared WidgetWindows maps and connects the widget's
 * destroyed() signal to the cleanup of both. Lookups test IsWindow as well as the maps, so a pair
 * whose window is already gone counts as absent.
 */
#include "platform/qt/widget_window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

class WidgetWindows {
 public:
  static WidgetWindows& Instance() {
    static WidgetWindows windows;
    return windows;
  }

  void Add(HWND window, QWidget& widget) {
    std::lock_guard lock(mutex_);
    byWindow_[window] = &widget;
    byWidget_[&widget] = window;
  }

  // Erasing a missing key does nothing, so this may run twice for a widget that was given a second
  // window after its first was destroyed.
  void Remove(HWND window, const QWidget* widget) {
    std::lock_guard lock(mutex_);
    byWindow_.erase(window);
    byWidget_.erase(widget);
  }

  QWidget* Widget(HWND window) const {
    std::lock_guard lock(mutex_);
    const auto it = byWindow_.find(window);
    return it == byWindow_.end() ? nullptr : it->second.data();
  }

  HWND Window(const QWidget* widget) const {
    std::lock_guard lock(mutex_);
    const auto it = byWidget_.find(widget);
    return it == byWidget_.end() ? nullptr : it->second;
  }

 private:
  mutable std::mutex mutex_;  // protects both maps
  // The QPointer turns null with its widget, while byWidget_ holds a bare address that serves only
  // as a key.
  std::unordered_map<HWND, QPointer<QWidget>> byWindow_;
  std::unordered_map<const QWidget*, HWND> byWidget_;
};

// sendEvent delivers before it returns, so the event can live on the stack and its result is ready
// to read.
LRESULT SendToWidget(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* widget = WidgetOfWindow(window);
  if (!widget) return 0;
  MessageEvent event(MSG{window, message, wParam, lParam});
  QCoreApplication::sendEvent(widget, &event);
  return event.Result();
}

}  // namespace

MessageEvent::MessageEvent(const MSG& message) : QEvent(EventType()), message_(message) {}

QEvent::Type MessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

HWND CreateWidgetWindow(QWidget& widget, WindowProc procedure) {
  if (HWND existing = WindowOfWidget(widget)) return existing;
  HWND window = CreateMessageWindow(procedure ? std::move(procedure) : WindowProc(SendToWidget));
  WidgetWindows::Instance().Add(window, widget);
  // The widget's QObject part is all that is left when destroyed() fires: only its address is used.
  QObject::connect(&widget, &QObject::destroyed, [window, address = &widget] {
    DestroyWindow(window);
    WidgetWindows::Instance().Remove(window, address);
  });
  return window;
}

QWidget* WidgetOfWindow(HWND window) {
  // A window destroyed directly leaves its entry here until the widget dies.
  if (!IsWindow(window)) return nullptr;
  return WidgetWindows::Instance().Widget(window);
}

HWND WindowOfWidget(const QWidget& widget) {
  HWND window = WidgetWindows::Instance().Window(&widget);
  return IsWindow(window) ? window : nullptr;
}

}  // namespace platform
