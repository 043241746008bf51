/*
 * Puts Qt widgets over the publishing presenters. The target and saver dialogs copy their
 * presenter's state into widgets, write each choice back and then ask the presenter what may be
 * enabled, so the decisions stay out of the widgets. They end as accepted only when the presenter
 * reports success. The publishing dialog works the other way round: window messages reach its
 * presenter, which drives the dialog through the view interface until it calls End.
 * QtPublishDialogs builds each dialog on the stack, runs it modally and turns the result into a
 * bool.
 */
#include "publish_dialogs.h"

#include <QButtonGroup>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "borderless.h"
#include "commands.h"
#include "online/secret_store.h"
#include "platform/folders.h"
#include "platform/qt/widget_window.h"
#include "platform/settings_file.h"
#include "platform/text.h"

namespace tvr {
namespace {

namespace fs = std::filesystem;

// The view need not end in a zero, so its length is passed along. fromUtf16 copies the characters,
// so the result may outlive the view.
QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
// utf16() points into the QString itself, so the characters are copied at once, by length; this
// also works for a temporary.
std::u16string U16(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }
QString QPath(const fs::path& path) { return QString::fromStdString(path.string()); }

// Centres a dialog on the window that owns it (the desktop's centre without one).
void CentreOnParent(QWidget& dialog) {
  // Both rectangles are in screen coordinates, as move() of a top-level dialog expects. With the
  // owner's centre at x = 1000, a dialog 344 wide gets its left edge at 1000 - 172 = 828.
  if (QWidget* owner = dialog.parentWidget()) {
    const QRect area = owner->window()->frameGeometry();
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
  }
}

// A borderless dialog's frame: a title band that drags it, with its close button.
QVBoxLayout* MakeFrame(QDialog& dialog, const QString& title, int width, int height, QPushButton** close = nullptr) {
  // The size goes in first: CentreOnParent reads the dialog's width and height to place it.
  online_ui::MakeBorderless(dialog, width, height);
  CentreOnParent(dialog);
  dialog.setWindowTitle(title);
  dialog.setStyleSheet("QDialog { background: #f5f5f5; border: 1px solid #31599c; }");
  auto* outer = new QVBoxLayout(&dialog);
  // One pixel at the left, top and right keeps the band and the body off the style sheet's border,
  // which they would otherwise paint over.
  outer->setContentsMargins(1, 1, 1, 8);
  auto* band = new QHBoxLayout;
  band->setSpacing(0);
  // The stretch of 1 gives the title all the spare width and so pushes the close button to the
  // right edge.
  band->addWidget(new online_ui::TitleLabel(title, &dialog), 1);
  QWidget* closer = online_ui::MakeCloseButton(dialog, &dialog);
  band->addWidget(closer);
  // The cast is unchecked: it holds only as long as MakeCloseButton makes a QPushButton.
  // PublishingDialog asks for the button to give it another action.
  if (close) *close = static_cast<QPushButton*>(closer);
  outer->addLayout(band);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 4, 10, 0);
  outer->addLayout(body, 1);
  return body;
}

// A read-only line edit that swallows typed keys and its context menu; its button browses.
QLineEdit* MakeButtonEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  // With typing blocked, the path shown changes only through setText, so it stays in step with the
  // presenter's value.
  edit->setReadOnly(true);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  return edit;
}

// Turns the first "text|pattern" pair into Qt's form: "*.swf|*.swf" becomes "*.swf (*.swf)". Qt
// takes the patterns from the brackets; further pairs are dropped.
QString FilterOf(const std::u16string& filter) {
  // "*.swf|*.swf": the part before "|" is the pattern shown.
  const QString text = Q(filter);
  const QString pattern = text.section('|', 1, 1);
  return text.section('|', 0, 0) + " (" + pattern + ")";
}

}  // namespace

