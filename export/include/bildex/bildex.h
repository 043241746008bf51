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
#include "common/project_records.h"
#include "common/text_effect_records.h"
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

// Copies the theme page pageFile into outFile with the opening page's texts of data filled in
// (title, motive with its line breaks as CR, director). False when the page cannot be read or the
// copy cannot be written; nothing is logged.
bool PreviewPreludePage(const char16_t* pageFile, const char16_t* outFile, PreludeData data);
// The same for a closing page and its starring text.
bool PreviewEndTitlePage(const char16_t* pageFile, const char16_t* outFile, EndTitleData data);
// Writes a movie of width x height pixels at 15 fps playing the caption effect of effect (its
// EffectName, text, font and colour) centred on the frame, then starting again. False on any
// failure, an effect that builds no caption included; outFile is then left as it was. It may
// run while an export job builds its captions: the font library serialises its own use.
bool PreviewFunnyText(const char16_t* outFile, std::int32_t width, std::int32_t height, tagFTxtEffect effect);

}  // extern "C"
