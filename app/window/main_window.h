#pragma once
// The main window: a frameless window with rounded corners, the title strip with the page and
// window buttons, the five pages, the storyline with its button rows and the status strip. The
// presenters decide; this class makes the widgets, serves the presenters' small interfaces and
// copies their state onto the widgets.

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <random>
#include <string>

#include "close_request.h"
#include "commands.h"
#include "effect_tips.h"
#include "links.h"
#include "main_host.h"
#include "main_state.h"
#include "notifications.h"
#include "page_slots.h"
#include "preview_players.h"
#include "previews.h"
#include "publish_dialogs.h"
#include "publishing.h"

class QAbstractButton;
class QButtonGroup;
class QFileSystemModel;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStyle;
class QTreeView;
class TimelineBridge;
class TimelineControl;

namespace movie_view {
class MovieView;
}

namespace tvr {

// The WM_COPYDATA kind by which a later start asks the window to open a project.
inline constexpr std::uintptr_t kCopyDataOpenProject = 1344;

class MainWindow final : public QWidget,
                         private MessageBoxes,
                         private FileDialogs,
                         private StorylineCommands,
                         private PagePanels,
                         private EffectsAndPreviews,
                         private DesktopLauncher {
 public:
  // Starts the libraries the window works with, in their order, and makes the widgets.
  explicit MainWindow(LinkPages pages);
  // Stores the folder shown and stops the libraries in their order.
  ~MainWindow() override;

  // Maximises the window, shows it and opens the project of the start ("" for a new one).
  void Start(const std::string& joinedArguments);
  // The platform window that takes the project's notifications and WM_COPYDATA.
  HWND Window() const { return window_; }
  // Whether a request to open a project may be served now: no modal dialog and no job running.
  bool Idle() const;
  void Raise();

  bool Maximised() const { return maximised_; }
  void SetMaximised(bool maximised);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // MessageBoxes
  BoxAnswer Show(std::u16string_view text, std::u16string_view caption, BoxIcon icon, BoxButtons buttons) override;
  // FileDialogs
  std::optional<std::u16string> OpenFile(std::u16string_view filter) override;
  std::optional<std::u16string> SaveFile(std::u16string_view filter, std::u16string_view defaultExtension) override;
  // StorylineCommands
  std::int32_t Command(int code, std::uintptr_t wParam, std::intptr_t lParam) override;
  void Redraw() override;
  // PagePanels
  void EditSetElement(BaseElement* element) override;
  void EditDeleteElement(BaseElement* element) override;
  void EditClear() override;
  void ThemeSetActive(bool active) override;
  void ThemeLoadProject(bool isNew) override;
  // EffectsAndPreviews: the preview presenter's, once it exists.
  const tagPhoto* SelectedEffect() const override;
  bool EffectPreviewShowing() const override { return previews_ && previews_->EffectPreviewShowing(); }
  bool PublishPreviewShowing() const override { return previews_ && previews_->PublishPreviewShowing(); }
  void StopEffectPreview() override {
    if (previews_) previews_->StopEffectPreview();
  }
  void StopPublishPreview() override {
    if (previews_) previews_->StopPublishPreview();
  }
  void ReplayPublishPreview() override {
    if (previews_) previews_->ReplayPublishPreview();
  }
  void RefitPlayers() override;
  int PreviewPageShown() const override { return previews_ ? previews_->PreviewPageShown() : 0; }
  // DesktopLauncher
  bool OpenWebPage(const std::string& address) override;
  bool OpenLocalFile(const std::filesystem::path& file) override;

  LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam);
  // Online Update: asks the update service for a newer version of this program.
  void CheckForUpdate();
  void MakeWidgets();
  QWidget* MakeTitleStrip();
  QWidget* MakePages();
  QWidget* MakeStorylineRow();
  QWidget* MakeStatusStrip();
  QWidget* MakePage(const QString& tip, QWidget* content, QLabel** tipLabel = nullptr);
  QWidget* MakeEffectPreviewArea();
  QWidget* MakePublishPage();
  // A button of a preview row or of the publish column, as a control the presenters set.
  QPushButton* AddControl(Control control, const QString& text, QWidget* parent);
  void MakePublishing();
  void MakeFileMenu();
  std::u16string SelectedFolder() const;
  // Copies the presenters' state onto the widgets.
  void Sync();
  // Runs a presenter's command and shows its outcome; nothing once the window is being destroyed
  // (its widgets may still signal while they go).
  template <typename Action>
  void Run(Action action) {
    if (closing_) return;
    action();
    Sync();
  }

  HWND window_ = nullptr;
  MainWindowState state_;
  std::mt19937 random_;
  EffectTips tips_;
  LinkCommands links_;
  QtMessageBoxes boxes_{this};

  ProjectFile* project_file_ = nullptr;
  TimelineControl* timeline_ = nullptr;
  TimelineBridge* bridge_ = nullptr;
  HWND edit_panel_ = nullptr;
  std::unique_ptr<NotificationPresenter> notifications_;
  std::unique_ptr<CommandPresenter> commands_;
  // One movie view for both preview players (a child of the scene of the player showing it).
  movie_view::MovieView* movie_ = nullptr;
  QWidget* effect_scene_ = nullptr;
  QWidget* publish_scene_ = nullptr;
  SharedPreviewPlayer* effect_player_ = nullptr;   // owned by its scene
  SharedPreviewPlayer* publish_player_ = nullptr;  // owned by its scene
  std::unique_ptr<QtPublishDialogs> publish_dialogs_;
  std::unique_ptr<PublishCommands> publish_;
  std::unique_ptr<PreviewPresenter> previews_;
  std::optional<std::uint32_t> effect_background_;  // the colour last given to the effect player

  std::unique_ptr<BrowseViewerSlot> browse_viewer_;
  std::unique_ptr<EffectViewerSlot> effect_viewer_;
  std::unique_ptr<ThemePanelSlot> theme_panel_;

  QStackedWidget* pages_ = nullptr;
  QButtonGroup* page_buttons_ = nullptr;
  QTreeView* folder_tree_ = nullptr;
  QFileSystemModel* folders_ = nullptr;
  QWidget* edit_page_ = nullptr;
  QWidget* edit_controls_ = nullptr;  // the edit panel, whose clicks redraw the storyline
  QWidget* storyline_panel_ = nullptr;
  QWidget* preview_area_ = nullptr;
  QLabel* effect_tip_ = nullptr;
  QWidget* storyline_row_ = nullptr;
  std::array<QWidget*, kControlCount> controls_{};
  QLabel* file_name_ = nullptr;
  QLabel* totals_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QAbstractButton* maximise_ = nullptr;
  QAbstractButton* restore_ = nullptr;
  QMenu* file_menu_ = nullptr;
  std::unique_ptr<QStyle> file_menu_style_;  // a widget does not own the style it is given
  QRect normal_geometry_;
  bool maximised_ = false;
  bool closing_ = false;
  // The update program's close request, retried while a dialog stands in its way.
  CloseRequest close_request_;
  QTimer close_retry_;
};

}  // namespace tvr
