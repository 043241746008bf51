/*
 * Builds the three windows of the update program and drives them by messages. StartCheck begins
 * the version check; its result opens FindVersionDialog, and accepting that shows MainForm, whose
 * buttons move an UpdateWizard from page to page. Downloading and updating take turns on the
 * single worker_ thread, which leaves the widgets alone and posts its progress and end to window_.
 * OnMessage passes these to the wizard, and ShowState then copies the wizard's state into the
 * widgets. A worker has to be joined before the next one starts, and its results pass through
 * members guarded by resultMutex_.
 */
#include "renovo_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "borderless.h"
#include "package_download.h"
#include "platform/folders.h"
#include "platform/qt/widget_window.h"
#include "update_steps.h"

namespace renovo {
namespace {

// The workers post these to the form's window and OnMessage tells them apart by number, so each
// needs its own offset. Progress carries the bytes done and the total; the two end messages carry
// their enum value in wParam.
constexpr UINT WM_DOWNLOAD_PROGRESS = platform::WM_APP + 1;
constexpr UINT WM_DOWNLOAD_END = platform::WM_APP + 2;
constexpr UINT WM_MAIN_CLOSED = platform::WM_APP + 3;
constexpr UINT WM_UPDATE_END = platform::WM_APP + 4;
constexpr UINT WM_UNINSTALL_FAILED = platform::WM_APP + 5;

const QString kTitle = QStringLiteral("Upgrate");

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A missing caption falls back to the part of the key after the first dot, so "TfrmSetting.btnOk"
// shows as "btnOk" and a control never lacks a text. A key without a dot is shown whole, since
// npos + 1 is 0.
QString CaptionOf(const LanguageTexts& texts, const std::string& key) {
  return Q(texts.Caption(key).value_or(key.substr(key.find('.') + 1)));
}

QFont MenuFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

// The title band with its close picture.
QWidget* TitleBand(QWidget& window, const QString& title) {
  auto* band = new QWidget(&window);
  auto* layout = new QHBoxLayout(band);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new online_ui::TitleLabel(title, band), 1);
  layout->addWidget(online_ui::MakeCloseButton(window, band));
  return band;
}

}  // namespace

// The view decides what is shown and enabled; the dialog itself only reports Accepted or Rejected
// through exec.
FindVersionDialog::FindVersionDialog(const FindVersionView& view, const LanguageTexts& texts, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TfrmFindVision");
  setWindowTitle(CaptionOf(texts, "TfrmFindVision.imgTitle"));
  online_ui::MakeBorderless(*this, 400, 302);
  setFont(MenuFont());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  auto* band = TitleBand(*this, windowTitle());
  // TitleBand returns just the band, so its close button has to be looked up. It follows
  // cancelEnabled like the Cancel button below, or the title would offer a way out that the view
  // forbids.
  band->findChild<QPushButton*>()->setEnabled(view.cancelEnabled);
  layout->addWidget(band);
  auto* label = new QLabel(Q(view.label), this);
  label->setObjectName("lblNewVision");
  label->setTextFormat(Qt::PlainText);  // it holds the service's VERSION text
  label->setWordWrap(true);
  if (view.labelMoved) {
    layout->addSpacing(70);
    label->setContentsMargins(70, 0, 0, 0);
  }
  layout->addWidget(label);
  auto* details = new QTextEdit(this);
  details->setObjectName("edtWhatnew");
  details->setReadOnly(true);
  details->setPlainText(Q(view.details));
  details->setVisible(view.detailsVisible);
  layout->addWidget(details, 1);
  // Hidden details take no space, so a stretch stands in for them and keeps the buttons at the
  // bottom.
  if (!view.detailsVisible) layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(CaptionOf(texts, "TfrmFindVision.btnOk"), this);
  ok->setObjectName("btnOk");
  ok->setVisible(view.okVisible);
  // The view may give the button another caption; an empty one means the usual text from the
  // language file.
  auto* cancel = new QPushButton(view.cancelCaption.empty() ? CaptionOf(texts, "TfrmFindVision.btnCancel") : Q(view.cancelCaption), this);
  cancel->setObjectName("btnCancel");
  cancel->setEnabled(view.cancelEnabled);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addSpacing(8);
  layout->addLayout(buttons);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  if (!view.cancelEnabled) setWindowFlag(Qt::WindowCloseButtonHint, false);
}

