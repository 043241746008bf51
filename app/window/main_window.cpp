/*
 * Builds the main window and joins the project file, the storyline control, the edit and theme
 * panels and the presenters. Clicks go to a presenter; the presenters share state_ and call back
 * through interfaces the window implements; Sync copies state_ into the widgets. Notices from the
 * project and from jobs arrive as window messages in Procedure. The parts hold pointers to one
 * another, so the constructor makes them in dependency order and the destructor takes them down in
 * an order that keeps each alive while others need it.
 */
#include "main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

#include "about_box.h"
#include "file_menu.h"
#include "frame_drag.h"
#include "frame_geometry.h"
#include "frame_layouts.h"
#include "movie_view/movie_view.h"
#include "novasta/novasta.h"
#include "ostrana/ostrana.h"
#include "platform/folders.h"
#include "panel_focus.h"
#include "pavenna/pavenna.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "session.h"
#include "tessivo/tessivo.h"
#include "timeline/timeline.h"
#include "window_shape.h"

namespace tvr {
namespace {

// How often a close request that waits for a dialog is tried again.
constexpr auto kCloseRetry = std::chrono::milliseconds(100);

// Heights of the window's bands, top to bottom (the page area takes the rest).
constexpr int kTitleHeight = 97;
// Also the top offset of the edit panel, which is placed by hand under the tip label and not by a
// layout.
constexpr int kTipHeight = 27;
constexpr int kRowHeight = 26;
constexpr int kStorylineHeight = 146;
constexpr int kStatusHeight = 33;
constexpr int kFileNameWidth = 137;
constexpr int kTotalsWidth = 264;

const QColor kBackground(226, 227, 232);
const QColor kTitleTop(58, 84, 140);
const QColor kTitleBottom(30, 46, 86);

QString ToQ(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }
std::u16string FromQ(const QString& text) { return text.toStdU16String(); }

// The window answering the storyline's queries; the storyline takes a plain function.
std::mt19937* query_random = nullptr;

// A plain function cannot capture the window, so it reaches the window's generator through
// query_random. The constructor sets that pointer before it registers this function, and the
// destructor clears it last.
std::int32_t AnswerStorylineQuery(std::intptr_t, int code, std::intptr_t, TimelineQueryRecord* record) {
  return AnswerTimelineQuery(TransitionLibraryCatalog(),
                             [](std::int32_t below) {
                               // Both bounds are included, so below = 5 gives 0 to 4; below must
                               // be at least 1.
                               return std::uniform_int_distribution<std::int32_t>(0, below - 1)(*query_random);
                             },
                             code, record);
}

// "text|pattern|text|pattern" as Qt's name filters.
QString NameFilters(std::u16string_view filter) {
  // Takes the parts in pairs: "Photos|*.jpg;*.png|All (*.*)|*.*" gives "Photos (*.jpg *.png);;All
  // (*.*)". Qt separates patterns with spaces and filters with ";;". An odd part at the end is
  // ignored.
  const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    // A text that already has a bracket is taken to show its patterns and is used unchanged.
    filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return filters.join(QStringLiteral(";;"));
}

// The title strip: a blue band that moves the window when dragged and maximises it on a double
// click, with the program's name at its left.
class TitleStrip final : public QWidget {
 public:
  TitleStrip(MainWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
    setFixedHeight(kTitleHeight);
    title_ = new QLabel(QStringLiteral("Corvanta Tavrino"), this);
    QFont font = title_->font();
    font.setPointSize(15);
    font.setBold(true);
    title_->setFont(font);
    title_->setStyleSheet(QStringLiteral("color: white;"));
    title_->move(24, 14);
    title_->adjustSize();
    // The label covers part of the strip, so its presses are watched too and treated as the title
    // part.
    title_->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kTitleTop);
    gradient.setColorAt(1, kTitleBottom);
    painter.fillRect(rect(), gradient);
  }
  void mousePressEvent(QMouseEvent* event) override { Press(PartAt(event->position().toPoint()), event->position().y()); }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    DoubleClick(PartAt(event->position().toPoint()), event->position().y());
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == title_ && event->type() == QEvent::MouseButtonPress) Press(TitlePart::Title, 0);
    if (watched == title_ && event->type() == QEvent::MouseButtonDblClick) DoubleClick(TitlePart::Title, 0);
    return QWidget::eventFilter(watched, event);
  }

 private:
  // The left picture holds the title; the rest of the band is the top centre.
  TitlePart PartAt(QPoint at) const { return at.x() < kLeftPictureWidth ? TitlePart::TopLeft : TitlePart::TopCenter; }
  // PressDragsWindow decides by part, height and maximised state. windowHandle() is null until the
  // native window exists; startSystemMove then leaves the move to the window system.
  void Press(TitlePart part, double y) {
    if (PressDragsWindow(part, static_cast<int>(y), window_.Maximised()) && window_.windowHandle())
      window_.windowHandle()->startSystemMove();
  }
  // Toggles through SetMaximised, so the normal geometry is saved and the Maximize and Restore
  // buttons swap as they do for a click.
  void DoubleClick(TitlePart part, double y) {
    if (DoubleClickToggles(part, static_cast<int>(y))) window_.SetMaximised(!window_.Maximised());
  }

  static constexpr int kLeftPictureWidth = 260;
  MainWindow& window_;
  QLabel* title_;
};

QToolButton* FlatButton(const QString& text, QWidget* parent, QSize size) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setFixedSize(size);
  button->setAutoRaise(true);
  // Without a focus policy, a click leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// A window button of the title strip: its sign drawn in white lines, so it reads the same
