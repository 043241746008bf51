#pragma once
// ProjectFile: the project the user edits, tied to its file (the PF handle). It owns one
// ProjectData, loads and saves it, and passes every change the project announces on to the
// registered windows as WM_PROJECT_NOTIFY and then to one secondary observer (the storyline
// bridge). Used on one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/project_observer.h"
#include "platform/window.h"
#include "project_data.h"

class ProjectFile final : public ProjectObserver {
 public:
  // Starts with a new, empty project, no path, no windows and notifications on.
  ProjectFile();
  // Destroys the project first (which announces PFN_PROJECT_RESET to whoever is still
  // registered). Must not run from inside a notification.
  ~ProjectFile() override;

  // Sends the code to every registered window in registration order (a window unregistered
  // meanwhile is skipped), then to the secondary observer; nothing while notifications are off.
  void OnNotify(int code, std::intptr_t data) override;

  // The owned project; replaced by Load, so callers fetch it again after every load.
  ProjectData* Data() const { return data_.get(); }
  const std::u16string& Path() const { return path_; }

  // Tests that path can be written (an existing file is left as it is, a new one removed
  // again); then remembers the path and sets the project title (announced). False when the
  // path cannot be written.
  bool CreateNewFile(std::u16string_view path, std::u16string_view title);
  // Replaces the project by a new one and reads the file into it, announcing nothing but one
  // PFN_PROJECT_LOADED at the end. True when the file was read (its path is remembered); false
  // for an empty path or a file that cannot be read, which leave a new, empty project and no
  // remembered path, so that a later Save cannot overwrite the last good file.
  bool Load(std::u16string_view path);
  // Writes the project to the remembered path (Save) or to path (SaveAs, which remembers it on
  // success). The size of the written file, 0 when nothing was written (the previous file is
  // then intact); failures are logged.
  std::uint64_t Save();
  std::uint64_t SaveAs(std::u16string_view path);

  // Registration of notification windows; a window is listed once.
  void RegisterWindow(HWND window);
  void UnregisterWindow(HWND window);

  // The secondary observer: one, or null.
  ProjectObserver* SecondaryObserver() const { return secondary_; }
  void SetSecondaryObserver(ProjectObserver* observer) { secondary_ = observer; }
  // The notification switch (off only while a load runs, or while the storyline bridge changes
  // the project itself).
  bool NotificationsOn() const { return notify_; }
  void SetNotificationsOn(bool on) { notify_ = on; }

 private:
  // Replaces the project by a new, empty one. An old project that is still in use (a receiver
  // replaced it while it announced a step) is detached and kept until it is idle.
  void ReplaceProject();
  // Frees the replaced projects that are no longer in use.
  void FreeIdleRetired();
  std::uint64_t WriteTo(std::u16string_view path);

  std::unique_ptr<ProjectData> data_;
  std::u16string path_;
  std::vector<HWND> windows_;
  ProjectObserver* secondary_ = nullptr;
  bool notify_ = true;
  int deliveryDepth_ = 0;
  std::vector<std::unique_ptr<ProjectData>> retired_;  // replaced projects still in use
};