// Builds the controls first and fills them last through Show. The dialog outlives each exec, so
// its controls also hold the connection choices between openings, and Current reads them from
// there.
SettingDialog::SettingDialog(UpdateSettings& settings, const LanguageTexts& texts, QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(texts) {
  setObjectName("TfrmSetting");
  const auto caption = [&](const char* name) { return CaptionOf(texts, std::string("TfrmSetting.") + name); };
  setWindowTitle(caption("Label5"));
  online_ui::MakeBorderless(*this, 350, 348);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  auto* band = TitleBand(*this, windowTitle());
  // The close picture acts as Cancel.
  band->findChild<QPushButton*>()->disconnect();
  // The button's earlier connections are gone by now, so a click runs Cancel alone, which puts the
  // old values back before closing.
  connect(band->findChild<QPushButton*>(), &QPushButton::clicked, this, [this] { Cancel(); });
  layout->addWidget(band);

  auto* linkStyle = new QGroupBox(caption("grbLinkStyle"), this);
  auto* linkLayout = new QHBoxLayout(linkStyle);
  direct_ = new QRadioButton(caption("rdbDirect"), linkStyle);
  system_ = new QRadioButton(caption("rdbUseIE"), linkStyle);
  custom_ = new QRadioButton(caption("rdbCustom"), linkStyle);
  // One change of choice fires toggled twice, for the button switched off and the one switched on.
  // UpdateEnabled only reads the present state, so the extra call does no harm. No radio is
  // toggled before Show at the end, when the groups that UpdateEnabled touches exist.
  for (auto* radio : {direct_, system_, custom_}) {
    linkLayout->addWidget(radio);
    connect(radio, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
  }
  layout->addWidget(linkStyle);

  proxyGroup_ = new QGroupBox(caption("grbProxy"), this);
  auto* proxyLayout = new QHBoxLayout(proxyGroup_);
  proxyLayout->addWidget(new QLabel(caption("Label1"), proxyGroup_));
  address_ = new QLineEdit(proxyGroup_);
  proxyLayout->addWidget(address_, 1);
  proxyLayout->addWidget(new QLabel(caption("Label2"), proxyGroup_));
  port_ = new QLineEdit(proxyGroup_);
  // The pattern admits digits only, but also an empty field, which Current turns into "0".
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), port_));
  port_->setFixedWidth(60);
  proxyLayout->addWidget(port_);
  layout->addWidget(proxyGroup_);

  usePassword_ = new QCheckBox(caption("chkUsePsw"), this);
  connect(usePassword_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  layout->addWidget(usePassword_);
  userGroup_ = new QGroupBox(this);
  auto* userLayout = new QHBoxLayout(userGroup_);
  userLayout->addWidget(new QLabel(caption("Label3"), userGroup_));
  user_ = new QLineEdit(userGroup_);
  userLayout->addWidget(user_);
  userLayout->addWidget(new QLabel(caption("Label4"), userGroup_));
  password_ = new QLineEdit(userGroup_);
  password_->setEchoMode(QLineEdit::Password);
  userLayout->addWidget(password_);
  layout->addWidget(userGroup_);

  auto* location = new QGroupBox(caption("GroupBox3"), this);
  auto* locationLayout = new QHBoxLayout(location);
  downloadPath_ = new QLineEdit(location);
  downloadPath_->setReadOnly(true);
  locationLayout->addWidget(downloadPath_, 1);
  auto* browse = new QPushButton(caption("btnBrower"), location);
  locationLayout->addWidget(browse);
  connect(browse, &QPushButton::clicked, this, [this] {
    QString folder = QFileDialog::getExistingDirectory(this, Q(texts_.Text("MSG_DLGSAVE")), downloadPath_->text());
    // An empty result means the folder dialog was cancelled; the old path stays.
    if (folder.isEmpty()) return;
    // Stored folders end with a slash, as the fallback in Cancel does: "/data/new" becomes
    // "/data/new/", while "/" stays as it is.
    if (!folder.endsWith('/')) folder += '/';
    downloadPath_->setText(folder);
  });
  layout->addWidget(location);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(caption("btnOk"), this);
  auto* cancel = new QPushButton(caption("btnCancel"), this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addSpacing(8);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });

  // remembered_ is the state Cancel goes back to: the stored settings now, later whatever was last
  // accepted.
  remembered_ = settings_.ReadConnection();
  Show(remembered_);
}

