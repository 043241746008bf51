#pragma once
// The saver's window: black, with the movie view filling it. Embedded, it is moved into a foreign
// X window (xscreensaver's, or a preview's) and follows that window's size; it ends when that
// window goes. Full screen, it covers the screen and ends on input by SaverInputRule.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include <optional>
#include <utility>

#include "saver_input_rule.h"

namespace screensaver {

class SaverHost final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // The stage is the widget that shows the movie (black when there is none); the host takes it.
  explicit SaverHost(std::unique_ptr<QWidget> stage);
  ~SaverHost() override;

  // Moves the window into the foreign X window once the stage is ready (Ready()). False when the
  // window does not exist.
  bool Embed(std::uint32_t window);
  // Shows the window over the whole screen, hides the pointer and takes the keyboard and mouse.
  void ShowFullScreen();
  // Called when the stage has loaded its movie (or will show none): an embedded window is moved
  // into its foreign window now, as a view moved there before its first load stays at the root.
  void Ready();

  QWidget& Window() { return *window_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Reparent();
  void FollowSize(int width, int height);

  std::unique_ptr<QWidget> window_;
  QPointer<QWidget> stage_;
  std::uint32_t foreign_ = 0;
  bool ready_ = false;
  bool embedded_ = false;
  bool grabbed_ = false;
  std::unique_ptr<SaverInputRule> input_;  // full screen only
};

}  // namespace screensaver
