#pragma once
// What the main window puts in the slots of its pages that other components fill: the browse
// viewer, the effect viewer and the theme panel, each made by one factory function.

#include <QWidget>

#include <functional>
#include <memory>

#include "main_host.h"
#include "notifications.h"

class ProjectFile;

namespace tvr {

// What a thumbnail viewer tells its host.
struct ViewerEvents {
  std::function<void()> view_created;        // the viewer's window exists
  std::function<void()> selection_changed;
  std::function<void()> double_clicked;
};

// The Browse page's viewer: the pictures of the folder chosen in the folder tree.
class BrowseViewerSlot : public PhotoBrowser {
 public:
  virtual QWidget* Widget() = 0;
};
std::unique_ptr<BrowseViewerSlot> MakeBrowseViewer(QWidget* parent, ViewerEvents events);

// The Transition Effect page's viewer: the effects of the transition library.
class EffectViewerSlot {
 public:
  virtual ~EffectViewerSlot() = default;
  virtual QWidget* Widget() = 0;
  // The first selected effect, or null.
  virtual const tagPhoto* SelectedEffect() const = 0;
  // Lists the effects of the catalog; false when one of them could not be described.
  virtual bool LoadEffects(const EffectCatalog& catalog) = 0;
};
std::unique_ptr<EffectViewerSlot> MakeEffectViewer(QWidget* parent, ViewerEvents events);

// The Theme page's panel: templates, title texts and music of the project.
class ThemePanelSlot {
 public:
  virtual ~ThemePanelSlot() = default;
  virtual QWidget* Widget() = 0;
  virtual void SetProjectFile(ProjectFile* file) = 0;
  virtual void LoadProject(bool isNew) = 0;
  virtual void SetActive(bool active) = 0;
};
std::unique_ptr<ThemePanelSlot> MakeThemePanel(QWidget* parent);

}  // namespace tvr
