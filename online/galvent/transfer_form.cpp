/*
 * Shows the wizard's four pages in one window and runs its network work on a worker thread. The
 * buttons hand the fields to wizard_, which answers with a Step; Carry shows its notice and starts
 * the login, upload or record request. RunWorker leaves the outcome in result_ under resultMutex_
 * and posts a message, and OnMessage joins the thread and gives the outcome to the wizard, whose
 * next Step goes through Carry again. closing_ and cancel_ let a running transfer end before the
 * window closes.
 */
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

// Posted by the worker to the window. OnMessage takes the three DONE messages as the end of a
// thread, and PROGRESS as a sign that it is still running.
constexpr UINT WM_LOGIN_DONE = platform::WM_APP + 1;
constexpr UINT WM_UPLOAD_PROGRESS = platform::WM_APP + 2;
constexpr UINT WM_UPLOAD_DONE = platform::WM_APP + 3;
constexpr UINT WM_RECORD_DONE = platform::WM_APP + 4;

const QString kTitle = QString::fromLatin1(kAlbumTitle);

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Only web pages and mail are opened, through the desktop.
void OpenLink(const std::string& link) {
  // A link without a scheme has an empty one here and is ignored, like any scheme not listed.
  const QUrl url(Q(link));
  if (url.scheme() == "https" || url.scheme() == "http" || url.scheme() == "mailto") QDesktopServices::openUrl(url);
}

}  // namespace

