#pragma once
// What an export job shares between its thread and the caller's: the stop request, the message
// gate, and the lock that keeps StopExport off the project copy once the job has left the
// pre-processing or begun to destroy the copy.
//
// A stop takes effect from the job's start until its pre-processing has returned. Projara forgets
// a stop that comes before PFEPreProcess has begun, so StopExport repeats PFEStopProcess until the
// job has left the pre-processing (or will not enter it), and whichever side sees the stop first
// posts EXPORT_STOPPED through the gate. The pre-processing callback only posts through the gate
// and never takes the lock, which StopExport holds while it waits for the pre-processing to end.

#include <atomic>
#include <mutex>

#include "message_gate.h"

class ProjectForExport;

namespace bildex {

class JobControl {
 public:
  explicit JobControl(HWND window) noexcept : gate_(window) {}
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  MessageGate& Gate() noexcept { return gate_; }
  bool StopRequested() const noexcept { return stopRequested_.load(); }

  // --- The caller's thread.

  // StopExport: records the request and, while the pre-processing is still to come or running,
  // makes it stop and posts EXPORT_STOPPED (unless a terminal message went before). Returns when
  // the pre-processing has stopped. Later requests have no effect.
  void RequestStop();

  // --- The job's thread.

  // The project copy that a stop must reach; set once it exists.
  void AttachCopy(ProjectForExport* copy);
  // Just before PFEPreProcess: false (and EXPORT_STOPPED posted unless a terminal message went
  // before) when a stop was asked for; otherwise the job counts as inside the pre-processing.
  bool EnterPreprocess();
  // Just after PFEPreProcess returned succeeded. False when a stop was asked for (EXPORT_STOPPED
  // as above) or the pre-processing failed; true when it succeeded, and from then on stops have no
  // effect.
  bool LeavePreprocess(bool succeeded);
  // Before the copy is destroyed: stops have no effect from now on, and StopExport no longer
  // reaches the copy. Returns the copy (now the caller's to destroy), or null.
  ProjectForExport* DetachCopy();

 private:
  // Posts EXPORT_STOPPED unless a terminal message went before.
  void PostStopped() noexcept;

  std::atomic<bool> stopRequested_{false};
  MessageGate gate_;
  // Held by StopExport from its first look at the job until it has posted; held by the job while
  // it looks at the stop request around the pre-processing and while it lets go of the copy.
  std::mutex mutex_;
  ProjectForExport* copy_ = nullptr;  // guarded by mutex_
  bool preprocessPending_ = true;     // guarded by mutex_: a stop can still take effect
  // Between EnterPreprocess and the return of PFEPreProcess. Written without the lock, since
  // StopExport waits for it to clear while holding the lock.
  std::atomic<bool> inPreprocess_{false};
};

}  // namespace bildex
