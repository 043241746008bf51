#pragma once
// The platform message queue served by Qt's event loop.
//
// A program with windows makes one QtMessageQueue on its GUI thread once its QApplication exists.
// While it lives, every message posted to a window of that thread is dispatched from Qt's event
// loop, in the order the messages were posted, whichever Qt loop is running: the application's,
// a modal dialog's (QDialog::exec, QMessageBox) or a QEventLoop of our own. A procedure may itself
// open a nested loop; later messages are then dispatched inside it, still in order.
// WM_QUIT ends every running event loop of the application with its exit code
// (QCoreApplication::exit), as the headless loop returns it.

#include <memory>

namespace platform {

class QtMessageQueue final {
 public:
  // Serves the calling thread's queue; messages already queued are dispatched on the next turn of
  // the event loop. The thread must have a Qt event dispatcher (the GUI thread).
  QtMessageQueue();
  // Stops serving; messages still queued stay for the headless loop.
  ~QtMessageQueue();
  QtMessageQueue(const QtMessageQueue&) = delete;
  QtMessageQueue& operator=(const QtMessageQueue&) = delete;

 private:
  class Dispatcher;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace platform