// wizard_ is built from the members, because the arguments have been moved from by then.
// parameters_ and services_ must therefore be declared before it.
TransferForm::TransferForm(GalventOptions options, AlbumParameters parameters, online::ServiceSettings services)
    : options_(std::move(options)), parameters_(std::move(parameters)), services_(std::move(services)),
      wizard_(parameters_, services_.albumSite) {
  setObjectName("TTransferForm");
  setWindowTitle(kTitle);
  online_ui::MakeBorderless(*this, 468, 338);
  // Needed before the first worker starts, as RunWorker posts its messages to this window.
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
  // The order in which pages are added below gives their index, which must match the wizard's page
  // numbers: 0 welcome, 1 account, 2 album, 3 upload.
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
  // Cuts the text to 300 characters. setPlainText raises textChanged once more, but then the size
  // is 300 and the condition stops the recursion.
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
  // The link is read at the click, since it does not exist yet when the page is built.
  connect(mail_, &QPushButton::clicked, this, [this] { OpenLink(MailLink(wizard_.View().link)); });
  connect(manage_, &QPushButton::clicked, this,
          [this] { OpenLink(AccountPageUrl(LoginUrl(), wizard_.Email(), wizard_.Password())); });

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
  connect(previous_, &QPushButton::clicked, this, [this] {
    wizard_.Previous();
    Show();
  });
  connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
  connect(cancel_button_, &QPushButton::clicked, this, [this] {
    // closing_ is set before close(), so closeEvent does not ask a second time. With a worker
    // still running, close() is refused and OnMessage repeats it later.
    if (online_ui::ShowMessage(this, kTitle, "Are you sure to cancel galvent?", QMessageBox::Question,
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
      wizard_.QuitConfirmed();
      cancel_.Cancel();
      closing_ = true;
      close();
    }
  });
  Show();
}

// The worker uses this object, so it has to end before the members go. Cancelling first keeps the
// join from waiting for a whole transfer.
TransferForm::~TransferForm() {
  cancel_.Cancel();
  JoinWorker();
  // The thumbnail was made for this upload only.
  std::error_code error;
  // The overload with an error code does not throw when the file is already gone, which matters in
  // a destructor.
  std::filesystem::remove(parameters_.thumbnailPath, error);
}

std::string TransferForm::LoginUrl() const {
  std::string base = services_.albumService;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/flash_album/login.php";
}

// Options for the login and record requests. proxy_ is settled in StartLogin, so the record
// request later takes the same way as the login.
online::TransferOptions TransferForm::HttpOptions() const {
  online::TransferOptions options = services_.BaseOptions();
  options.proxy = proxy_;
  options.connectTimeout = std::chrono::seconds(30);
  options.stallTimeout = std::chrono::seconds(60);
  return options;
}

// Copies the wizard's view into the widgets. It runs after each change of the wizard, apart from
// upload progress, which sets the bar directly.
void TransferForm::Show() {
  const TransferView& view = wizard_.View();
  // Fills the name only on arrival at page 2, so a refresh there does not overwrite what the user
  // typed. The test needs the old index and must stay before setCurrentIndex.
  if (pages_->currentIndex() != view.page && view.page == 2) name_edit_->setText(Q(view.albumName));
  pages_->setCurrentIndex(view.page);
  previous_->setEnabled(view.previousEnabled);
  next_->setEnabled(view.nextEnabled);
  cancel_button_->setEnabled(view.cancelEnabled);
  next_->setText(Q(view.nextCaption));
  uploadText_->setVisible(view.uploadTextVisible);
  progress_->setVisible(view.progressVisible);
  progress_->setValue(view.progress);
  for (QWidget* widget : {static_cast<QWidget*>(successText_), static_cast<QWidget*>(link_), static_cast<QWidget*>(mail_),
                          static_cast<QWidget*>(manage_)}) {
    widget->setVisible(view.successVisible);
  }
  // Setting the same text again would drop the user's selection in the link.
  if (link_->toPlainText() != Q(view.link)) link_->setPlainText(Q(view.link));
}

// Carries out one Step: first the new view, then the notice, and the follow-up work after the user
// has answered it. Without a notice the answer stays Ok, so the account page is not opened.
void TransferForm::Carry(const Step& step) {
  Show();
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  if (step.notice) {
    const auto icon = step.notice->icon == Notice::Icon::Error         ? QMessageBox::Critical
                      : step.notice->icon == Notice::Icon::Information ? QMessageBox::Information
                                                                       : QMessageBox::NoIcon;
    answer = online_ui::ShowMessage(this, kTitle, Q(step.notice->text), icon,
                                    step.notice->yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  }
  switch (step.then) {
    case Step::Then::Stay: break;
    case Step::Then::StartLogin: StartLogin(); break;
    case Step::Then::StartUpload: StartUpload(); break;
    case Step::Then::StartRecord: StartRecord(); break;
    case Step::Then::OpenAccountPageIfYes:
      if (answer == QMessageBox::Yes) OpenLink(AccountPageUrl(LoginUrl(), wizard_.Email(), wizard_.Password()));
      break;
    case Step::Then::EndProgram:
      closing_ = true;  // Finish ends without the quit question
      close();
      break;
  }
  // Applies when the album page is reached or kept without a notice; the proposed name is selected
  // so that typing replaces it.
  if (wizard_.View().page == 2 && step.then == Step::Then::Stay && !step.notice) {
    name_edit_->selectAll();
    name_edit_->setFocus();
  }
}

// Pages 1 and 2 pass their fields to the wizard, which checks them; the others have no input and
// simply go on.
void TransferForm::OnNext() {
  switch (wizard_.View().page) {
    case 1: Carry(wizard_.LogIn(email_edit_->text().toStdString(), password_edit_->text().toStdString())); break;
    case 2: Carry(wizard_.AcceptAlbum(name_edit_->text().toStdString(), description_edit_->toPlainText().toStdString())); break;
    default: Carry(wizard_.Next()); break;
  }
}

// Runs work on the single worker thread and posts message when it is over, whether it returned or
// threw a std::exception. The join comes first because assigning to a std::thread that is still
// joinable ends the program.
void TransferForm::RunWorker(UINT message, std::function<std::string()> work) {
  JoinWorker();
  const HWND window = window_;
  worker_ = std::thread([this, window, message, work = std::move(work)] {
    Result result;
    try {
      result.answer = work();
    } catch (const std::exception& error) {
      result.failed = true;
      result.failure = error.what();
    }
    {
      // The result is stored before the message is posted, so OnMessage finds it in place.
      std::lock_guard lock(resultMutex_);
      result_ = std::move(result);
    }
    platform::PostMessage(window, message, 0, 0);
  });
}

void TransferForm::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void TransferForm::StartLogin() {
  // Clears the proxy of an earlier attempt, so that unticking the box and trying again connects
  // directly.
  proxy_.reset();
  if (useSystemProxy_->isChecked()) {
    if (const auto system = online::SystemProxyFor(LoginUrl()); system && !system->host.empty()) {
      proxy_ = online::ProxySetting{system->host, system->port, "", ""};
    }
  }
  // Options, form and address are computed here and copied into the lambda; the request itself
  // reaches back into the form for cancel_ alone.
  RunWorker(WM_LOGIN_DONE, [this, options = HttpOptions(), form = LoginForm(wizard_.Email(), wizard_.Password()), url = LoginUrl()] {
    return online::PostForm(url, form, options, &cancel_);
  });
}

void TransferForm::StartUpload() {
  online::TransferOptions ftpOptions = services_.BaseOptions();  // the FTP connection is always direct
  ftpOptions.connectTimeout = std::chrono::seconds(30);
  ftpOptions.stallTimeout = std::chrono::seconds(60);
  cancel_.Reset();
  const HWND window = window_;
  // The job is copied into the worker, so the upload does not read the wizard while the window
  // goes on using it.
  RunWorker(WM_UPLOAD_DONE, [this, window, ftpOptions, job = wizard_.Job(options_.host, options_.user, options_.password)] {
    // Progress is posted as a message instead of touching the bar, because widgets belong to the
    // window's thread.
    UploadAlbum(job, ftpOptions, [window](int percent) { platform::PostMessage(window, WM_UPLOAD_PROGRESS, static_cast<WPARAM>(percent), 0); },
                &cancel_);
    // An upload has no answer text; its outcome is just whether it threw.
    return std::string();
  });
}

void TransferForm::StartRecord() {
  std::error_code error;
  const auto movieSize = std::filesystem::file_size(parameters_.moviePath, error);
  // A size that can't be read is recorded as 0.
  const AlbumRecord record = wizard_.Record(error ? 0 : static_cast<std::int64_t>(movieSize));
  RunWorker(WM_RECORD_DONE, [this, options = HttpOptions(), url = LoginUrl(), record] {
    return online::PostForm(url, RecordForm(record), options, &cancel_);
  });
}

// Receives the worker's messages. Progress is handled before the join, which would otherwise block
// the window until the upload ended.
LRESULT TransferForm::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_UPLOAD_PROGRESS) {
    wizard_.UploadProgress(static_cast<int>(wParam));
    progress_->setValue(static_cast<int>(wParam));
    return 0;
  }
  if (message != WM_LOGIN_DONE && message != WM_UPLOAD_DONE && message != WM_RECORD_DONE) return 0;
  // Posting the message was the thread's last act, so this wait is short. It also frees worker_
  // for the next request that Carry may start, and lets closeEvent accept.
  JoinWorker();
  Result result;
  {
    std::lock_guard lock(resultMutex_);
    result = std::move(result_);
  }
  // The user has quit meanwhile: the result is dropped and the close that was refused earlier is
  // repeated.
  if (closing_) {
    close();
    return 0;
  }
  if (message == WM_LOGIN_DONE) {
    std::error_code error;
    const auto movieSize = std::filesystem::file_size(parameters_.moviePath, error);
    // The movie's size decides whether the space question appears; an unreadable file counts as 0
    // bytes.
    Carry(wizard_.LoginFinished(result.failed, result.failure, result.answer, error ? 0 : static_cast<std::int64_t>(movieSize)));
  } else if (message == WM_UPLOAD_DONE) {
    Carry(wizard_.UploadFinished(result.failed));
  } else {
    Carry(wizard_.RecordFinished(result.failed, result.answer));
  }
  return 0;
}

// Closing can take two passes. The first asks, unless closing_ is already set, and cancels the
// transfer; if a worker exists, the event is ignored until OnMessage has joined it and calls
// close() again.
void TransferForm::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    if (online_ui::ShowMessage(this, kTitle, "Are you sure to quit?", QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok) {
      event->ignore();
      return;
    }
    closing_ = true;
    wizard_.QuitConfirmed();
    cancel_.Cancel();
  }
  // A thread stays joinable after its function has returned, so this holds until JoinWorker has
  // run, not just while the transfer lasts.
  if (worker_.joinable()) {
    event->ignore();  // closes once the worker has ended
    return;
  }
  event->accept();
  QApplication::quit();
}

}  // namespace galvent
