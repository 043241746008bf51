// The flat functions of the export copy (PFE).

#include <new>

#include "flat_border.h"
#include "platform/text.h"
#include "project_for_export.h"

using projara::Guard;
using projara::GuardVoid;

extern "C" {

ProjectForExport* PFECreate() {
  // As with PFCreate, a failed allocation gives null. PFEDestroy releases the object.
  return Guard(u"PFECreate", static_cast<ProjectForExport*>(nullptr), [] { return new (std::nothrow) ProjectForExport(); });
}

void PFEDestroy(ProjectForExport* pfe) {
  GuardVoid(u"PFEDestroy", [&] { delete pfe; });
}

std::int32_t PFELoadFromObject(ProjectForExport* pfe, ProjectData* project) {
  return Guard(u"PFELoadFromObject", 0, [&] {
    if (!pfe || !project) return 0;
    pfe->LoadFromObject(*project);
    // LoadFromObject reports no result here, so 1 means that both pointers were given and the call
    // returned.
    return 1;
  });
}

std::int32_t PFELoadFromFile(ProjectForExport* pfe, const char16_t* path) {
  return Guard(u"PFELoadFromFile", 0, [&] { return pfe && pfe->LoadFromFile(platform::View16(path)) ? 1 : 0; });
}

std::int32_t PFEGetLayerCount(ProjectForExport* pfe) { return pfe ? pfe->Data().LayerCount() : 0; }

// The cursor works as in PDGetNextElement, with the result stored for the next call. The
// difference is the explicit false for NextElement's third argument, which the PD function leaves
// at its default.
BaseElement* PFEGetNextElement(ProjectForExport* pfe, std::int32_t layer, BaseElement** cursor) {
  if (!pfe || !cursor) return nullptr;
  *cursor = pfe->Data().NextElement(layer, *cursor, false);
  return *cursor;
}

const char16_t* PFEGetBackgndMusic(ProjectForExport* pfe) { return pfe ? pfe->Data().BackgroundMusic().c_str() : u""; }

// The settings are those of the export copy's data, reached through Data(), and are handed out by
// address without being copied.
const ExportSettings* PFEGetExportSettings(ProjectForExport* pfe) { return pfe ? &pfe->Data().Settings() : nullptr; }

double PFEGetLength(ProjectForExport* pfe) { return pfe ? pfe->Data().Length() : 0.0; }

const char16_t* PFEGetTitle(ProjectForExport* pfe) { return pfe ? pfe->Data().TitleItem().text.c_str() : u""; }

std::int32_t PFEGetElementCount(ProjectForExport* pfe, std::int32_t layer) {
  return Guard(u"PFEGetElementCount", 0, [&] { return pfe ? pfe->Data().ElementCount(layer) : 0; });
}

BaseElement* PFEGetElement(ProjectForExport* pfe, std::int32_t layer, std::int32_t index) {
  return Guard(u"PFEGetElement", static_cast<BaseElement*>(nullptr),
               [&] { return pfe ? pfe->Data().ElementAt(layer, index) : nullptr; });
}

const char16_t* PFEGetExportFileTitleName(ProjectForExport* pfe) {
  return pfe ? pfe->Data().ExportFileTitle().c_str() : u"";
}

// The address is that of the data object itself, so the PD functions can work on the export copy
// through it. Nothing new is created and the caller has nothing to free.
ProjectData* PFEGetProjectData(ProjectForExport* pfe) { return pfe ? &pfe->Data() : nullptr; }

std::int32_t PFEPreProcess(ProjectForExport* pfe, std::int32_t width, std::int32_t height, double musicSeconds, LogFile* log,
                           std::int32_t imageFlag) {
  // A null pfe and a PreProcess that returns false both give 0; the other arguments are passed on
  // unchecked.
  return Guard(u"PFEPreProcess", 0,
               [&] { return pfe && pfe->PreProcess(width, height, musicSeconds, log, imageFlag) ? 1 : 0; });
}

void PFESetCallbackHandle(ProjectForExport* pfe, PFECallback callback, void* userData) {
  // The userData pointer is handed over together with the callback and is not looked at here.
  if (pfe) pfe->SetCallback(callback, userData);
}

void PFEDeletePictureFiles(ProjectForExport* pfe) {
  if (pfe) pfe->DeletePictureFiles();
}

void PFEStopProcess(ProjectForExport* pfe) {
  GuardVoid(u"PFEStopProcess", [&] {
    if (pfe) pfe->StopProcess();
  });
}

}  // extern "C"