// whatever fonts the desktop has.
class WindowButton final : public QToolButton {
 public:
  enum class Sign { Minimise, Maximise, Restore, Close };
  WindowButton(Sign sign, const QString& tip, QWidget* parent) : QToolButton(parent), sign_(sign) {
    setFixedSize(28, 22);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tip);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base class paints first, so its hover and pressed look lies beneath the sign.
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1));
    const QPoint c = rect().center();
    switch (sign_) {
      case Sign::Minimise: painter.drawLine(c.x() - 5, c.y() + 4, c.x() + 5, c.y() + 4); break;
      case Sign::Maximise:
        painter.drawRect(c.x() - 5, c.y() - 5, 10, 10);
        painter.drawLine(c.x() - 5, c.y() - 4, c.x() + 5, c.y() - 4);
        break;
      case Sign::Restore:
        // Two windows, the front one lower left.
        painter.drawRect(c.x() - 5, c.y() - 2, 8, 7);
        painter.drawLine(c.x() - 2, c.y() - 2, c.x() - 2, c.y() - 5);
        painter.drawLine(c.x() - 2, c.y() - 5, c.x() + 6, c.y() - 5);
        painter.drawLine(c.x() + 6, c.y() - 5, c.x() + 6, c.y() + 2);
        painter.drawLine(c.x() + 6, c.y() + 2, c.x() + 3, c.y() + 2);
        break;
      case Sign::Close:
        // Only the cross has slanted lines; the other signs are level or upright and stay sharp
        // without smoothing.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawLine(QPointF(c.x() - 4.5, c.y() - 4.5), QPointF(c.x() + 4.5, c.y() + 4.5));
        painter.drawLine(QPointF(c.x() - 4.5, c.y() + 4.5), QPointF(c.x() + 4.5, c.y() - 4.5));
        break;
    }
  }

 private:
  Sign sign_;
};

QPushButton* RowButton(const QString& text, QWidget* parent, int width) {
  auto* button = new QPushButton(text, parent);
  button->setFixedSize(width, kRowHeight - 4);
  return button;
}

}  // namespace

// The close request gets five functions: whether publishing runs, how to abort it, whether a modal
// dialog is up, how to stop the previews and how to close. They read the members when called,
// since the presenters do not exist yet at this point.
MainWindow::MainWindow(LinkPages pages)
    : random_(static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count())),
      links_(*this, std::move(pages), UserGuide()),
      close_request_(CloseRequestServices{
          [this] { return publish_dialogs_ && publish_dialogs_->Publishing(); },
          [this] { publish_dialogs_->Abort(); },
          [] { return QApplication::activeModalWidget() != nullptr; },
          [this] {
            if (previews_) previews_->Shutdown();
          },
          [this] { close(); }}) {
  setWindowTitle(QStringLiteral("Tavrino"));
  setWindowFlag(Qt::FramelessWindowHint);
  setMinimumSize(800, 600);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  setPalette(colours);
  // This handle stands for the window in the project file, the presenters and the jobs. It exists
  // before they do, so Procedure checks its presenters for null.
  window_ = platform::CreateWidgetWindow(*this, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    return Procedure(message, wParam, lParam);
  });
  // Must be set before AnswerStorylineQuery is registered below, because that function
  // dereferences it unchecked.
  query_random = &random_;

  InitGlobalConfig();
  // Comes before the panels: the edit form and the storyline are created inside widgets made here.
  MakeWidgets();
  QVLog(u"Load Dll Form.");
  // The form starts below the tip label: y is 27 and the height is the page's less 27. eventFilter
  // repeats this on every resize of the page.
  edit_panel_ = TECreateForm(window_, platform::CreateWidgetWindow(*edit_page_), 0, kTipHeight, edit_page_->width(),
                             edit_page_->height() - kTipHeight);
  QVLog(u"Initialize plugin.");
  InitPlugin();
  QVLog(u"Create Timeline.");
  const TimelineRect place{0, 0, storyline_panel_->width(), kStorylineHeight};
  const TimelineCreateParams parameters{1, {0, 0, 0, -1, 0}};
  timeline_ = CreateTimeline(storyline_panel_, &place, &parameters);
  // The storyline is created on the panel by hand; adding it to the panel's layout makes it follow
  // the window's width.
  if (QWidget* storyline = GetTimelineHwnd(timeline_)) {
    storyline_panel_->layout()->addWidget(storyline);
    storyline->installEventFilter(this);
  }
  // Photo clips show their photos as the Edit page made them.
  SetTimelinePictureSource(timeline_, [](void* element) {
    // The storyline passes its elements as untyped pointers; the cast relies on each being a
    // BaseElement. The key and the maker are moved on, so no copy of them is made.
    pavenna::EditedPicture edited = pavenna::EditedPictureOf(static_cast<BaseElement*>(element));
    return TimelineEditedPicture{std::move(edited.key), std::move(edited.make)};
  });
  // Undo and Restore on the Edit page take filters out without a notice: the storyline looks
  // again after every click there.
  if (QWidget* panel = platform::WidgetOfWindow(edit_panel_)) {
    // findChildren sees only the controls that exist now; controls created later in the panel
    // would not be watched.
    for (QWidget* control : panel->findChildren<QWidget*>()) control->installEventFilter(this);
    edit_controls_ = panel;
  }
  auto* panels = new PanelFocusFilter([this] { return timeline_ ? GetTimelineHwnd(timeline_) : nullptr; }, this);
  panels->Watch(edit_page_);
  panels->Watch(theme_panel_->Widget());
  SendTimelineCommand(timeline_, TLC_INITIALIZE, 0, 0);
  SetTimelineQueryHandle(AnswerStorylineQuery, 0);
  QVLog(u"Create project file.");
  // Both panels get the project file before the bridge ties it to the storyline, and before any
  // command can change it.
  project_file_ = PFCreate();
  theme_panel_->SetProjectFile(project_file_);
  TESetProjectFile(project_file_);
  QVLog(u"Create Exchange for Timeline.");
  bridge_ = EFTCreate(timeline_, project_file_);

  // Made before the command presenter, which takes a reference to it.
  notifications_ = std::make_unique<NotificationPresenter>(
      project_file_, state_, NotificationServices{*this, *this, *this, *this});
  commands_ = std::make_unique<CommandPresenter>(
      project_file_, window_, state_, *notifications_, CommandServices{*this, *this, *this, *this, *this, *browse_viewer_},
      TransitionLibraryCatalog(),
      [this](std::int32_t below) { return std::uniform_int_distribution<std::int32_t>(0, below - 1)(random_); });
  // The previews need the bridge, the players and state_, so publishing is set up near the end.
  MakePublishing();
  // Ticks every 100 ms while a close request waits; Retry returning false ends the ticking.
  close_retry_.setInterval(kCloseRetry);
  connect(&close_retry_, &QTimer::timeout, this, [this] {
    if (!close_request_.Retry()) close_retry_.stop();
  });
  // Brings the new widgets into line with state_ before the window is first shown.
  Sync();
}

