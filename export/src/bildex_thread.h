#pragma once
// TBildexThread: the handle of an export job. It owns the job's thread and the control block the
// thread shares with the caller (stop request, message gate, lock); the thread makes the job state
// (TFlash), runs its steps and its clean-up, and posts the terminal message nothing else posted.
// Destroying the handle joins the thread.

#include <atomic>
#include <memory>
#include <thread>

#include "common/export_messages.h"
#include "flash_job.h"
#include "job_control.h"

class ProjectData;

class TBildexThread {
 public:
  // Starts the job at once; throws std::system_error when no thread can be started.
  TBildexThread(ProjectData* project, HWND window, TExportOptions options, bildex::TJobParts parts);
  // Waits for the job's end.
  ~TBildexThread();
  TBildexThread(const TBildexThread&) = delete;
  TBildexThread& operator=(const TBildexThread&) = delete;

  void Stop() { control_.RequestStop(); }
  // The run has ended, however it ended.
  bool Done() const noexcept { return done_.load(); }

 private:
  void Run() noexcept;
  // Steps 1 to 5 in order; false at the first that fails. Exceptions pass.
  bool RunSteps(bildex::TFlash& job);

  ProjectData* const project_;
  const TExportOptions options_;
  bildex::TJobParts parts_;
  bildex::JobControl control_;
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it starts once everything above is in place
};

namespace bildex {

// Starts a job with the given parts (ExportPrjDataToFlash gives the default ones). Throws
// std::system_error when no thread can be started.
std::unique_ptr<TBildexThread> StartExport(ProjectData* project, HWND window, TExportOptions options, TJobParts parts);

}  // namespace bildex