// Translates the presenters' box into Qt's buttons and icon, and the button pressed back into an
// answer. Any result other than Ok, Yes or No counts as Cancel, even for a box that shows no
// Cancel button.
BoxAnswer QtMessageBoxes::Show(std::u16string_view text, std::u16string_view caption, BoxIcon icon, BoxButtons buttons) {
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  switch (buttons) {
    case BoxButtons::Ok: shown = QMessageBox::Ok; break;
    case BoxButtons::OkCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
    case BoxButtons::YesNo: shown = QMessageBox::Yes | QMessageBox::No; break;
    case BoxButtons::YesNoCancel: shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  const QMessageBox::Icon kind = icon == BoxIcon::Information ? QMessageBox::Information
                                 : icon == BoxIcon::Question  ? QMessageBox::Question
                                 : icon == BoxIcon::Error     ? QMessageBox::Critical
                                                              : QMessageBox::NoIcon;
  QString body = Q(text);
  // Carriage returns in the presenters' texts stand for line breaks; Qt needs line feeds to show
  // them.
  body.replace('\r', '\n');
  switch (online_ui::ShowMessage(parent_, Q(caption), body, kind, shown)) {
    case QMessageBox::Ok: return BoxAnswer::Ok;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    default: return BoxAnswer::Cancel;
  }
}

// Tries the file manager's D-Bus service first. Anything but a proper reply, such as no service on
// the bus or a timeout, falls through to opening the folder: for /home/a/show.swf that is /home/a,
// with no file selected.
void ShowInFileManager(const fs::path& file) {
  const QUrl url = QUrl::fromLocalFile(QPath(file));
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // ShowItems takes a list of URIs and a startup id. Both must be sent, or the call does not match
  // the method's signature.
  call << QStringList{url.toString()} << QString();
  // Blocks the calling thread until the answer comes, for at most 5000 ms.
  const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
  if (answer.type() == QDBusMessage::ReplyMessage) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QPath(file.parent_path())));
}

// ---- The error dialog.

ErrorDialog::ErrorDialog(const std::u16string& text, QWidget* parent) : QDialog(parent) {
  QVBoxLayout* body = MakeFrame(*this, "Error", 344, 204);
  auto* info = new QTextEdit(this);
  info->setReadOnly(true);
  // Without wrapping, each log line stays on one row; the scroll bars, always shown, reach the
  // rest.
  info->setLineWrapMode(QTextEdit::NoWrap);
  info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Each "\r\n" pair becomes a single line break. Plain text also keeps any markup in the log as
  // literal characters.
  info->setPlainText(Q(text).replace("\r\n", "\n"));
  body->addWidget(info, 1);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  body->addLayout(row);
}

// ---- The publish target dialog.

