// The flat functions of project files (PF).

#include <new>

#include "flat_border.h"
#include "platform/text.h"
#include "project_file.h"
#include "projara/projara.h"

using projara::Guard;
using projara::GuardVoid;

namespace {

// The size of a written file as the flat interface reports it: its low 32 bits.
std::int32_t SizeResult(std::uint64_t size) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(size)); }

}  // namespace

extern "C" {

ProjectFile* PFCreate() {
  // The nothrow form gives null when the memory cannot be had, so callers must test the result.
  // The object is released with PFDestroy.
  return Guard(u"PFCreate", static_cast<ProjectFile*>(nullptr), [] { return new (std::nothrow) ProjectFile(); });
}

void PFDestroy(ProjectFile* file) {
  // Deleting a null pointer does nothing, so no check is needed.
  GuardVoid(u"PFDestroy", [&] { delete file; });
}

std::int32_t PFCreateNewFile(ProjectFile* file, const char16_t* path, const char16_t* title) {
  return Guard(u"PFCreateNewFile", 0,
               [&] { return file && file->CreateNewFile(platform::View16(path), platform::View16(title)) ? 1 : 0; });
}

std::int32_t PFLoad(ProjectFile* file, const char16_t* path) {
  return Guard(u"PFLoad", 0, [&] { return file && file->Load(platform::View16(path)) ? 1 : 0; });
}

std::int32_t PFSave(ProjectFile* file) {
  // The result has to be read as unsigned to get the size back: a file of 3 GiB, 3221225472 bytes,
  // is reported as -1073741824. A null file gives 0.
  return Guard(u"PFSave", 0, [&] { return file ? SizeResult(file->Save()) : 0; });
}

std::int32_t PFSaveAs(ProjectFile* file, const char16_t* path) {
  return Guard(u"PFSaveAs", 0, [&] { return file ? SizeResult(file->SaveAs(platform::View16(path))) : 0; });
}

// The pointer refers to text the caller does not own; copy it before the file object is changed or
// destroyed.
const char16_t* PFGetFileName(ProjectFile* file) { return file ? file->Path().c_str() : u""; }

ProjectData* PFGetProjectData(ProjectFile* file) { return file ? file->Data() : nullptr; }

void PFRegistNotifyHwnd(ProjectFile* file, HWND window) {
  GuardVoid(u"PFRegistNotifyHwnd", [&] {
    if (file) file->RegisterWindow(window);
  });
}

void PFUnregistNotifyHwnd(ProjectFile* file, HWND window) {
  GuardVoid(u"PFUnregistNotifyHwnd", [&] {
    if (file) file->UnregisterWindow(window);
  });
}

}  // extern "C"
