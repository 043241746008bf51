/*
 * Provides window handles and per-thread message queues without any visible window. A process-wide
 * registry maps each handle to its procedure and to the queue of the thread that created it.
 * Posting puts a message on that queue for the owner's loop to fetch and dispatch, while sending
 * calls the procedure directly on the caller's thread. The registry and each queue have their own
 * mutex, and neither is held while a procedure or wake handler runs.
 */
#include "platform/window.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct ThreadQueue {
  std::mutex mutex;  // protects messages, wake and alive
  std::condition_variable arrived;
  std::deque<MSG> messages;
  std::function<void()> wake;
  bool alive = true;
};

// Marks the thread's queue dead when the thread ends, so posts to its windows fail.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  ~QueueHolder() {
    std::lock_guard lock(queue->mutex);
    // The flag matters to a poster that already holds a shared pointer to the queue: the weak
    // pointer in the window entry can no longer turn it away, but Enqueue will.
    queue->alive = false;
    queue->messages.clear();
  }
};

struct WindowEntry {
  WindowProc procedure;
  // Weak, so that a window left registered after its thread ends does not keep that thread's queue
  // alive.
  std::weak_ptr<ThreadQueue> owner;
};

class Registry {
 public:
  static Registry& Instance() {
    static Registry registry;
    return registry;
  }

  HWND Add(std::shared_ptr<WindowEntry> entry) {
    std::lock_guard lock(mutex_);
    // Handles come from a rising counter and are not handed out again after a window is removed,
    // so a stale handle finds nothing instead of a newer window.
    const std::uintptr_t id = nextId_++;
    windows_.emplace(id, std::move(entry));
    return reinterpret_cast<HWND>(id);
  }

  bool Remove(HWND window) {
    std::lock_guard lock(mutex_);
    return windows_.erase(reinterpret_cast<std::uintptr_t>(window)) > 0;
  }

  std::shared_ptr<WindowEntry> Find(HWND window) const {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(reinterpret_cast<std::uintptr_t>(window));
    return it == windows_.end() ? nullptr : it->second;
  }

 private:
  mutable std::mutex mutex_;  // protects windows_ and nextId_
  std::unordered_map<std::uintptr_t, std::shared_ptr<WindowEntry>> windows_;
  std::uintptr_t nextId_ = 0x1000;
};

bool Enqueue(ThreadQueue& queue, const MSG& message) {
  std::function<void()> wake;
  {
    std::lock_guard lock(queue.mutex);
    if (!queue.alive) return false;
    queue.messages.push_back(message);
    // Copied under the lock but called after it is released, so the handler may itself use the
    // queue without deadlock. It runs on the posting thread.
    wake = queue.wake;
  }
  // One wake-up is enough, because only the thread that owns a queue waits on it.
  queue.arrived.notify_one();
  if (wake) wake();
  return true;
}

// The calling thread's queue, shared with the windows it owns.
std::shared_ptr<ThreadQueue> OwnQueue() {
  thread_local QueueHolder holder;
  return holder.queue;
}

}  // namespace

HWND CreateMessageWindow(WindowProc procedure) {
  auto entry = std::make_shared<WindowEntry>();
  entry->procedure = std::move(procedure);
  entry->owner = OwnQueue();
  return Registry::Instance().Add(std::move(entry));
}

bool DestroyWindow(HWND window) { return window && Registry::Instance().Remove(window); }

bool IsWindow(HWND window) { return window && Registry::Instance().Find(window) != nullptr; }

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the entry and its procedure alive during the call, even if the
  // procedure destroys its own window.
  const auto entry = Registry::Instance().Find(window);
  if (!entry || !entry->procedure) return 0;
  return entry->procedure(window, message, wParam, lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto entry = Registry::Instance().Find(window);
  if (!entry) return false;
  const auto owner = entry->owner.lock();
  return owner && Enqueue(*owner, MSG{window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
  // The quit message joins the back of the queue, so messages posted earlier are still handled
  // first.
  Enqueue(*OwnQueue(), MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

bool GetMessage(MSG& message) {
  const auto queue = OwnQueue();
  std::unique_lock lock(queue->mutex);
  queue->arrived.wait(lock, [&] { return !queue->messages.empty(); });
  message = queue->messages.front();
  queue->messages.pop_front();
  // The quit message is copied out before false is returned, which lets RunMessageLoop read the
  // exit code from wParam.
  return message.message != WM_QUIT;
}

bool PeekMessage(MSG& message) {
  const auto queue = OwnQueue();
  std::lock_guard lock(queue->mutex);
  if (queue->messages.empty()) return false;
  message = queue->messages.front();
  queue->messages.pop_front();
  return true;
}

bool WaitMessage(std::chrono::milliseconds timeout) {
  const auto queue = OwnQueue();
  std::unique_lock lock(queue->mutex);
  return queue->arrived.wait_for(lock, timeout, [&] { return !queue->messages.empty(); });
}

LRESULT DispatchMessage(const MSG& message) {
  if (!message.hwnd) return 0;
  // A message may outlive its window in the queue; SendMessage then finds no entry and returns 0.
  return SendMessage(message.hwnd, message.message, message.wParam, message.lParam);
}

int RunMessageLoop() {
  MSG message;
  while (GetMessage(message)) DispatchMessage(message);
  return static_cast<int>(message.wParam);
}

bool ProcessPendingMessages() {
  MSG message;
  while (PeekMessage(message)) {
    // Stops at once, leaving messages queued behind the quit message where they are.
    if (message.message == WM_QUIT) return false;
    DispatchMessage(message);
  }
  return true;
}

void SetQueueWakeHandler(std::function<void()> wake) {
  const auto queue = OwnQueue();
  std::lock_guard lock(queue->mutex);
  // Applies to the calling thread's queue and to later posts; messages already waiting do not
  // trigger it. An empty function turns the wake-up off.
  queue->wake = std::move(wake);
}

}  // namespace platform