// Puts settings into the controls, both at the start and when Cancel undoes edits.
void SettingDialog::Show(const ConnectionSettings& settings) {
  direct_->setChecked(settings.linkStyle == LinkStyle::Direct);
  system_->setChecked(settings.linkStyle == LinkStyle::SystemProxy);
  custom_->setChecked(settings.linkStyle == LinkStyle::Custom);
  address_->setText(Q(settings.proxyAddress));
  port_->setText(Q(settings.proxyPort));
  usePassword_->setChecked(settings.usePassword);
  user_->setText(Q(settings.proxyUser));
  password_->setText(Q(settings.proxyPassword));
  downloadPath_->setText(Q(settings.savePath));
  // Setting a control to the state it already has emits no toggled signal, so the enabling is
  // brought up to date explicitly.
  UpdateEnabled();
}

// Proxy fields count only for a custom connection, and the user fields only when the password box
// is ticked as well. With Direct chosen and the box ticked, the user fields are off but the tick
// and the texts remain for a later switch back.
void SettingDialog::UpdateEnabled() {
  const bool custom = custom_->isChecked();
  proxyGroup_->setEnabled(custom);
  usePassword_->setEnabled(custom);
  userGroup_->setEnabled(custom && usePassword_->isChecked());
}

// Disabled fields are copied too, so a user of the result must go by linkStyle and usePassword
// rather than by which texts are filled.
ConnectionSettings SettingDialog::Current() const {
  ConnectionSettings settings;
  // Direct is also the answer when no radio button is checked.
  settings.linkStyle = custom_->isChecked() ? LinkStyle::Custom : system_->isChecked() ? LinkStyle::SystemProxy : LinkStyle::Direct;
  settings.proxyAddress = address_->text().toStdString();
  settings.proxyPort = port_->text().isEmpty() ? "0" : port_->text().toStdString();
  settings.usePassword = usePassword_->isChecked();
  settings.proxyUser = user_->text().toStdString();
  settings.proxyPassword = password_->text().toStdString();
  settings.savePath = downloadPath_->text().toStdString();
  return settings;
}

// Stores the edits and makes them the state that a later Cancel returns to.
void SettingDialog::Accept() {
  remembered_ = Current();
  // It starts as true, so the message appears only when WriteConnection clears it and there is a
  // password to lose. The password still works in this run because the download reads it from the
  // controls.
  bool secretKept = true;
  settings_.WriteConnection(remembered_, &secretKept);
  if (!secretKept && !remembered_.proxyPassword.empty()) {
    online_ui::ShowMessage(this, kTitle,
                           "No secret service is running: the proxy password is used for this run only and is not kept.",
                           QMessageBox::Information, QMessageBox::Ok);
  }
  accept();
}

// Undoes the edits. Since the dialog object is reused and StartDownload reads its controls, merely
// hiding it would let abandoned edits take effect.
void SettingDialog::Cancel() {
  // Without a stored folder the private temporary folder is filled in, so after a Cancel OnNext no
  // longer reports an empty path. If that folder cannot be had, the path stays empty and the
  // wizard is told so.
  if (remembered_.savePath.empty()) {
    try {
      remembered_.savePath = platform::PrivateTempDir().string() + "/";
    } catch (const std::exception&) {
    }
  }
  Show(remembered_);
  reject();
}