PubSettingDialog::PubSettingDialog(PubSettingPresenter& presenter, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), presenter_(presenter), boxes_(boxes) {
  // The presenter and the boxes are held by reference, so both must outlive the dialog.
  QVBoxLayout* body = MakeFrame(*this, "Publish to...", 349, 249);
  // The dialog's fixed height leaves little room: tight rows keep every choice its full height.
  body->setSpacing(3);
  auto* title = new QLabel(Q(presenter_.Title()), this);
  title->setStyleSheet("font-weight: bold;");
  body->addWidget(title);

  auto* sizes = new QGroupBox("Slide Size", this);
  auto* sizeRow = new QHBoxLayout(sizes);
  sizeRow->setContentsMargins(8, 2, 8, 2);
  // The button ids are the indices into kSlideSizes, so an id can be stored as slide_size without
  // translation.
  auto* sizeGroup = new QButtonGroup(this);
  // The bound has to agree with the number of entries in kSlideSizes. A slide_size outside 0 to 2
  // leaves no button checked.
  for (int k = 0; k < 3; ++k) {
    auto* choice = new QRadioButton(Q(kSlideSizes[k]), sizes);
    choice->setChecked(k == presenter_.slide_size);
    sizeGroup->addButton(choice, k);
    sizeRow->addWidget(choice);
  }
  // idClicked comes from the user's clicks and not from setChecked, so filling in the start value
  // writes nothing back.
  connect(sizeGroup, &QButtonGroup::idClicked, this, [this](int id) { presenter_.slide_size = id; });
  // Disabling the group box disables the radio buttons inside it as well.
  sizes->setEnabled(presenter_.ChoicesEnabled());
  body->addWidget(sizes);

  auto* rates = new QGroupBox("Frame Per Second", this);
  auto* rateRow = new QHBoxLayout(rates);
  rateRow->setContentsMargins(8, 2, 8, 2);
  auto* rateGroup = new QButtonGroup(this);
  // Built like the slide sizes, with the index into kFrameRates as the id and four choices.
  for (int k = 0; k < 4; ++k) {
    auto* choice = new QRadioButton(Q(kFrameRates[k]), rates);
    choice->setChecked(k == presenter_.frame_rate);
    rateGroup->addButton(choice, k);
    rateRow->addWidget(choice);
  }
  connect(rateGroup, &QButtonGroup::idClicked, this, [this](int id) { presenter_.frame_rate = id; });
  rates->setEnabled(presenter_.ChoicesEnabled());
  body->addWidget(rates);

  body->addWidget(new QLabel("Publish to ...", this));
  auto* targetRow = new QHBoxLayout;
  target_ = MakeButtonEdit(this);
  target_->setText(Q(presenter_.Target()));
  targetRow->addWidget(target_, 1);
  auto* browse = new QPushButton("...", this);
  browse->setFixedWidth(28);
  connect(browse, &QPushButton::clicked, this, &PubSettingDialog::Browse);
  targetRow->addWidget(browse);
  body->addLayout(targetRow);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  publish_ = new QPushButton("Publish", this);
  publish_->setDefault(true);
  connect(publish_, &QPushButton::clicked, this, &PubSettingDialog::Publish);
  auto* cancel = new QPushButton("Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(publish_);
  buttons->addWidget(cancel);
  body->addLayout(buttons);
  // Sets the Publish button's first state; it needs publish_, so it comes after the widgets.
  Update();
}

// Asks for a target file and completes its name. A cancelled file dialog leaves the old target as
// it was.
void PubSettingDialog::Browse() {
  const QString pattern = Q(presenter_.DefaultExtension());
  // Without a target yet, the dialog opens in the user's documents, not in the program's
  // working folder.
  const QString proposal =
      target_->text().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : target_->text();
  // The file dialog does not ask about replacing a file: the extension is added only after it
  // closes, so it would ask about a name that may still change.
  QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), proposal, FilterOf(presenter_.Filter()), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return;
  // Cuts the star off the pattern, so "*.swf" gives ".swf". A chosen "show" then becomes
  // "show.swf", while "Show.SWF" stays as it is because case is ignored.
  const QString extension = pattern.mid(1);  // ".swf"
  if (!chosen.endsWith(extension, Qt::CaseInsensitive)) chosen += extension;
  // The presenter learns the target before Update asks it whether publishing is possible.
  presenter_.SetTarget(U16(chosen));
  target_->setText(chosen);
  Update();
}

// On failure the dialog stays open with its choices intact; the presenter has the message boxes to
// tell the user why.
void PubSettingDialog::Publish() {
  if (presenter_.Publish(boxes_)) accept();
}

void PubSettingDialog::Update() { publish_->setEnabled(presenter_.PublishEnabled()); }

// ---- The screen-saver dialog.