void MainWindow::MakePublishing() {
  // Returns 0 to below - 1, so below must not be zero: the subtraction would wrap round to the
  // largest value.
  auto randomBelow = [this](std::uint32_t below) {
    return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random_);
  };
  // Made first, because PublishCommands and the whole preview both run their jobs through these
  // dialogs.
  publish_dialogs_ = std::make_unique<QtPublishDialogs>(this, boxes_, platform::ProgramDir(), LoadAlbumAccount);
  publish_ = std::make_unique<PublishCommands>(
      project_file_, window_, *publish_dialogs_,
      std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()),
      randomBelow);
  // Takes lambdas and not values for the selected effect, so each preview sees the selection of
  // that moment.
  previews_ = std::make_unique<PreviewPresenter>(
      project_file_, bridge_, window_, state_,
      PreviewServices{*effect_player_, *publish_player_, [this] { return effect_viewer_->SelectedEffect(); },
                      [this] { RefitPlayers(); },
                      [this](const PublishJob& job) { return publish_dialogs_->RunPublishing(job); }});
}

MainWindow::~MainWindow() {
  // From here on Procedure drops project and job notices, which would otherwise reach presenters
  // that are being taken down.
  closing_ = true;
  // Has to read the folder while the tree and its model still exist; Qt deletes child widgets only
  // after this body.
  StorePhotoPath(SelectedFolder());
  // Ends the project's notices to this window before anything they touch goes away.
  PFUnregistNotifyHwnd(project_file_, window_);
  previews_.reset();  // a transition preview job still running is stopped and its project freed
  // The commands refer to the dialogs, so they go first.
  publish_.reset();
  publish_dialogs_.reset();
  QVLog(u"Destroy Dll Form.");
  TEDestroyForm(edit_panel_);
  theme_panel_.reset();
  QVLog(u"Destroy exchange for Timeline.");
  // The bridge was made from the storyline and the project file, so it goes while both still
  // exist.
  EFTDestroy(bridge_);
  QVLog(u"Destroy and shutdown Timeline.");
  DestroyTimeline(timeline_);
  ShutdownTimeline();
  QVLog(u"Release plugin");
  FreePlugin();
  QVLog(u"Destroy project file.");
  // The commands hold a reference to the notifications, and both use the project file, hence this
  // order before PFDestroy.
  commands_.reset();
  notifications_.reset();
  PFDestroy(project_file_);
  // Runs after previews_ is gone, so no preview job is still using the folder.
  ClearTempFolder(PreviewFolder());
  ShutdownGlobalConfig();
  query_random = nullptr;
  delete file_menu_;  // before its style
}

void MainWindow::Start(const std::string& joinedArguments) {
  // The place the Restore button returns to: 800 x 600 in the middle of the free screen area.
  normal_geometry_ = QRect(QPoint(0, 0), QSize(800, 600));
  if (const QScreen* shown = screen()) normal_geometry_.moveCenter(shown->availableGeometry().center());
  // Called before show(): as the window is not yet visible, SetMaximised does not overwrite
  // normal_geometry_ with the current one.
  SetMaximised(true);
  show();
  // Opens the project named on the command line once the window is up; the Sync after it shows
  // what that changed.
  OpenAtStart(*commands_, project_file_, window_, joinedArguments);
  Sync();
}

// Not idle while a modal dialog is open or while the pages are locked in state_.
bool MainWindow::Idle() const { return QApplication::activeModalWidget() == nullptr && state_.pages_enabled; }

void MainWindow::Raise() {
  // raise() alone does not bring back a minimised window, so it is shown normally first.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void MainWindow::SetMaximised(bool maximised) {
  // Maximising here means filling the free screen area by setGeometry and not Qt's own window
  // state, so maximised_ is the record of it. An invisible window is placed even when the flag
  // already matches.
  if (maximised == maximised_ && isVisible()) return;
  if (maximised) {
    // Only a visible window that is not maximised has a place worth saving for Restore.
    if (maximised_ == false && isVisible()) normal_geometry_ = geometry();
    const QScreen* shown = screen();
    if (shown) {
      const QRect area = shown->availableGeometry();
      const Rect place = MaximisedGeometry({area.x(), area.y(), area.width(), area.height()});
      setGeometry(place.left, place.top, place.width, place.height);
    }
  } else {
    setGeometry(normal_geometry_);
  }
  maximised_ = maximised;
  // Swaps the two title buttons, so that only the one that applies is visible.
  if (maximise_ && restore_) {
    maximise_->setVisible(!maximised);
    restore_->setVisible(maximised);
  }
}