// Builds the pages and buttons from the wizard's first state. The form is not shown here;
// OnCheckResult does that once the offer is accepted.
MainForm::MainForm(RenovoContext& context, UpdateSettings& settings)
    : context_(context), settings_(settings), wizard_(context.texts) {
  setObjectName("TQV_MainForm");
  const auto caption = [&](const char* name) { return CaptionOf(context_.texts, std::string("TQV_MainForm.") + name); };
  setWindowTitle(caption("Caption"));
  online_ui::MakeBorderless(*this, 500, 350);
  setFont(MenuFont());
  // This handle is what the other threads are given. It must exist before StartCheck,
  // StartDownload or StartUpdate, which all pass it on.
  window_ = platform::CreateWidgetWindow(*this, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    return OnMessage(message, wParam, lParam);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(TitleBand(*this, caption("Label4")));
  // ShowState uses the WizardPage value as the index into this stack, so the pages must be added
  // in the order of that enum: welcome, download, finish text, update text.
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_, 1);

  auto* welcome = new QWidget(pages_);
  auto* welcomeLayout = new QVBoxLayout(welcome);
  for (const char* name : {"Label3", "Label2", "Label5"}) {
    auto* label = new QLabel(caption(name), welcome);
    label->setWordWrap(true);
    welcomeLayout->addWidget(label);
  }
  welcomeLayout->addStretch(1);
  auto* proxySet = new QPushButton(caption("btnProxySet"), welcome);
  welcomeLayout->addWidget(proxySet, 0, Qt::AlignLeft);
  pages_->addWidget(welcome);

  auto* download = new QWidget(pages_);
  auto* downloadLayout = new QVBoxLayout(download);
  downloadLayout->addWidget(new QLabel(caption("lblDownload"), download));
  animation_ = new QLabel(QStringLiteral("\u21bb"), download);
  downloadLayout->addWidget(animation_);
  downloadLayout->addWidget(new QLabel(caption("Label1"), download));
  progress_ = new QProgressBar(download);
  downloadLayout->addWidget(progress_);
  downloadLayout->addStretch(1);
  pages_->addWidget(download);

  finish_ = new QTextEdit(pages_);
  finish_->setReadOnly(true);
  pages_->addWidget(finish_);

  doUpdate_ = new QLabel(caption("lblDoUpdate"), pages_);
  doUpdate_->setTextFormat(Qt::PlainText);  // it shows the service's INFO text
  doUpdate_->setWordWrap(true);
  doUpdate_->setAlignment(Qt::AlignCenter);
  pages_->addWidget(doUpdate_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  prev_ = new QPushButton(caption("btnPrev"), this);
  next_ = new QPushButton(caption("btnNext"), this);
  next_->setDefault(true);
  finishButton_ = new QPushButton(caption("btnFinish"), this);
  buttons->addWidget(prev_);
  buttons->addWidget(next_);
  buttons->addWidget(finishButton_);
  buttons->addSpacing(8);
  layout->addLayout(buttons);

  // It is created once and kept, not built on each click, because OnNext and StartDownload ask it
  // for the current choices even if it was never opened.
  settingDialog_ = new SettingDialog(settings_, context_.texts, this);
  connect(proxySet, &QPushButton::clicked, this, [this] { settingDialog_->exec(); });
  connect(prev_, &QPushButton::clicked, this, [this] {
    wizard_.Previous();
    ShowState();
  });
  connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
  // Finishing goes through close, so closeEvent decides whether to ask or to wait, just as for the
  // title's close button.
  connect(finishButton_, &QPushButton::clicked, this, [this] { close(); });
  ShowState();
}

// The cancel comes before the join, or the join would wait for the whole download. An update
// worker does not look at the flag, so here the join lasts until its steps are done. The worker
// uses members of this form and must have ended before they go.
MainForm::~MainForm() {
  cancel_.Cancel();
  JoinWorker();
  check_.reset();
}

void MainForm::StartCheck() {
  check_ = std::make_unique<VersionCheckThread>(window_, context_.options, context_.serviceUrl, context_.transfer, context_.texts);
}

// Assigning to a std::thread that is still joinable ends the program, so every start calls this
// first. Afterwards joinable() is false, which closeEvent takes to mean that no worker is left.
void MainForm::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void MainForm::ShowState() {
  const WizardState& state = wizard_.State();
  pages_->setCurrentIndex(static_cast<int>(state.page));
  prev_->setEnabled(state.prevEnabled);
  prev_->setVisible(state.prevVisible);
  next_->setEnabled(state.nextEnabled);
  next_->setVisible(state.nextVisible);
  // Empty captions mean the standard text, so a caption changed for one page returns to normal on
  // the next.
  next_->setText(state.nextCaption.empty() ? CaptionOf(context_.texts, "TQV_MainForm.btnNext") : Q(state.nextCaption));
  finishButton_->setEnabled(state.finishEnabled);
  finishButton_->setText(state.finishCaption.empty() ? CaptionOf(context_.texts, "TQV_MainForm.btnFinish") : Q(state.finishCaption));
  finish_->setPlainText(Q(state.finishText));
  // Unlike the button captions, an empty text here leaves the label as it was, at first the
  // caption from the language file.
  if (!state.doUpdateText.empty()) doUpdate_->setText(Q(state.doUpdateText));
  // The maximum goes first because a QProgressBar ignores a value outside its range: going from 50
  // of 100 to 500 of 1000, the 500 would be dropped under the old maximum.
  progress_->setMaximum(state.progressMaximum);
  progress_->setValue(state.progress);
  animation_->setVisible(state.animating);
}

// The wizard chooses the step and this carries it out. It is told whether the folder is missing,
// so it can ask for one instead of starting the download.
void MainForm::OnNext() {
  switch (wizard_.Next(settingDialog_->Current().savePath.empty())) {
    case UpdateWizard::NextAction::AskForFolder:
      online_ui::ShowMessage(this, kTitle, Q(context_.texts.Text("MSG_SELDOWNSAVE")), QMessageBox::NoIcon, QMessageBox::Ok);
      break;
    case UpdateWizard::NextAction::StartDownload: StartDownload(); break;
    case UpdateWizard::NextAction::RunUpdate: StartUpdate(); break;
    case UpdateWizard::NextAction::None: break;
  }
  ShowState();
}

void MainForm::StartDownload() {
  JoinWorker();
  // A cancel from an earlier transfer would otherwise stop this one too.
  cancel_.Reset();
  // The choices, address and version are copied before the thread starts, since widgets may be
  // read only on the thread that runs the windows.
  const ConnectionSettings connection = settingDialog_->Current();
  const std::string url = check_ ? check_->Result().answer.download : std::string();
  const std::string offeredVersion = check_ ? check_->Result().answer.version : std::string();
  const HWND window = window_;
  worker_ = std::thread([this, window, connection, url, offeredVersion] {
    UpdateWizard::DownloadEnd end = UpdateWizard::DownloadEnd::Done;
    std::string message;
    std::filesystem::path package;
    try {
      // The limits of 60 seconds are set on a copy, so context_.transfer stays unchanged for
      // others.
      const online::TransferOptions options = DownloadOptions(connection, url, [&] {
        online::TransferOptions base = context_.transfer;
        base.stallTimeout = std::chrono::seconds(60);
        base.connectTimeout = std::chrono::seconds(60);
        return base;
      }());
      package = DownloadPackage(url, connection.savePath, context_.key, offeredVersion, options,
                                [window](std::uint64_t done, std::uint64_t total) {
                                  platform::PostMessage(window, WM_DOWNLOAD_PROGRESS, static_cast<WPARAM>(done), static_cast<LPARAM>(total));
                                },
                                &cancel_);
    } catch (const online::TransferError& error) {
      // The user's own cancel arrives as the same exception type as a network failure, but the
      // wizard is told of it separately.
      end = error.Cancelled() ? UpdateWizard::DownloadEnd::Cancelled : UpdateWizard::DownloadEnd::Failed;
      message = error.what();
    } catch (const PackageError& error) {
      end = UpdateWizard::DownloadEnd::BadPackage;
      message = error.what();
    } catch (const std::exception& error) {
      end = UpdateWizard::DownloadEnd::Failed;
      message = error.what();
    }
    {
      // The results are stored before the end message is posted, so its handler finds them
      // complete. After a failure package is still empty and replaces the path of any earlier
      // download.
      std::lock_guard lock(resultMutex_);
      downloadMessage_ = message;
      package_ = package;
    }
    platform::PostMessage(window, WM_DOWNLOAD_END, static_cast<WPARAM>(end), 0);
  });
}

// Runs after a finished download when the wizard says so, or from the Next button. The wizard is
// moved on and shown first, because closing the main program and uninstalling happen in the
// background.
void MainForm::StartUpdate() {
  JoinWorker();
  wizard_.UpdateStarted();
  ShowState();
  const HWND window = window_;
  std::filesystem::path package;
  {
    std::lock_guard lock(resultMutex_);
    package = package_;
  }
  const std::string offeredVersion = check_ ? check_->Result().answer.version : std::string();
  worker_ = std::thread([this, window, package, offeredVersion] {
    if (!CloseMainProgram(context_.options)) {
      // While the main program still runs nothing is uninstalled; the worker ends here with this
      // as its only message.
      platform::PostMessage(window, WM_UPDATE_END, static_cast<WPARAM>(UpdateWizard::UpdateEnd::MainStillRunning), 0);
      return;
    }
    platform::PostMessage(window, WM_MAIN_CLOSED, 0, 0);
    // A failed uninstall is reported by its own message in between; whether the update started is
    // decided by the return value alone.
    const bool started = UninstallAndInstall(context_.options.uninstaller, package, context_.key, offeredVersion,
                                             [window] { platform::PostMessage(window, WM_UNINSTALL_FAILED, 0, 0); });
    const auto end = started ? UpdateWizard::UpdateEnd::Started : UpdateWizard::UpdateEnd::InstallFailed;
    platform::PostMessage(window, WM_UPDATE_END, static_cast<WPARAM>(end), 0);
  });
}

LRESULT MainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHECK_RESULT: OnCheckResult(); break;
    case WM_DOWNLOAD_PROGRESS:
      wizard_.DownloadProgress(static_cast<std::uint64_t>(wParam), static_cast<std::uint64_t>(lParam));
      ShowState();
      break;
    case WM_DOWNLOAD_END: {
      // The worker posts this message as its last act, so the join is short. It also has to
      // precede close and StartUpdate below, which both depend on worker_ being free.
      JoinWorker();
      std::string text;
      {
        std::lock_guard lock(resultMutex_);
        text = downloadMessage_;
      }
      const bool update = wizard_.DownloadFinished(static_cast<UpdateWizard::DownloadEnd>(wParam), text);
      ShowState();
      // A pending close wins over the update: if the download completes just as the user cancels,
      // the form closes and nothing is installed.
      if (closing_) {
        close();
      } else if (update) {
        StartUpdate();
      }
      break;
    }
    case WM_MAIN_CLOSED:
      wizard_.Updating();
      ShowState();
      break;
    case WM_UNINSTALL_FAILED:
      wizard_.UninstallFailed();
      ShowState();
      break;
    case WM_UPDATE_END: {
      JoinWorker();
      const auto end = static_cast<UpdateWizard::UpdateEnd>(wParam);
      // Only a started installation counts as an update. After a failure the date stays as it was,
      // so the minimum of days does not hold back the next start.
      if (end == UpdateWizard::UpdateEnd::Started) settings_.SetLastUpdate(Today());
      const bool quit = wizard_.UpdateFinished(end, check_ ? check_->Result().answer.information : std::string());
      ShowState();
      if (quit) QApplication::quit();
      break;
    }
    default: return 0;
  }
  return 0;
}