PubSaverDialog::PubSaverDialog(PubSaverPresenter& presenter, MessageBoxes& boxes, fs::path saverFolder, QWidget* parent)
    : QDialog(parent), presenter_(presenter), boxes_(boxes), saver_folder_(std::move(saverFolder)) {
  QVBoxLayout* body = MakeFrame(*this, "Publish as screen saver", 499, 291);
  install_ = new QRadioButton("Create and install a screen saver into my desktop", this);
  // Set before the toggled signal is connected below, so showing the start choice does not call
  // back into the presenter.
  install_->setChecked(presenter_.Install());
  body->addWidget(install_);
  auto* nameRow = new QHBoxLayout;
  nameRow->setContentsMargins(24, 0, 0, 0);
  nameRow->addWidget(new QLabel("Screen saver name", this));
  name_ = new QLineEdit(Q(presenter_.name), this);
  nameRow->addWidget(name_, 1);
  body->addLayout(nameRow);

  // The second choice's text is long for the dialog: it is shown on two lines.
  auto* package =
      new QRadioButton("Create executable copy of screen saver to install later\nor to send/share with friends", this);
  package->setChecked(!presenter_.Install());
  body->addWidget(package);
  auto* packageRow = new QHBoxLayout;
  packageRow->setContentsMargins(24, 0, 0, 0);
  package_ = MakeButtonEdit(this);
  package_->setText(Q(presenter_.package));
  packageRow->addWidget(package_, 1);
  browse_ = new QPushButton("...", this);
  browse_->setFixedWidth(28);
  packageRow->addWidget(browse_);
  body->addLayout(packageRow);
  body->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton("OK", this);
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  body->addLayout(buttons);

  // Both radio buttons share one parent, so Qt keeps them exclusive. Watching this one is enough:
  // choosing the package switches it off, which arrives here as false.
  connect(install_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) presenter_.ChooseInstall();
    else presenter_.ChoosePackage();
    Update();
  });
  // Every keystroke goes to the presenter, so the OK button follows the name as it is typed.
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    presenter_.name = U16(text);
    Update();
  });
  connect(browse_, &QPushButton::clicked, this, &PubSaverDialog::Browse);
  // The presenter does the work with the saver folder; the dialog closes only if it succeeds.
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (presenter_.Ok(boxes_, saver_folder_)) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Update();
}

// Works like the target dialog's Browse with a fixed extension: "holiday" becomes "holiday.exe",
// and "Holiday.EXE" is kept.
void PubSaverDialog::Browse() {
  QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), package_->text(), "*.exe (*.exe)", nullptr,
                                                QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return;
  if (!chosen.endsWith(".exe", Qt::CaseInsensitive)) chosen += ".exe";
  presenter_.package = U16(chosen);
  package_->setText(chosen);
  Update();
}

// Run after each change, since a choice, a name or a path can each alter what the presenter
// allows.
void PubSaverDialog::Update() {
  name_->setEnabled(presenter_.NameEnabled());
  package_->setEnabled(presenter_.PackageEnabled());
  browse_->setEnabled(presenter_.PackageEnabled());
  ok_->setEnabled(presenter_.OkEnabled());
}

// ---- The publishing dialog.

PublishingDialog::PublishingDialog(const PublishJob& job, MessageBoxes& boxes, fs::path programDir,
                                   std::function<std::optional<AlbumAccount>()> albumAccount, QWidget* parent,
                                   std::function<TBildexThread*(ProjectData*, HWND, TExportOptions)> startJob)
    : QDialog(parent) {
  QVBoxLayout* body = MakeFrame(*this, "Publishing", 365, 204, &close_);
  // The close button cancels as the Cancel button does.
  close_->disconnect();
  connect(close_, &QPushButton::clicked, this, &PublishingDialog::reject);
  auto* product = new QLabel("Tavrino", this);
  product->setStyleSheet("font-size: 18px; font-weight: bold; color: #31599c;");
  body->addWidget(product);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  body->addWidget(status_);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  body->addWidget(progress_);
  body->addStretch();
  auto* row = new QHBoxLayout;
  row->addStretch();
  cancel_ = new QPushButton("Cancel", this);
  connect(cancel_, &QPushButton::clicked, this, &PublishingDialog::reject);
  row->addWidget(cancel_);
  body->addLayout(row);

  // The dialog passes itself as the view; the base is private, so only its own members can do
  // this. The random function returns 0 to n - 1 and needs n above zero.
  PublishingServices services{boxes, *this, ShowInFileManager, std::move(albumAccount), std::move(programDir),
                              [](std::uint32_t n) { return static_cast<std::uint32_t>(std::rand()) % n; },
                              std::move(startJob)};
  // Made after the widgets, because the presenter's calls to Refresh write into them.
  presenter_ = std::make_unique<PublishingPresenter>(job, services);
  // Gives the dialog a window handle, so the job's messages arrive here. The handler uses
  // presenter_ unchecked, so the presenter has to exist before the window does.
  platform::CreateWidgetWindow(*this, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    presenter_->OnMessage(message, wParam, lParam);
    return 0;
  });
  Refresh();
}