LRESULT MainWindow::Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PROJECT_NOTIFY:
      // Notices can come before the presenter exists or during destruction; both are dropped.
      if (notifications_ && !closing_) Run([&] { notifications_->OnProjectNotify(wParam, lParam); });
      return 0;
    case platform::WM_COPYDATA: {
      const auto* data = reinterpret_cast<const platform::COPYDATASTRUCT*>(lParam);
      // Refuses other kinds of data and empty data. A cbData of zero must not get past here, as
      // the next line subtracts one from it.
      if (data == nullptr || data->dwData != kCopyDataOpenProject || data->lpData == nullptr || data->cbData == 0) return 0;
      // The last byte is taken as the ending zero and left out: 7 bytes holding "/a.tvr" and its
      // zero give 6 characters.
      const std::string text(static_cast<const char*>(data->lpData), data->cbData - 1);
      Raise();
      // An empty text only brings the window forward; it still counts as handled and returns 1.
      if (!text.empty()) Run([&] { commands_->OpenProject(platform::ToUtf16(text)); });
      return 1;
    }
    case WM_EXPORT_NOTIFY:
    case WM_PREPROCESS_NOTIFY:
      if (previews_ && !closing_) Run([&] { previews_->OnJobMessage(message, wParam, lParam); });
      return 0;
    case platform::WM_CLOSE:
      // The update program's close request: never under a dialog, retried until it runs.
      if (closing_) return 0;
      close_request_.Request();
      // A request that could not run at once is left to the timer, which calls Retry.
      if (close_request_.Pending()) close_retry_.start();
      return 0;
    default:
      return 0;
  }
}

void MainWindow::CheckForUpdate() {
  // The update program takes the same items on its command line; the result is not used.
  const std::string uninstaller = (platform::ProgramDir() / "unins000.exe").string();
  // The version string is a temporary and lives until the call ends; uninstaller is kept in a
  // variable for the same reason, so both pointers stay valid during the call.
  CheckNewVersion(GetFileVersionText().c_str(), uninstaller.c_str(), "13", "", 1, window_, 0, 0);
}

// ---- Widgets.

void MainWindow::MakeWidgets() {
  // The bands keep fixed heights and only the pages have a stretch, so all the extra height goes
  // to them.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(MakeTitleStrip());
  layout->addWidget(MakePages(), 1);
  layout->addWidget(MakeStorylineRow());
  storyline_panel_ = new QWidget(this);
  storyline_panel_->setObjectName(QStringLiteral("pnlTimeLine"));
  storyline_panel_->setFixedHeight(kStorylineHeight);
  auto* storylineLayout = new QVBoxLayout(storyline_panel_);
  storylineLayout->setContentsMargins(0, 0, 0, 0);
  // Lets eventFilter see the mouse enter and leave the storyline, which changes the tip text.
  storyline_panel_->installEventFilter(this);
  layout->addWidget(storyline_panel_);
  layout->addWidget(MakeStatusStrip());
  MakeFileMenu();
  // F1 anywhere in the window opens the user guide: a shortcut of the window is offered before
  // the widget with the focus sees the key, so an empty viewer or the movie player keeps none.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WindowShortcut);
  connect(help, &QShortcut::activated, this, [this] { links_.Help(); });
  resize(800, 600);
}

QWidget* MainWindow::MakeTitleStrip() {
  auto* strip = new TitleStrip(*this, this);
  // The button ids are page numbers: they have to follow the order in which MakePages adds its
  // pages.
  page_buttons_ = new QButtonGroup(this);
  const QStringList names = {QStringLiteral("Browse"), QStringLiteral("Edit"), QStringLiteral("Effect"),
                             QStringLiteral("Theme"), QStringLiteral("Publish")};
  for (int page = 0; page < names.size(); ++page) {
    QToolButton* button = FlatButton(names[page], strip, QSize(70, 62));
    button->setCheckable(true);
    button->setObjectName(QStringLiteral("page%1").arg(page));
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; font-weight: bold; border-radius: 6px; }"
        "QToolButton:checked { background: rgba(255,255,255,60); }"
        "QToolButton:hover { background: rgba(255,255,255,35); }"));
    // Each button is 70 wide at a step of 76, which leaves gaps of 6: page 2 stands at 270 + 152 =
    // 422.
    button->move(270 + page * 76, 28);
    page_buttons_->addButton(button, page);
  }
  // Fires on clicks only. Sync checks a button with setChecked, which does not come back here as a
  // page change.
  connect(page_buttons_, &QButtonGroup::idClicked, this, [this](int page) {
    Run([&] { notifications_->SwitchPage(page); });
  });

  const QString small = QStringLiteral("QToolButton { color: white; } QToolButton:hover { background: rgba(255,255,255,40); }");
  QToolButton* file = FlatButton(QStringLiteral("File"), strip, QSize(52, 22));
  file->setToolTip(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("btnFile"));
  file->move(24, 62);
  // The menu is built after the strip, so file_menu_ is read at the click and not captured now.
  connect(file, &QToolButton::clicked, this, [this, file] {
    file_menu_->popup(file->mapToGlobal(QPoint(0, file->height())));
  });
  QToolButton* save = FlatButton(QStringLiteral("Save"), strip, QSize(52, 22));
  save->move(80, 62);
  connect(save, &QToolButton::clicked, this, [this] { Run([&] { commands_->Save(); }); });
  QToolButton* support = FlatButton(QStringLiteral("Support"), strip, QSize(64, 22));
  support->move(136, 62);
  connect(support, &QToolButton::clicked, this, [this] { links_.Support(); });
  // Online Update sits at the right, under the window buttons: the page buttons fill the middle.
  QToolButton* update = FlatButton(QStringLiteral("Online Update"), strip, QSize(96, 22));
  update->setObjectName(QStringLiteral("btnUpdate"));
  connect(update, &QToolButton::clicked, this, [this] { CheckForUpdate(); });
  for (QToolButton* button : {file, save, support, update}) button->setStyleSheet(small);

  auto* windowButtons = new QWidget(strip);
  auto* row = new QHBoxLayout(windowButtons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  using Sign = WindowButton::Sign;
  auto* minimise = new WindowButton(Sign::Minimise, QStringLiteral("Minimize"), windowButtons);
  auto* maximise = new WindowButton(Sign::Maximise, QStringLiteral("Maximize"), windowButtons);
  auto* restore = new WindowButton(Sign::Restore, QStringLiteral("Restore"), windowButtons);
  auto* closer = new WindowButton(Sign::Close, QStringLiteral("Close"), windowButtons);
  minimise->setObjectName(QStringLiteral("btnMin"));
  maximise->setObjectName(QStringLiteral("btnMax"));
  restore->setObjectName(QStringLiteral("btnRestore"));
  closer->setObjectName(QStringLiteral("btnClose"));
  for (QToolButton* button : std::initializer_list<QToolButton*>{minimise, maximise, restore, closer}) {
    button->setStyleSheet(small);
    row->addWidget(button);
  }
  maximise_ = maximise;
  restore_ = restore;
  // The window starts with Maximize showing; Start then calls SetMaximised, which swaps them.
  restore->hide();
  connect(minimise, &QToolButton::clicked, this, &QWidget::showMinimized);
  connect(maximise, &QToolButton::clicked, this, [this] { SetMaximised(true); });
  connect(restore, &QToolButton::clicked, this, [this] { SetMaximised(false); });
  connect(closer, &QToolButton::clicked, this, &QWidget::close);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(0, 6, 10, 0);
  stripLayout->addStretch(1);
  auto* rightColumn = new QVBoxLayout;
  rightColumn->setSpacing(0);
  rightColumn->addWidget(windowButtons, 0, Qt::AlignRight);
  // Worked out from the top: 6 of margin, 22 for the window buttons and 34 of space put the button
  // at 62.
  rightColumn->addSpacing(62 - 6 - 22);  // the update button on the row of File, Save and Support
  rightColumn->addWidget(update, 0, Qt::AlignRight);
  rightColumn->addStretch(1);
  stripLayout->addLayout(rightColumn);
  return strip;
}

