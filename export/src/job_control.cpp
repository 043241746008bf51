#include "job_control.h"

#include <chrono>
#include <thread>
#include <utility>

#include "common/export_messages.h"
#include "projara/project_for_export.h"

namespace bildex {

void JobControl::RequestStop() {
  stopRequested_.store(true);
  std::lock_guard lock(mutex_);
  if (!preprocessPending_ || gate_.Closed()) return;
  // PFEStopProcess does nothing while the pre-processing has not begun, and the pre-processing
  // forgets a stop asked for before it began: ask again until the job is out of it.
  while (inPreprocess_.load()) {
    PFEStopProcess(copy_);
    if (inPreprocess_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  PostStopped();
}

void JobControl::AttachCopy(ProjectForExport* copy) {
  std::lock_guard lock(mutex_);
  copy_ = copy;
}

bool JobControl::EnterPreprocess() {
  std::lock_guard lock(mutex_);
  if (stopRequested_.load()) {
    PostStopped();
    return false;
  }
  inPreprocess_.store(true);
  return true;
}

bool JobControl::LeavePreprocess(bool succeeded) {
  inPreprocess_.store(false);
  std::lock_guard lock(mutex_);
  if (stopRequested_.load()) {
    PostStopped();
    return false;
  }
  if (!succeeded) return false;
  preprocessPending_ = false;
  return true;
}

ProjectForExport* JobControl::DetachCopy() {
  std::lock_guard lock(mutex_);
  preprocessPending_ = false;
  return std::exchange(copy_, nullptr);
}

void JobControl::PostStopped() noexcept { gate_.PostTerminal(WM_EXPORT_NOTIFY, EXPORT_STOPPED, 0); }

}  // namespace bildex