PublishingDialog::~PublishingDialog() = default;

// Starts the job on the first show only. Qt can send further show events, for instance after the
// window was minimised, and these must not start a second job.
void PublishingDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  // Set before OnShown, so a show event that arrives while the job is being started returns early.
  shown_ = true;
  presenter_->OnShown(platform::WindowOfWidget(*this));
}

void PublishingDialog::reject() {
  // Escape, Cancel and the close button: the presenter asks and stops; the dialog ends with
  // the job's answer.
  presenter_->Cancel();
}

void PublishingDialog::Refresh() {
  // The presenter may refresh its view while make_unique is still building it. presenter_ is null
  // at that point, so a fixed text is shown and the rest is skipped.
  status_->setText(Q(presenter_ ? presenter_->Status() : std::u16string(u"Publishing , wait a moment please... ...")));
  if (!presenter_) return;
  progress_->setValue(presenter_->Progress());
  cancel_->setEnabled(presenter_->ButtonsEnabled());
  close_->setEnabled(presenter_->ButtonsEnabled());
}

// Returns only after the user has closed the log, because exec runs its own event loop.
void PublishingDialog::ShowErrorLog(const std::u16string& text) {
  ErrorDialog error(text, this);
  error.exec();
}

// Calls done() directly: reject() is overridden to ask the presenter to cancel and would not close
// the dialog.
void PublishingDialog::End(bool ok) { done(ok ? QDialog::Accepted : QDialog::Rejected); }

// ---- The dialogs of the commands.

QtPublishDialogs::QtPublishDialogs(QWidget* parent, MessageBoxes& boxes, fs::path programDir,
                                   std::function<std::optional<AlbumAccount>()> albumAccount)
    : parent_(parent), boxes_(boxes), program_dir_(std::move(programDir)), album_account_(std::move(albumAccount)) {}

bool QtPublishDialogs::RunTarget(PubSettingPresenter& dialog) {
  PubSettingDialog shown(dialog, boxes_, parent_);
  return shown.exec() == QDialog::Accepted;
}

bool QtPublishDialogs::RunSaver(PubSaverPresenter& dialog) {
  fs::path folder;
  // A failed folder lookup gives the same result as a cancelled dialog, and no dialog appears.
  try {
    folder = platform::ScreenSaverDir();
  } catch (const std::exception&) {
    return false;
  }
  PubSaverDialog shown(dialog, boxes_, folder, parent_);
  return shown.exec() == QDialog::Accepted;
}

bool QtPublishDialogs::RunPublishing(const PublishJob& job) {
  PublishingDialog shown(job, boxes_, program_dir_, album_account_, parent_);
  // Points at a dialog on the stack, so it is valid only while exec runs and is cleared before the
  // dialog is destroyed. Publishing() and Abort() rely on this.
  publishing_ = &shown;
  const bool ok = shown.exec() == QDialog::Accepted;
  publishing_ = nullptr;
  return ok;
}

// Does nothing when no publishing dialog runs, so callers need not check first.
void QtPublishDialogs::Abort() {
  if (publishing_) publishing_->Presenter().Abort();
}

// Also gives none when the store holds no password or when reading either source throws. A missing
// user name alone does not stop it.
std::optional<AlbumAccount> LoadAlbumAccount() {
  try {
    const auto settings = platform::SettingsFile::Load(platform::SettingsDir() / "Album");
    AlbumAccount account{settings.Get("Host"), settings.Get("User"), {}};
    if (account.host.empty()) return std::nullopt;
    const auto password = online::SecretStore("Tavrino/Album").Lookup("Password");
    if (!password) return std::nullopt;
    account.password = *password;
    return account;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tvr