// Puts a tip label above the content. Without content a stretch fills the page, as on the Edit
// page, whose panel is placed by hand.
QWidget* MainWindow::MakePage(const QString& tip, QWidget* content, QLabel** tipLabel) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* label = new QLabel(tip, page);
  label->setFixedHeight(kTipHeight);
  label->setIndent(10);
  label->setStyleSheet(QStringLiteral("color: #2a3a66;"));
  layout->addWidget(label);
  if (content) layout->addWidget(content, 1);
  else layout->addStretch(1);
  if (tipLabel) *tipLabel = label;
  return page;
}

QWidget* MainWindow::MakePages() {
  // The order of the pages is fixed: Browse is 0, Edit 1, Effect 2, Theme 3 and Publish 4, as for
  // the title buttons and state_.page.
  pages_ = new QStackedWidget(this);

  // Browse: the folder tree and the pictures of the folder chosen.
  auto* browse = new QSplitter(Qt::Horizontal);
  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folders_->setRootPath(QStringLiteral("/"));
  folder_tree_ = new QTreeView(browse);
  folder_tree_->setModel(folders_);
  // Column 0 holds the name; size, type and date are hidden so that the view reads as a plain
  // folder tree.
  for (int column = 1; column < folders_->columnCount(); ++column) folder_tree_->hideColumn(column);
  folder_tree_->header()->hide();
  folder_tree_->setMinimumWidth(50);
  folder_tree_->setMaximumWidth(280);
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QModelIndex start =
      folders_->index(ToQ(StartFolder(FromQ(pictures), platform::ToUtf16(platform::HomeDir().string()))));
  // Set before currentChanged is connected, so it does not reach OnFolderSelected; the viewer's
  // first callback passes on the start folder instead.
  folder_tree_->setCurrentIndex(start);
  // The model reads folders in the background: the start folder is scrolled to once it is there.
  connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
    folder_tree_->scrollTo(folder_tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
  connect(folder_tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { Run([&] { commands_->OnFolderSelected(SelectedFolder()); }); });
  // The three callbacks are for the viewer being created, its selection changing and photos being
  // added. They look up commands_ when they run, because it is made after the viewer.
  browse_viewer_ = MakeBrowseViewer(browse, {
      [this] { Run([&] { commands_->OnBrowseViewerCreated(SelectedFolder()); }); },
      [this] { Run([&] { commands_->OnBrowseSelectionChanged(); }); },
      [this] {
        // Add is run only with a photo selected.
        if (!browse_viewer_->Selected().empty()) Run([&] { commands_->Add(); });
      }});
  browse_viewer_->Widget()->setObjectName(QStringLiteral("phvAddPix"));
  browse->addWidget(folder_tree_);
  browse->addWidget(browse_viewer_->Widget());
  browse->setStretchFactor(1, 1);
  browse->setSizes({230, 600});
  pages_->addWidget(MakePage(QStringLiteral("Select your photos, click Add or drag them into the Storyline."), browse));

  // Edit: the edit panel, placed under the tip strip on every resize.
  edit_page_ = MakePage(QStringLiteral("Click the photo in Storyline for editing."), nullptr);
  edit_page_->installEventFilter(this);
  pages_->addWidget(edit_page_);

  // Transition Effect: the effect list and the preview area.
  auto* effects = new QSplitter(Qt::Horizontal);
  // The effects are loaded by the viewer's first callback and not here. The last callback checks
  // previews_, which is made long after the viewer.
  effect_viewer_ = MakeEffectViewer(effects, {
      [this] {
        Run([&] {
          QVLog(u"Load transition effect.");
          effect_viewer_->LoadEffects(TransitionLibraryCatalog());
        });
      },
      [this] { Run([&] { commands_->OnEffectSelectionChanged(); }); },
      [this] {
        if (previews_) Run([&] { previews_->TransitionPreview(); });
      }});
  effect_viewer_->Widget()->setMinimumWidth(300);
  effect_viewer_->Widget()->installEventFilter(this);
  preview_area_ = MakeEffectPreviewArea();
  preview_area_->installEventFilter(this);
  effects->addWidget(effect_viewer_->Widget());
  effects->addWidget(preview_area_);
  pages_->addWidget(MakePage(
      QStringLiteral("Drag the transition effect icon and drop it between the two neighboring photos in the Storyline."),
      effects, &effect_tip_));

  // Theme: the theme panel.
  theme_panel_ = MakeThemePanel(nullptr);
  pages_->addWidget(MakePage(QStringLiteral("Select a template for your flash slideshow, and customize the "
                                            "Opening/Ending Movie for your selected template."),
                             theme_panel_->Widget()));

  // Publish: the five kinds of publishing and the whole preview.
  pages_->addWidget(MakePage(QStringLiteral("Preview your flash slideshow before the publishing, then choose the "
                                            "output type as SWF,Online Album,EXE,HTML,or Screen Saver."),
                             MakePublishPage()));
  return pages_;
}

// Enters the button in controls_ under its Control, from where Sync sets whether it is enabled and
// visible. The name is trimmed because the publish captions begin with spaces.
QPushButton* MainWindow::AddControl(Control control, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(text.trimmed());
  controls_[static_cast<std::size_t>(control)] = button;
  return button;
}

namespace {

// A row of three buttons under a player, placed by the row.
QWidget* PlayerButtonRow(QWidget* parent, const std::array<QWidget*, 3>& buttons, int gap) {
  for (QWidget* button : buttons) button->setFixedSize(100, 26);
  return new CentredButtonRow(buttons, gap, parent);
}

}  // namespace

QWidget* MainWindow::MakeEffectPreviewArea() {
  auto* area = new QWidget;
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  effect_scene_ = new QWidget(area);
  effect_scene_->setObjectName(QStringLiteral("pnlEftPreScene"));
  // Made with the window, hidden: a preview finds the player ready.
  movie_ = new movie_view::MovieView(effect_scene_);
  movie_->hide();
  effect_player_ = new SharedPreviewPlayer(effect_scene_, movie_);
  layout->addWidget(effect_scene_, 1);
  QPushButton* preview = AddControl(Control::EftPub, QStringLiteral("Effect Preview"), area);
  QPushButton* replay = AddControl(Control::EftPlay, QStringLiteral("Replay"), area);
  QPushButton* stop = AddControl(Control::EftStop, QStringLiteral("Stop"), area);
  connect(preview, &QPushButton::clicked, this, [this] { Run([&] { previews_->EffectPreview(); }); });
  connect(replay, &QPushButton::clicked, this, [this] { Run([&] { previews_->ReplayEffect(); }); });
  connect(stop, &QPushButton::clicked, this, [this] { Run([&] { previews_->StopEffect(); }); });
  layout->addWidget(PlayerButtonRow(area, {preview, replay, stop}, 10));
  return area;
}

QWidget* MainWindow::MakePublishPage() {
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("pnlPub"));
  auto* buttons = new QVBoxLayout(column);
  buttons->setSpacing(12);
  // Ties a button to its kind of publishing and its caption; the leading spaces only indent the
  // text on the button.
  struct Kind {
    Control control;
    std::int32_t kind;
    const char* caption;
  };
  static constexpr Kind kKinds[] = {{Control::PubSwf, kPublishSwf, "       Publish as SWF"},
                                    {Control::PubUpload, kPublishAlbum, "       Publish as Online Album"},
                                    {Control::PubExe, kPublishExe, "       Publish as EXE"},
                                    {Control::PubHtml, kPublishHtml, "       Publish as HTML"},
                                    {Control::PubSaver, kPublishSaver, "       Publish as Screen Saver"}};
  for (const Kind& kind : kKinds) {
    QPushButton* button = AddControl(kind.control, QString::fromLatin1(kind.caption), column);
    button->setFixedHeight(40);
    button->setStyleSheet(QStringLiteral("text-align: left;"));
    buttons->addWidget(button);
    // The screen saver has a command of its own; the other kinds share PublishToFile.
    if (kind.kind == kPublishSaver) {
      connect(button, &QPushButton::clicked, this, [this] { Run([&] { publish_->PublishScreenSaver(); }); });
    } else {
      // kind is captured by value, so the handler keeps its own copy after the loop. The trimmed
      // caption goes along, for example "Publish as EXE".
      connect(button, &QPushButton::clicked, this, [this, kind] {
        Run([&] { publish_->PublishToFile(kind.kind, FromQ(QString::fromLatin1(kind.caption).trimmed())); });
      });
    }
  }
  buttons->addStretch(1);

  auto* preview = new QGroupBox(QStringLiteral("Preview"));
  preview->setObjectName(QStringLiteral("pnlPreview"));
  auto* previewLayout = new QVBoxLayout(preview);
  publish_scene_ = new QWidget(preview);
  publish_scene_->setObjectName(QStringLiteral("pnlPreScene"));
  // Shares movie_ with the effect player, so the two previews use a single view in turn.
  publish_player_ = new SharedPreviewPlayer(publish_scene_, movie_);
  previewLayout->addWidget(publish_scene_, 1);
  QPushButton* whole = AddControl(Control::PreviewPub, QStringLiteral("Preview"), preview);
  QPushButton* replay = AddControl(Control::PreviewPlay, QStringLiteral("Replay"), preview);
  QPushButton* stop = AddControl(Control::PreviewStop, QStringLiteral("Stop"), preview);
  connect(whole, &QPushButton::clicked, this, [this] { Run([&] { previews_->WholePreview(); }); });
  connect(replay, &QPushButton::clicked, this, [this] { Run([&] { previews_->ReplayPublish(); }); });
  connect(stop, &QPushButton::clicked, this, [this] { Run([&] { previews_->StopPublish(); }); });
  previewLayout->addWidget(PlayerButtonRow(preview, {whole, replay, stop}, 15));
  return new PublishPageColumns(column, preview);
}

