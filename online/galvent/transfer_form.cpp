#include "transfer_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "borderless.h"
#include "online/proxy_query.h"
#include "platform/qt/widget_window.h"

namespace galvent {
namespace {

constexpr UINT WM_LOGIN_DONE = platform::WM_APP + 1;
constexpr UINT WM_UPLOAD_PROGRESS = platform::WM_APP + 2;
constexpr UINT WM_UPLOAD_DONE = platform::WM_APP + 3;
constexpr UINT WM_RECORD_DONE = platform::WM_APP + 4;

const QString kTitle = QStringLiteral("Albrisa");
const QString kServerError = QStringLiteral("There is an error in connection with sever!");

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Only web pages and mail are opened, through the desktop.
void OpenLink(const std::string& link) {
  const QUrl url(Q(link));
  if (url.scheme() == "https" || url.scheme() == "http" || url.scheme() == "mailto") QDesktopServices::openUrl(url);
}

}  // namespace

TransferForm::TransferForm(GalventOptions options, AlbumParameters parameters, online::ServiceSettings services)
    : options_(std::move(options)), parameters_(std::move(parameters)), services_(std::move(services)),
      albumName_(AlbumNameOf(parameters_.moviePath)) {
  setObjectName("TTransferForm");
  setWindowTitle(kTitle);
  online_ui::MakeBorderless(*this, 468, 338);
  window_ = platform::CreateWidgetWindow(*this, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    return OnMessage(message, wParam, lParam);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  auto* band = new QWidget(this);
  auto* bandLayout = new QHBoxLayout(band);
  bandLayout->setContentsMargins(0, 0, 0, 0);
  bandLayout->setSpacing(0);
  bandLayout->addWidget(new online_ui::TitleLabel(kTitle, band), 1);
  bandLayout->addWidget(online_ui::MakeCloseButton(*this, band));
  layout->addWidget(band);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_, 1);

  const auto newAccountLink = [this](QWidget* parent) {
    auto* link = new QPushButton("Create a New Account Now", parent);
    link->setFlat(true);
    link->setStyleSheet("QPushButton { color: #31599c; text-decoration: underline; text-align: left; }");
    connect(link, &QPushButton::clicked, this, [this] { OpenLink(services_.supportSite + "/client/register.php"); });
    return link;
  };

  auto* welcome = new QWidget(pages_);
  auto* welcomeLayout = new QVBoxLayout(welcome);
  auto* welcomeText = new QLabel("Welcome to the online album wizard. It uploads your published movie as an album.", welcome);
  welcomeText->setWordWrap(true);
  welcomeLayout->addWidget(welcomeText);
  welcomeLayout->addStretch(1);
  welcomeLayout->addWidget(newAccountLink(welcome));
  pages_->addWidget(welcome);

  auto* account = new QWidget(pages_);
  auto* accountLayout = new QVBoxLayout(account);
  accountLayout->addWidget(new QLabel("Email", account));
  email_edit_ = new QLineEdit(account);
  email_edit_->setObjectName("edtEmail");
  email_edit_->setMaxLength(160);
  accountLayout->addWidget(email_edit_);
  accountLayout->addWidget(new QLabel("Password", account));
  password_edit_ = new QLineEdit(account);
  password_edit_->setObjectName("edtPass");
  password_edit_->setMaxLength(64);
  password_edit_->setEchoMode(QLineEdit::Password);
  accountLayout->addWidget(password_edit_);
  useSystemProxy_ = new QCheckBox("Use the IE Proxy Settings", account);
  useSystemProxy_->setObjectName("chkIE");
  accountLayout->addWidget(useSystemProxy_);
  accountLayout->addStretch(1);
  accountLayout->addWidget(newAccountLink(account));
  pages_->addWidget(account);

  auto* album = new QWidget(pages_);
  auto* albumLayout = new QVBoxLayout(album);
  albumLayout->addWidget(new QLabel("Album Name", album));
  name_edit_ = new QLineEdit(album);
  name_edit_->setObjectName("edtFlashName");
  name_edit_->setMaxLength(64);
  albumLayout->addWidget(name_edit_);
  albumLayout->addWidget(new QLabel("Album Description", album));
  description_edit_ = new QTextEdit(album);
  description_edit_->setObjectName("mmoFlashDescription");
  description_edit_->setAcceptRichText(false);
  connect(description_edit_, &QTextEdit::textChanged, this, [this] {
    if (description_edit_->toPlainText().size() > 300) description_edit_->setPlainText(description_edit_->toPlainText().left(300));
  });
  albumLayout->addWidget(description_edit_, 1);
  pages_->addWidget(album);

  auto* upload = new QWidget(pages_);
  auto* uploadLayout = new QVBoxLayout(upload);
  uploadText_ = new QLabel("Your album is being uploaded. Please wait for a minute ...", upload);
  uploadLayout->addWidget(uploadText_);
  progress_ = new QProgressBar(upload);
  uploadLayout->addWidget(progress_);
  successText_ = new QLabel("Your album has been uploaded. Share it with this link:", upload);
  uploadLayout->addWidget(successText_);
  link_ = new QTextEdit(upload);
  link_->setObjectName("mmoRetURL");
  link_->setReadOnly(true);
  uploadLayout->addWidget(link_, 1);
  auto* linkButtons = new QHBoxLayout;
  mail_ = new QPushButton("Email the URL to My Friends", upload);
  manage_ = new QPushButton("Manage All My Online Albums", upload);
  linkButtons->addWidget(mail_);
  linkButtons->addWidget(manage_);
  uploadLayout->addLayout(linkButtons);
  pages_->addWidget(upload);
  connect(mail_, &QPushButton::clicked, this, [this] { OpenLink(MailLink(link_->toPlainText().toStdString())); });
  connect(manage_, &QPushButton::clicked, this, [this] { OpenLink(AccountPageUrl(LoginUrl(), email_, password_)); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  previous_ = new QPushButton("< Previous", this);
  next_ = new QPushButton("Next >", this);
  cancel_button_ = new QPushButton("Cancel", this);
  buttons->addWidget(previous_);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_button_);
  buttons->addSpacing(8);
  layout->addLayout(buttons);
  connect(previous_, &QPushButton::clicked, this, [this] { OnPrevious(); });
  connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
  connect(cancel_button_, &QPushButton::clicked, this, [this] {
    if (online_ui::ShowMessage(this, kTitle, "Are you sure to cancel galvent?", QMessageBox::Question,
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
      cancelledByUser_ = true;
      cancel_.Cancel();
      closing_ = true;
      close();
    }
  });
  GoTo(0);
}

TransferForm::~TransferForm() {
  cancel_.Cancel();
  JoinWorker();
  // The thumbnail was made for this upload only.
  std::error_code error;
  std::filesystem::remove(parameters_.thumbnailPath, error);
}

std::string TransferForm::LoginUrl() const {
  std::string base = services_.albumService;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/flash_album/login.php";
}

online::TransferOptions TransferForm::HttpOptions() const {
  online::TransferOptions options = services_.BaseOptions();
  options.proxy = proxy_;
  options.connectTimeout = std::chrono::seconds(30);
  options.stallTimeout = std::chrono::seconds(60);
  return options;
}

void TransferForm::GoTo(int page) {
  pages_->setCurrentIndex(page);
  previous_->setEnabled(page != 0);
  next_->setText(page == 3 ? "Finish" : "Next >");
  const bool uploadPage = page == 3;
  uploadText_->setVisible(uploadPage);
  progress_->setVisible(uploadPage);
  progress_->setValue(0);
  successText_->hide();
  link_->hide();
  mail_->hide();
  manage_->hide();
  if (page == 2) name_edit_->setText(Q(albumName_));
}

void TransferForm::SetButtonsEnabled(bool enabled) {
  previous_->setEnabled(enabled && pages_->currentIndex() != 0);
  next_->setEnabled(enabled);
  cancel_button_->setEnabled(enabled);
}

void TransferForm::OnPrevious() {
  if (pages_->currentIndex() > 0) GoTo(pages_->currentIndex() - 1);
}

void TransferForm::OnNext() {
  switch (pages_->currentIndex()) {
    case 0: GoTo(1); break;
    case 1: LogIn(); break;
    case 2: AcceptAlbum(); break;
    case 3: close(); break;
  }
}

void TransferForm::RunWorker(std::function<void()> work) {
  JoinWorker();
  SetButtonsEnabled(false);
  worker_ = std::thread(std::move(work));
}

void TransferForm::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void TransferForm::LogIn() {
  email_ = email_edit_->text().toStdString();
  password_ = password_edit_->text().toStdString();
  if (email_.empty() || password_.empty()) {
    online_ui::ShowMessage(this, kTitle, "Email or password can not be empty!", QMessageBox::NoIcon, QMessageBox::Ok);
    return;
  }
  proxy_.reset();
  if (useSystemProxy_->isChecked()) {
    if (const auto system = online::SystemProxyFor(LoginUrl()); system && !system->host.empty()) {
      proxy_ = online::ProxySetting{system->host, system->port, "", ""};
    }
  }
  const auto options = HttpOptions();
  const auto form = LoginForm(email_, password_);
  const std::string url = LoginUrl();
  const HWND window = window_;
  RunWorker([this, window, options, form, url] {
    std::string answer, failure;
    bool failed = false;
    try {
      answer = online::PostForm(url, form, options, &cancel_);
    } catch (const std::exception& error) {
      failed = true;
      failure = error.what();
    }
    {
      std::lock_guard lock(resultMutex_);
      answerText_ = answer;
      failure_ = failure;
      failed_ = failed;
    }
    platform::PostMessage(window, WM_LOGIN_DONE, 0, 0);
  });
}

void TransferForm::AcceptAlbum() {
  const std::string name = name_edit_->text().toStdString();
  if (name.empty()) {
    online_ui::ShowMessage(this, kTitle, "Flash name can not be empty!", QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  albumName_ = name;
  description_ = description_edit_->toPlainText().toStdString();
  GoTo(3);
  Upload();
}

void TransferForm::Upload() {
  albumId_ = NewAlbumId();
  UploadJob job{options_.host, options_.user, options_.password, login_.userType, login_.date, albumId_,
                parameters_.moviePath, parameters_.thumbnailPath};
  online::TransferOptions ftpOptions = services_.BaseOptions();  // the FTP connection is always direct
  ftpOptions.connectTimeout = std::chrono::seconds(30);
  ftpOptions.stallTimeout = std::chrono::seconds(60);
  const HWND window = window_;
  uploading_ = true;
  cancelledByUser_ = false;
  cancel_.Reset();
  RunWorker([this, window, job, ftpOptions] {
    std::string failure;
    bool failed = false;
    try {
      UploadAlbum(job, ftpOptions, [window](int percent) { platform::PostMessage(window, WM_UPLOAD_PROGRESS, static_cast<WPARAM>(percent), 0); },
                  &cancel_);
    } catch (const std::exception& error) {
      failed = true;
      failure = error.what();
    }
    {
      std::lock_guard lock(resultMutex_);
      failure_ = failure;
      failed_ = failed;
    }
    platform::PostMessage(window, WM_UPLOAD_DONE, 0, 0);
  });
}

LRESULT TransferForm::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_UPLOAD_PROGRESS:
      progress_->setValue(static_cast<int>(wParam));
      return 0;
    case WM_LOGIN_DONE:
    case WM_UPLOAD_DONE:
    case WM_RECORD_DONE:
      break;
    default:
      return 0;
  }
  JoinWorker();
  SetButtonsEnabled(true);
  if (closing_) {
    close();
    return 0;
  }
  std::string answer, failure;
  bool failed;
  {
    std::lock_guard lock(resultMutex_);
    answer = answerText_;
    failure = failure_;
    failed = failed_;
  }
  if (message == WM_LOGIN_DONE) {
    if (failed) {
      online_ui::ShowMessage(this, kTitle, "There is an error in connection with sever:" + Q(failure), QMessageBox::Critical, QMessageBox::Ok);
      return 0;
    }
    const auto login = ReadAlbumAnswer(answer, true);
    if (!login) {
      online_ui::ShowMessage(this, kTitle, kServerError, QMessageBox::Critical, QMessageBox::Ok);
      return 0;
    }
    if (login->state != 1) {
      online_ui::ShowMessage(this, kTitle, "Invalid Email or Password!", QMessageBox::Information, QMessageBox::Ok);
      return 0;
    }
    login_ = *login;
    std::error_code error;
    const auto movieSize = static_cast<std::int64_t>(std::filesystem::file_size(parameters_.moviePath, error));
    if (RunsOutOfSpace(login_.userType, login_.size, error ? 0 : movieSize)) {
      if (online_ui::ShowMessage(this, kTitle, "You are running out space, would you like go to PTX(Patronyx) to empty some space?",
                                 QMessageBox::Information, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        OpenLink(AccountPageUrl(LoginUrl(), email_, password_));
      }
      return 0;
    }
    GoTo(2);
    name_edit_->selectAll();
    name_edit_->setFocus();
    return 0;
  }
  if (message == WM_UPLOAD_DONE) {
    uploading_ = false;
    if (failed) {
      if (!cancelledByUser_) online_ui::ShowMessage(this, kTitle, kServerError, QMessageBox::Critical, QMessageBox::Ok);
      return 0;
    }
    std::error_code error;
    AlbumRecord record{email_, password_, albumName_, albumId_, description_, login_.date, parameters_.width, parameters_.height,
                       static_cast<std::int64_t>(std::filesystem::file_size(parameters_.moviePath, error))};
    const auto options = HttpOptions();
    const std::string url = LoginUrl();
    const HWND window = window_;
    RunWorker([this, window, options, url, record] {
      std::string text, why;
      bool bad = false;
      try {
        text = online::PostForm(url, RecordForm(record), options, &cancel_);
      } catch (const std::exception& error) {
        bad = true;
        why = error.what();
      }
      {
        std::lock_guard lock(resultMutex_);
        answerText_ = text;
        failure_ = why;
        failed_ = bad;
      }
      platform::PostMessage(window, WM_RECORD_DONE, 0, 0);
    });
    return 0;
  }
  // The album record.
  const auto recorded = failed ? std::nullopt : ReadAlbumAnswer(answer, false);
  if (!recorded || recorded->state != 1) {
    online_ui::ShowMessage(this, kTitle, kServerError, QMessageBox::Critical, QMessageBox::Ok);
    return 0;
  }
  uploadText_->hide();
  progress_->hide();
  successText_->show();
  link_->setPlainText(Q(ShareLink(services_.albumSite, login_.userType, login_.date, albumId_)));
  link_->show();
  mail_->show();
  manage_->show();
  return 0;
}

void TransferForm::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    if (online_ui::ShowMessage(this, kTitle, "Are you sure to quit?", QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok) {
      event->ignore();
      return;
    }
    closing_ = true;
    if (uploading_) cancelledByUser_ = true;
    cancel_.Cancel();
  }
  if (worker_.joinable()) {
    event->ignore();  // closes once the worker has ended
    return;
  }
  event->accept();
  QApplication::quit();
}

}  // namespace galvent
