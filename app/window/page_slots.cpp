// Stand-ins for the thumbnail viewers and the theme panel: the browse viewer lists file names,
// the effect viewer and the theme panel say what will be there.
#include "page_slots.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/text.h"

namespace tvr {
namespace {

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* NoteLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// The folder's pictures by file name, several selectable.
class NameListViewer final : public BrowseViewerSlot {
 public:
  NameListViewer(QWidget* parent, ViewerEvents events) : list_(new QListWidget(parent)), events_(std::move(events)) {
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] {
      if (events_.selection_changed) events_.selection_changed();
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this] {
      if (events_.double_clicked) events_.double_clicked();
    });
    QTimer::singleShot(0, list_, [this] {
      if (events_.view_created) events_.view_created();
    });
  }

  // The list outlives the viewer (its parent frees it): it tells nothing more.
  ~NameListViewer() override { list_->disconnect(); }

  QWidget* Widget() override { return list_; }
  void Clear() override {
    list_->clear();
    photos_.clear();
  }
  void AddPhotos(std::vector<tagPhoto> photos) override {
    for (tagPhoto& photo : photos) photos_.push_back(std::move(photo));
    Refill();
  }
  void SortByName() override {
    std::stable_sort(photos_.begin(), photos_.end(),
                     [](const tagPhoto& a, const tagPhoto& b) { return a.caption < b.caption; });
    Refill();
  }
  std::vector<const tagPhoto*> Selected() const override {
    std::vector<const tagPhoto*> selected;
    for (int row = 0; row < list_->count(); ++row)
      if (list_->item(row)->isSelected()) selected.push_back(&photos_[static_cast<std::size_t>(row)]);
    return selected;
  }
  std::vector<const tagPhoto*> All() const override {
    std::vector<const tagPhoto*> all;
    for (const tagPhoto& photo : photos_) all.push_back(&photo);
    return all;
  }

 private:
  void Refill() {
    list_->clear();
    for (const tagPhoto& photo : photos_) list_->addItem(ToQString(photo.caption));
  }

  QListWidget* list_;
  ViewerEvents events_;
  std::vector<tagPhoto> photos_;
};

class EffectNote final : public EffectViewerSlot {
 public:
  explicit EffectNote(QWidget* parent)
      : label_(NoteLabel(parent, QStringLiteral("The transition effects are listed here."))) {}
  QWidget* Widget() override { return label_; }
  const tagPhoto* SelectedEffect() const override { return nullptr; }
  bool LoadEffects(const EffectCatalog&) override { return true; }

 private:
  QLabel* label_;
};

class ThemeNote final : public ThemePanelSlot {
 public:
  explicit ThemeNote(QWidget* parent)
      : label_(NoteLabel(parent, QStringLiteral("The templates, titles and music of the show are chosen here."))) {}
  QWidget* Widget() override { return label_; }
  void SetProjectFile(ProjectFile*) override {}
  void LoadProject(bool) override {}
  void SetActive(bool) override {}

 private:
  QLabel* label_;
};

}  // namespace

std::unique_ptr<BrowseViewerSlot> MakeBrowseViewer(QWidget* parent, ViewerEvents events) {
  return std::make_unique<NameListViewer>(parent, std::move(events));
}

std::unique_ptr<EffectViewerSlot> MakeEffectViewer(QWidget* parent, ViewerEvents) {
  return std::make_unique<EffectNote>(parent);
}

std::unique_ptr<ThemePanelSlot> MakeThemePanel(QWidget* parent) { return std::make_unique<ThemeNote>(parent); }

}  // namespace tvr
