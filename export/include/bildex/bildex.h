#pragma once
// Bildex: the export engine. An export job turns a project into slide-show movies on a thread of
// its own and reports to the caller's window with posted messages (common/export_messages.h):
// progress, then exactly one terminal message (EXPORT_FINISHED, EXPORT_STOPPED, EXPORT_ERROR or
// PREPROCESS_ERROR), and nothing after it. After a failure the job log
// (Log/ExportError.log in the per-user folder, written afresh by every job) says what went wrong.
//
// One job runs at a time in a process: start the next only after DestroyExportThread returned
// for the previous one. No function throws.

#include "common/export_messages.h"
#include "platform/window.h"

class ProjectData;
class TBildexThread;

extern "C" {

// Starts a job exporting the project (which must stay unchanged until the job has ended) and
// returns its handle, which stays valid until DestroyExportThread. Every problem is reported to
// window by message; when not even the thread can be started, EXPORT_ERROR is posted and the
// handle is null.
TBildexThread* ExportPrjDataToFlash(ProjectData* project, HWND window, TExportOptions options);
// Asks the job to stop. It takes effect until the pre-processing of pictures and music has
// returned: the job then ends with EXPORT_STOPPED and writes no movie; later it has no effect.
// Returns once a running pre-processing has stopped. A null handle does nothing.
void StopExport(TBildexThread* job);
// Waits until the job has ended, then frees the handle. Call it once, after the terminal
// message. A null handle does nothing.
void DestroyExportThread(TBildexThread* job);

}  // extern "C"