QWidget* MainWindow::MakeStorylineRow() {
  auto* band = new QWidget(this);
  band->setFixedHeight(kRowHeight);
  // The row sits in its band without a layout, so Sync can move it sideways to storyline_row_left.
  storyline_row_ = new QFrame(band);
  storyline_row_->setObjectName(QStringLiteral("imgTLBtn"));
  storyline_row_->setStyleSheet(QStringLiteral("#imgTLBtn { background: #c9ccd8; border-radius: 4px; }"));
  storyline_row_->setFixedHeight(kRowHeight);
  auto* row = new QHBoxLayout(storyline_row_);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(6);
  // Makes a button, enters it in controls_ and ties it to a member function of the command
  // presenter. The presenter is looked up at the click, since it does not exist yet.
  auto add = [&](Control control, const QString& text, int width, auto command) {
    QPushButton* button = RowButton(text, storyline_row_, width);
    button->setObjectName(text);
    row->addWidget(button);
    controls_[static_cast<std::size_t>(control)] = button;
    connect(button, &QPushButton::clicked, this, [this, command] { Run([&] { ((*commands_).*command)(); }); });
  };
  add(Control::AddPix, QStringLiteral("Add"), 80, &CommandPresenter::Add);
  add(Control::AddAPix, QStringLiteral("Add All"), 80, &CommandPresenter::AddAll);
  add(Control::DelPix, QStringLiteral("Remove"), 80, &CommandPresenter::Remove);
  add(Control::DelAPix, QStringLiteral("Remove All"), 90, &CommandPresenter::RemoveAll);
  add(Control::AppSel, QStringLiteral("Apply to Selected"), 120, &CommandPresenter::ApplyToSelected);
  add(Control::AppAll, QStringLiteral("Apply to All"), 100, &CommandPresenter::ApplyToAll);
  add(Control::RandomAll, QStringLiteral("Randomize All"), 110, &CommandPresenter::RandomizeAll);
  // The row counts as a control as well, so state_ can hide all its buttons at once.
  controls_[static_cast<std::size_t>(Control::StorylineRowImage)] = storyline_row_;
  return band;
}

