#pragma once
// The export copy of a project (the PFE handle): a private copy that the export job takes, lets
// Projara prepare for the movie builder and reads. Preparing shrinks every photo to the picture
// size given, runs its filters and saves it as a temporary JPEG, writes narrations held in
// memory to temporary MP3 files and mixes the music list into one temporary MP3 cut to the
// length of the show. The copy then refers to those files; the edited project is never touched.
// The temporary files live in the private per-user temporary folder and are deleted by
// PFEDestroy; the two snapshots of the project ("~~~ExportSrc.tvp" and "~~~Export.tvp" in the
// same folder) stay and are overwritten by the next export.
//
// A PFE handle is used on one thread (the export job's), except PFEStopProcess. A null handle
// makes every function do nothing and return 0, null, 0.0 or "". No function throws.

#include <cstdint>

#include "common/project_records.h"

class BaseElement;
class LogFile;
class ProjectData;
class ProjectForExport;

// The progress receiver of PFEPreProcess, called on its thread (reserved is always 0). It must
// not block on the thread that may call PFEStopProcess, and must not call PFEStopProcess.
using PFECallback = void (*)(void* userData, std::int32_t kind, std::int32_t value, std::int32_t reserved);

// Kinds of PFECallback and their values.
inline constexpr std::int32_t PFECB_IMAGE_PROGRESS = 1;  // percent of the picture stage
inline constexpr std::int32_t PFECB_AUDIO_PROGRESS = 2;  // the encoder's percent scaled to 0..96
inline constexpr std::int32_t PFECB_FAILED = 3;          // a stage failed: one of the two below
inline constexpr std::int32_t PFECB_IMAGE_FAILED = 101;
inline constexpr std::int32_t PFECB_AUDIO_FAILED = 102;

extern "C" {

// A new export copy holding an empty project; loads the photo filters. Null when memory runs out.
ProjectForExport* PFECreate();
// Deletes the temporary files it made and frees it. Not while PFEPreProcess runs.
void PFEDestroy(ProjectForExport* pfe);
// Writes the project to the snapshot "~~~ExportSrc.tvp" and copies it whole into the export
// copy (replacing an earlier copy). 1, or 0 when either handle is null.
std::int32_t PFELoadFromObject(ProjectForExport* pfe, ProjectData* project);
// Reads a project file and loads it as PFELoadFromObject does. 1, or 0 when it cannot be read.
std::int32_t PFELoadFromFile(ProjectForExport* pfe, const char16_t* path);

// Readers of the copy, as the PD functions of the same names (PFEGetNextElement writes no trace).
std::int32_t PFEGetLayerCount(ProjectForExport* pfe);
BaseElement* PFEGetNextElement(ProjectForExport* pfe, std::int32_t layer, BaseElement** cursor);
const char16_t* PFEGetBackgndMusic(ProjectForExport* pfe);  // the mixed MP3 after pre-processing
const ExportSettings* PFEGetExportSettings(ProjectForExport* pfe);
double PFEGetLength(ProjectForExport* pfe);
const char16_t* PFEGetTitle(ProjectForExport* pfe);
std::int32_t PFEGetElementCount(ProjectForExport* pfe, std::int32_t layer);
BaseElement* PFEGetElement(ProjectForExport* pfe, std::int32_t layer, std::int32_t index);
const char16_t* PFEGetExportFileTitleName(ProjectForExport* pfe);
// The copy's project handle, usable with every PD function; owned by the export copy.
ProjectData* PFEGetProjectData(ProjectForExport* pfe);

// Prepares the copy: pictures fitted into width x height (never enlarged) and filtered, then,
// when musicSeconds > 0, the music mixed to that length. Failures are written to log (a log
// handle of Ostrana; null drops the lines) and reported as PFECB_FAILED. imageFlag is handed
// to the JPEG writer. 1 when both stages succeeded and no stop was asked for; 0 otherwise, also
// at once (without callbacks) for a width or height below 1. The snapshot "~~~Export.tvp" of the
// prepared copy is written in every case.
std::int32_t PFEPreProcess(ProjectForExport* pfe, std::int32_t width, std::int32_t height, double musicSeconds, LogFile* log,
                           std::int32_t imageFlag);
// The receiver of PFEPreProcess's progress; called only while both are non-null.
void PFESetCallbackHandle(ProjectForExport* pfe, PFECallback callback, void* userData);
// From another thread: asks a running PFEPreProcess to stop and waits until it has returned
// (it then returns 0 and reports no failure). Returns at once when none runs.
void PFEStopProcess(ProjectForExport* pfe);
// Deletes the pictures PFEPreProcess wrote, for a caller that has read them all; the copy's photos
// still name them, and the rest of its files stay until PFEDestroy. Not while PFEPreProcess runs.
void PFEDeletePictureFiles(ProjectForExport* pfe);

}  // extern "C"
