#pragma once
// The main window's commands: the project commands (New, Open, Save, Save As, close), listing a
// folder's pictures, photos on and off the storyline, and applying transition effects.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/project_records.h"
#include "main_host.h"
#include "main_state.h"
#include "notifications.h"
#include "platform/window.h"

class ProjectFile;

namespace tvr {

// The pictures of a folder the browse viewer lists: regular files (links followed) whose name
// does not start with "." and whose extension is one of the picture extensions, in directory
// order. Empty for a folder that cannot be read.
std::vector<tagPhoto> ListPictures(const std::filesystem::path& folder);

// A text of the language library by id; the id itself when it has none.
std::u16string UiText(const char16_t* id);

struct CommandServices {
  MessageBoxes& boxes;
  FileDialogs& dialogs;
  StorylineCommands& storyline;
  PagePanels& panels;
  EffectsAndPreviews& previews;
  PhotoBrowser& browser;
};

class CommandPresenter {
 public:
  // window is the main window registered for the project's notifications; notifications is its
  // handler, whose totals and button rules the commands use.
  CommandPresenter(ProjectFile* file, HWND window, MainWindowState& state, NotificationPresenter& notifications,
                   CommandServices services, EffectCatalog catalog, std::function<std::int32_t(std::int32_t)> randomBelow);

  // Project commands. Each answers whether it went through (false: cancelled or failed, nothing
  // replaced).
  bool New();
  bool Open();
  bool OpenProject(const std::u16string& path);
  bool Save();
  bool SaveAs();
  // Whether the window may close.
  bool Close();
  bool Untitled() const { return untitled_; }

  // Folder listing of the Browse page.
  void OnBrowseViewerCreated(const std::u16string& selectedFolder);
  void OnFolderSelected(const std::u16string& folder);
  void OnBrowseSelectionChanged();
  const std::u16string& ListedFolder() const { return listed_folder_; }

  // Photos on the storyline.
  void Add();
  void AddAll();
  void Remove();
  void RemoveAll();

  // Transition effects.
  void OnEffectSelectionChanged();
  void ApplyToAll();
  void RandomizeAll();
  void ApplyToSelected();

 private:
  // Asks about unsaved changes; false when the user cancels or the save fails.
  bool SaveIfChanged();
  bool CheckSaved(std::int32_t written);
  void ShowBrowsePage();
  void ListFolder(const std::u16string& folder);
  void InsertPaths(const std::vector<const tagPhoto*>& photos);
  void SetTransitions(const std::function<bool(TransParam&)>& choose);

  ProjectFile* file_;
  HWND window_;
  MainWindowState& state_;
  NotificationPresenter& notifications_;
  CommandServices services_;
  EffectCatalog catalog_;
  std::function<std::int32_t(std::int32_t)> random_below_;
  bool untitled_ = true;
  bool browse_ready_ = false;
  std::u16string listed_folder_;
};

}  // namespace tvr