QWidget* MainWindow::MakeStatusStrip() {
  auto* strip = new QWidget(this);
  strip->setFixedHeight(kStatusHeight);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(14, 4, 14, 8);
  file_name_ = new QLabel(strip);
  file_name_->setObjectName(QStringLiteral("spnFileName"));
  file_name_->setFixedWidth(kFileNameWidth);
  totals_ = new QLabel(strip);
  totals_->setObjectName(QStringLiteral("spnTotalPhoto"));
  totals_->setMinimumWidth(kTotalsWidth);
  progress_ = new QProgressBar(strip);
  progress_->setRange(0, 100);
  progress_->setMaximumWidth(200);
  row->addWidget(file_name_);
  row->addWidget(totals_);
  row->addStretch(1);
  row->addWidget(progress_);
  return strip;
}

void MainWindow::MakeFileMenu() {
  file_menu_ = new QMenu(this);
  // setStyle does not take ownership, so the window keeps the style itself. That is why the
  // destructor deletes the menu first.
  file_menu_style_ = std::make_unique<FileMenuStyle>();
  file_menu_->setStyle(file_menu_style_.get());
  const FileMenuActions actions = FillFileMenu(*file_menu_);
  connect(actions.new_project, &QAction::triggered, this, [this] { Run([&] { commands_->New(); }); });
  connect(actions.open, &QAction::triggered, this, [this] { Run([&] { commands_->Open(); }); });
  connect(actions.save, &QAction::triggered, this, [this] { Run([&] { commands_->Save(); }); });
  connect(actions.save_as, &QAction::triggered, this, [this] { Run([&] { commands_->SaveAs(); }); });
  connect(actions.manage_albums, &QAction::triggered, this, [this] { links_.ManageAlbums(); });
  connect(actions.help, &QAction::triggered, this, [this] { links_.Help(); });
  connect(actions.about, &QAction::triggered, this, [this] { ShowAboutBox(this, [this] { links_.ProductSite(); }); });
  connect(actions.survey, &QAction::triggered, this, [this] { links_.Survey(); });
  // Leaves through closeEvent like the close button, so running jobs and the project are dealt
  // with there.
  connect(actions.exit, &QAction::triggered, this, &QWidget::close);
}

std::u16string MainWindow::SelectedFolder() const {
  // Gives an empty path when the tree or its model has not been made.
  if (!folder_tree_ || !folders_) return {};
  return FromQ(folders_->filePath(folder_tree_->currentIndex()));
}

