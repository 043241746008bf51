#pragma once
// Keeps a window unregistered from a project's notifications for a scope, so the changes made
// meanwhile neither reach it nor mark the project modified.

#include "platform/window.h"
#include "projara/projara.h"

namespace tvr {

class Unregistered {
 public:
  Unregistered(ProjectFile* file, HWND window) : file_(file), window_(window) { PFUnregistNotifyHwnd(file_, window_); }
  ~Unregistered() { PFRegistNotifyHwnd(file_, window_); }
  Unregistered(const Unregistered&) = delete;
  Unregistered& operator=(const Unregistered&) = delete;

 private:
  ProjectFile* file_;
  HWND window_;
};

}  // namespace tvr
