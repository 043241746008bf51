#include "platform/qt/message_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <mutex>

#include "platform/window.h"

namespace platform {
namespace {

QEvent::Type DrainEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// What the wake handler reaches from the posting threads. It outlives the dispatcher, since a
// poster may still be running a copy of the handler after the queue stopped being served.
struct WakeTarget {
  std::mutex mutex;  // protects receiver
  QObject* receiver = nullptr;
  // One drain event in flight at a time; cleared when a drain starts, so a message posted during
  // the drain (or inside a nested loop it opened) asks for another.
  std::atomic<bool> pending{false};

  void Wake() {
    std::lock_guard lock(mutex);
    if (receiver && !pending.exchange(true)) QCoreApplication::postEvent(receiver, new QEvent(DrainEventType()));
  }
};

}  // namespace

class QtMessageQueue::Dispatcher final : public QObject {
 public:
  Dispatcher() : target_(std::make_shared<WakeTarget>()) {
    target_->receiver = this;
    SetQueueWakeHandler([target = target_] { target->Wake(); });
    target_->Wake();
  }

  ~Dispatcher() override {
    SetQueueWakeHandler({});
    std::lock_guard lock(target_->mutex);
    target_->receiver = nullptr;
  }

  bool event(QEvent* event) override {
    if (event->type() != DrainEventType()) return QObject::event(event);
    target_->pending = false;
    // One message at a time off the queue. A drain event stays queued while a message is being
    // dispatched, so a procedure that opens a nested loop sees the later messages dispatched
    // inside it; this loop goes on with whatever is left afterwards.
    MSG message;
    while (PeekMessage(message)) {
      if (message.message == WM_QUIT) {
        QCoreApplication::exit(static_cast<int>(message.wParam));
        break;
      }
      target_->Wake();
      DispatchMessage(message);
    }
    return true;
  }

 private:
  std::shared_ptr<WakeTarget> target_;
};

QtMessageQueue::QtMessageQueue() : dispatcher_(std::make_unique<Dispatcher>()) {}

QtMessageQueue::~QtMessageQueue() = default;

}  // namespace platform