// With a minimum of days set, being up to date ends the program silently; with zero days the
// dialog tells the user even then.
void MainForm::OnCheckResult() {
  const CheckResult& result = check_->Result();
  if (result.outcome == CheckOutcome::UpToDate) {
    settings_.SetLastUpdate(Today());
    if (context_.options.minimumDays != 0) {
      QApplication::quit();
      // quit only asks the event loop to end, so without this return the dialog would still open.
      return;
    }
  }
  FindVersionDialog dialog(MakeFindVersionView(result, context_.texts), context_.texts);
  if (dialog.exec() == QDialog::Accepted) {
    show();
  } else {
    // Declining records no date, so an offer that was turned down can come up again at the next
    // start.
    QApplication::quit();
  }
}

void MainForm::closeEvent(QCloseEvent* event) {
  // This is the second close, called from the WM_DOWNLOAD_END handler after the join; the user has
  // already answered, so nothing is asked again.
  if (closing_ && !worker_.joinable()) {
    event->accept();
    QApplication::quit();
    return;
  }
  if (worker_.joinable() && closing_) {
    event->ignore();  // the transfer is being cancelled; the form closes when it has ended
    return;
  }
  if (wizard_.CloseNeedsQuestion() &&
      online_ui::ShowMessage(this, kTitle, Q(context_.texts.Text("MSG_QUERYCANCEL")), QMessageBox::Question,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    event->ignore();
    return;
  }
  // The question runs its own event loop and the state may have changed meanwhile, so page and
  // worker are read only now.
  if (wizard_.State().page == WizardPage::Download && worker_.joinable()) {
    // Closing is put off rather than blocking in a join: the flag is raised, the window stays
    // responsive, and the end message calls close again.
    closing_ = true;
    cancel_.Cancel();
    event->ignore();
    return;
  }
  // Outside the Download page a running worker does not hold the form open; the destructor waits
  // for it.
  event->accept();
  QApplication::quit();
}

}  // namespace renovo