void MainWindow::Sync() {
  // Slots that no widget has claimed are null and are skipped.
  for (std::size_t index = 0; index < kControlCount; ++index) {
    QWidget* control = controls_[index];
    if (control == nullptr) continue;
    control->setEnabled(state_.controls[index].enabled);
    control->setVisible(state_.controls[index].visible);
  }
  // effect_background_ is empty at first, so the first Sync with previews_ present passes the
  // colour on; later ones do so only when it has changed.
  if (previews_ && effect_background_ != static_cast<std::uint32_t>(state_.effect_preview_background)) {
    effect_background_ = static_cast<std::uint32_t>(state_.effect_preview_background);
    previews_->SetEffectBackground(*effect_background_);
  }
  storyline_row_->move(state_.storyline_row_left, 0);
  // Fits the row to its buttons again, after the loop above may have shown or hidden some of them.
  storyline_row_->adjustSize();
  storyline_row_->setVisible(state_[Control::StorylineRowImage].visible);
  file_name_->setText(ToQ(state_.file_name));
  totals_->setText(ToQ(state_.totals));
  progress_->setTextVisible(state_.percent_shown);
  progress_->setValue(state_.percent);
  pages_->setCurrentIndex(state_.page);
  pages_->setEnabled(state_.pages_enabled);
  // The page can change without a click, so the pressed button is set from state_ too.
  if (QAbstractButton* pressed = page_buttons_->button(state_.page)) pressed->setChecked(true);
}

// ---- Events.

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The mask is tied to one size; left unchanged it would cut off the parts a larger window gains.
  setMask(RoundedWindowRegion(size()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A publishing dialog stops its job and ends first; the close comes back once it has.
  if (publish_dialogs_ && publish_dialogs_->Publishing()) {
    publish_dialogs_->Abort();
    event->ignore();
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  // A transition preview job reads libraries the close shuts down: it ends first.
  if (previews_) previews_->Shutdown();
  // False means the window has to stay, so the event is ignored and Sync shows whatever the
  // attempt changed.
  if (commands_ && !commands_->Close()) {
    Sync();
    event->ignore();
    return;
  }
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Catches a release on any control below the edit panel and redraws the storyline, so that
  // changed filters show.
  if (type == QEvent::MouseButtonRelease && timeline_ && edit_controls_ && watched->isWidgetType() &&
      edit_controls_->isAncestorOf(static_cast<QWidget*>(watched)))
    UpdateTimeline(timeline_);
  if (watched == edit_page_ && type == QEvent::Resize) {
    // The panel is not in the page's layout and would keep its old size without this.
    if (QWidget* panel = platform::WidgetOfWindow(edit_panel_))
      panel->setGeometry(0, kTipHeight, edit_page_->width(), edit_page_->height() - kTipHeight);
  }
  if (type == QEvent::Enter || type == QEvent::Leave) {
    // Stays empty for widgets that have no tip, which leaves the text alone. The page goes along
    // with the area, so the tip can depend on both.
    std::optional<TipArea> area;
    if (effect_viewer_ && watched == effect_viewer_->Widget()) area = TipArea::EffectList;
    if (watched == preview_area_) area = TipArea::PreviewArea;
    if (watched == storyline_panel_) area = TipArea::Storyline;
    if (area) {
      if (type == QEvent::Enter) tips_.Enter(*area, state_.page);
      else tips_.Leave(*area, state_.page);
      if (effect_tip_) effect_tip_->setText(ToQ(tips_.Text()));
    }
  }
  // The events are only observed: the base class decides whether they go on to their widget.
  return QWidget::eventFilter(watched, event);
}

// ---- The presenters' interfaces.

BoxAnswer MainWindow::Show(std::u16string_view text, std::u16string_view caption, BoxIcon icon, BoxButtons buttons) {
  return boxes_.Show(text, caption, icon, buttons);
}

std::optional<std::u16string> MainWindow::OpenFile(std::u16string_view filter) {
  // Returns nothing when the dialog is cancelled, so callers can tell that apart from a chosen
  // file.
  QFileDialog dialog(this);
  dialog.setNameFilter(NameFilters(filter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQ(dialog.selectedFiles().front());
}

std::optional<std::u16string> MainWindow::SaveFile(std::u16string_view filter, std::u16string_view defaultExtension) {
  QFileDialog dialog(this);
  dialog.setNameFilter(NameFilters(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Qt adds this suffix when the typed name has none.
  dialog.setDefaultSuffix(ToQ(defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQ(dialog.selectedFiles().front());
}

std::int32_t MainWindow::Command(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  // The storyline's result is cut to 32 bits, so this path does not suit commands that return
  // pointers.
  return static_cast<std::int32_t>(SendTimelineCommand(timeline_, code, wParam, lParam));
}

void MainWindow::Redraw() { UpdateTimeline(timeline_); }

void MainWindow::EditSetElement(BaseElement* element) {
  // The panel fits the photo to its view: the Edit page is shown first, so the view has its size.
  pages_->setCurrentIndex(state_.page);
  TESetElement(element);
}
void MainWindow::EditDeleteElement(BaseElement* element) { TEDelElement(element); }
void MainWindow::EditClear() { TEClear(); }
void MainWindow::ThemeSetActive(bool active) { theme_panel_->SetActive(active); }
void MainWindow::ThemeLoadProject(bool isNew) { theme_panel_->LoadProject(isNew); }

const tagPhoto* MainWindow::SelectedEffect() const { return effect_viewer_->SelectedEffect(); }

void MainWindow::RefitPlayers() {
  // Checked because each player is made with its own page, the effect player before the publish
  // player.
  if (effect_player_) effect_player_->Refit();
  if (publish_player_) publish_player_->Refit();
}

bool MainWindow::OpenWebPage(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
  return QDesktopServices::openUrl(url);
}

bool MainWindow::OpenLocalFile(const std::filesystem::path& file) {
  // fromLocalFile escapes characters such as '#', which would otherwise be read as the start of a
  // fragment.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace tvr
