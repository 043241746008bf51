#include "bildex_thread.h"

#include "platform/text.h"

TBildexThread::TBildexThread(ProjectData* project, HWND window, TExportOptions options, bildex::TJobParts parts)
    : project_(project), options_(options), parts_(std::move(parts)), control_(window), thread_([this] { Run(); }) {}

TBildexThread::~TBildexThread() {
  if (thread_.joinable()) thread_.join();
}

bool TBildexThread::RunSteps(bildex::TFlash& job) {
  return job.Init(project_, options_) && job.LoadProject() && job.BuildImageAndCaptionMovies() && job.BuildFinalMovie();
}

void TBildexThread::Run() noexcept {
  bool succeeded = false;
  try {
    bildex::TFlash job(control_, parts_);
    std::u16string failure;
    try {
      succeeded = RunSteps(job);
    } catch (const std::exception& error) {
      failure = platform::ToUtf16(error.what());
    } catch (...) {
      failure = u"unknown exception";
    }
    // A step that ended the job without a word, or an exception, still leaves a line in the log.
    if (!succeeded && !control_.Gate().Closed()) job.LogText(u"FE_UNKNOWNERR", failure);
    job.Cleanup();
  } catch (...) {
    // Not even the job state could be made or cleaned up; the message below still goes out.
    succeeded = false;
  }
  if (succeeded) {
    control_.Gate().PostTerminal(WM_EXPORT_NOTIFY, EXPORT_FINISHED, 0);
  } else {
    // Nothing is posted when the job already ended with its own terminal message.
    control_.Gate().PostTerminal(WM_EXPORT_NOTIFY, EXPORT_ERROR, EXPORT_ERR_OTHER);
  }
  done_.store(true);
}

namespace bildex {

std::unique_ptr<TBildexThread> StartExport(ProjectData* project, HWND window, TExportOptions options, TJobParts parts) {
  return std::make_unique<TBildexThread>(project, window, options, std::move(parts));
}

}  // namespace bildex
