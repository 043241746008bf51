// The page slots' real components: the thumbnail viewer control for the Browse and Transition
// Effect pages, and the theme panel library for the Theme page.
#include "page_slots.h"

#include <QPointer>
#include <QVBoxLayout>

#include "photo_viewer.h"
#include "platform/qt/widget_window.h"
#include "theme/theme.h"

namespace tvr {
namespace {

// The control's events from the window's: a double click tells no index, as the window asks the
// viewer for its selection.
void Connect(TPhotoViewer& viewer, ViewerEvents events) {
  viewer.events.QvOnViewCreated = std::move(events.view_created);
  viewer.events.QvOnPhotoListSelected = std::move(events.selection_changed);
  if (events.double_clicked)
    viewer.events.QvOnPhotoDbClick = [doubleClicked = std::move(events.double_clicked)](int) { doubleClicked(); };
}

// The control belongs to its parent widget and may outlive this object: it tells nothing more then.
class ViewerHold {
 public:
  ViewerHold(QWidget* parent, PhotoViewerKind kind, ViewerEvents events) : viewer_(CreatePhotoViewer(parent, kind)) {
    Connect(*viewer_, std::move(events));
  }
  ViewerHold(const ViewerHold&) = delete;
  ViewerHold& operator=(const ViewerHold&) = delete;
  ~ViewerHold() {
    if (viewer_) viewer_->events = {};
  }
  TPhotoViewer& operator*() const { return *viewer_; }
  TPhotoViewer* operator->() const { return viewer_; }
  TPhotoViewer* get() const { return viewer_; }

 private:
  QPointer<TPhotoViewer> viewer_;
};

class BrowseViewer final : public BrowseViewerSlot {
 public:
  BrowseViewer(QWidget* parent, ViewerEvents events) : viewer_(parent, PhotoViewerKind::Browse, std::move(events)) {}
  QWidget* Widget() override { return viewer_.get(); }
  void Clear() override { viewer_->Clear(); }
  void AddPhotos(std::vector<tagPhoto> photos) override { viewer_->AddPhotos(std::move(photos)); }
  void SortByName() override { viewer_->SortByName(); }
  std::vector<const tagPhoto*> Selected() const override { return viewer_->Selected(); }
  std::vector<const tagPhoto*> All() const override { return viewer_->All(); }

 private:
  ViewerHold viewer_;
};

class EffectViewer final : public EffectViewerSlot {
 public:
  EffectViewer(QWidget* parent, ViewerEvents events) : viewer_(parent, PhotoViewerKind::Effects, std::move(events)) {}
  QWidget* Widget() override { return viewer_.get(); }
  const tagPhoto* SelectedEffect() const override { return viewer_->SelectedEffect(); }
  bool LoadEffects(const EffectCatalog& catalog) override { return LoadTransitionEffects(*viewer_, catalog); }

 private:
  ViewerHold viewer_;
};

// The panel library's one panel, filling a widget of the page.
class ThemePanel final : public ThemePanelSlot {
 public:
  explicit ThemePanel(QWidget* parent) : host_(new QWidget(parent)) {
    auto* layout = new QVBoxLayout(host_);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = THCreateForm(nullptr, platform::CreateWidgetWindow(*host_), 0, 0, host_->width(), host_->height());
    if (QWidget* panel = platform::WidgetOfWindow(panel_)) layout->addWidget(panel);
  }
  ThemePanel(const ThemePanel&) = delete;
  ThemePanel& operator=(const ThemePanel&) = delete;
  ~ThemePanel() override {
    if (panel_ != nullptr) THDestroyForm(panel_);
  }
  QWidget* Widget() override { return host_; }
  void SetProjectFile(ProjectFile* file) override { THSetProjectFile(file); }
  void LoadProject(bool isNew) override { THLoadProject(isNew ? 1 : 0); }
  void SetActive(bool active) override { THSetActive(active ? 1 : 0); }

 private:
  QWidget* host_;
  HWND panel_ = nullptr;
};

}  // namespace

std::unique_ptr<BrowseViewerSlot> MakeBrowseViewer(QWidget* parent, ViewerEvents events) {
  return std::make_unique<BrowseViewer>(parent, std::move(events));
}

std::unique_ptr<EffectViewerSlot> MakeEffectViewer(QWidget* parent, ViewerEvents events) {
  return std::make_unique<EffectViewer>(parent, std::move(events));
}

std::unique_ptr<ThemePanelSlot> MakeThemePanel(QWidget* parent) { return std::make_unique<ThemePanel>(parent); }

}  // namespace tvr
