#pragma once
// The four borderless dialogs of publishing over their presenters: the publish target dialog,
// the screen-saver dialog, the publishing dialog and the error dialog; the Qt message boxes and
// "show in folder" they use; and PublishDialogs served by them.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "main_host.h"
#include "publishing.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tvr {

// Message boxes owned by a parent widget.
class QtMessageBoxes final : public MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent) : parent_(parent) {}
  BoxAnswer Show(std::u16string_view text, std::u16string_view caption, BoxIcon icon, BoxButtons buttons) override;

 private:
  QWidget* parent_;
};

// Shows a file selected in the desktop's file manager (its ShowItems call over D-Bus); without
// one, opens the file's folder with the desktop's default handler. No shell is involved.
void ShowInFileManager(const std::filesystem::path& file);

// The error dialog: the job log's text, read-only, not wrapped.
class ErrorDialog final : public QDialog {
 public:
  ErrorDialog(const std::u16string& text, QWidget* parent);
};

// The publish target dialog.
class PubSettingDialog final : public QDialog {
 public:
  PubSettingDialog(PubSettingPresenter& presenter, MessageBoxes& boxes, QWidget* parent);

 private:
  void Browse();
  void Publish();
  void Update();

  PubSettingPresenter& presenter_;
  MessageBoxes& boxes_;
  QLineEdit* target_;
  QPushButton* publish_;
};

// The screen-saver dialog; saverFolder is where installed savers go.
class PubSaverDialog final : public QDialog {
 public:
  PubSaverDialog(PubSaverPresenter& presenter, MessageBoxes& boxes, std::filesystem::path saverFolder, QWidget* parent);

 private:
  void Browse();
  void Update();

  PubSaverPresenter& presenter_;
  MessageBoxes& boxes_;
  std::filesystem::path saver_folder_;
  QRadioButton* install_;
  QLineEdit* name_;
  QLineEdit* package_;
  QPushButton* browse_;
  QPushButton* ok_;
};

// The publishing dialog: runs the job of its presenter from the moment it is shown.
class PublishingDialog final : public QDialog, private PublishingView {
 public:
  // startJob as in PublishingServices (empty: the export engine).
  PublishingDialog(const PublishJob& job, MessageBoxes& boxes, std::filesystem::path programDir,
                   std::function<std::optional<AlbumAccount>()> albumAccount, QWidget* parent,
                   std::function<TBildexThread*(ProjectData*, HWND, TExportOptions)> startJob = {});
  ~PublishingDialog() override;

  PublishingPresenter& Presenter() { return *presenter_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void Refresh() override;
  void ShowErrorLog(const std::u16string& text) override;
  void End(bool ok) override;

  QLabel* status_;
  QProgressBar* progress_;
  QPushButton* cancel_;
  QPushButton* close_;
  std::unique_ptr<PublishingPresenter> presenter_;
  bool shown_ = false;
};

// The publish dialogs as the Publish page's commands run them.
class QtPublishDialogs final : public PublishDialogs {
 public:
  QtPublishDialogs(QWidget* parent, MessageBoxes& boxes, std::filesystem::path programDir,
                   std::function<std::optional<AlbumAccount>()> albumAccount);
  bool RunTarget(PubSettingPresenter& dialog) override;
  bool RunSaver(PubSaverPresenter& dialog) override;
  bool RunPublishing(const PublishJob& job) override;
  // Whether a publishing dialog runs.
  bool Publishing() const { return publishing_ != nullptr; }
  // The program is closing: a running publishing dialog stops its job, waits for it and ends
  // without OK.
  void Abort();

 private:
  PublishingDialog* publishing_ = nullptr;
  QWidget* parent_;
  MessageBoxes& boxes_;
  std::filesystem::path program_dir_;
  std::function<std::optional<AlbumAccount>()> album_account_;
};

// The album account: host and user from the "Album" settings file, the password from the
// desktop's secret store. None when the settings hold no host.
std::optional<AlbumAccount> LoadAlbumAccount();

}  // namespace tvr
