// The flat interface of the export engine: no exception crosses it.

#include "bildex/bildex.h"
#include "bildex_thread.h"
#include "final_movie.h"

extern "C" {

TBildexThread* ExportPrjDataToFlash(ProjectData* project, HWND window, TExportOptions options) {
  try {
    bildex::TJobParts parts;
    parts.finalMovie = bildex::MakeFinalMovieStep();
    return bildex::StartExport(project, window, options, std::move(parts)).release();
  } catch (const std::exception&) {
    platform::PostMessage(window, WM_EXPORT_NOTIFY, EXPORT_ERROR, EXPORT_ERR_OTHER);
    return nullptr;
  }
}

void StopExport(TBildexThread* job) {
  if (!job) return;
  try {
    job->Stop();
  } catch (const std::exception&) {
    // The job's lock could not be taken: the request is recorded and the job's own check sees it.
  }
}

void DestroyExportThread(TBildexThread* job) { delete job; }

}  // extern "C"
