#pragma once
// The album upload wizard TTransferForm: welcome, account, album and upload pages, shown from a
// TransferWizard. The service requests and the FTP upload run on a worker thread that posts back
// to the form's platform window; the close question cancels a running upload and the form waits
// for the worker.

#include <QWidget>

#include <mutex>
#include <thread>

#include "album_answer.h"
#include "album_parameters.h"
#include "album_upload.h"
#include "transfer_wizard.h"
#include "online/service_settings.h"
#include "platform/window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace galvent {

class TransferForm final : public QWidget {
 public:
  TransferForm(GalventOptions options, AlbumParameters parameters, online::ServiceSettings services);
  ~TransferForm() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Show();
  void Carry(const Step& step);
  void OnNext();
  void StartLogin();
  void StartUpload();
  void StartRecord();
  // Runs work on the worker; its result is posted back as message.
  void RunWorker(UINT message, std::function<std::string()> work);
  void JoinWorker();
  online::TransferOptions HttpOptions() const;
  std::string LoginUrl() const;

  GalventOptions options_;
  AlbumParameters parameters_;
  online::ServiceSettings services_;
  TransferWizard wizard_;
  bool closing_ = false;
  std::optional<online::ProxySetting> proxy_;

  HWND window_ = nullptr;
  online::CancelFlag cancel_;
  std::thread worker_;
  std::mutex resultMutex_;  // guards the worker's result below
  struct Result {
    bool failed = false;
    std::string failure, answer;
  } result_;

  QStackedWidget* pages_;
  QLineEdit* email_edit_;
  QLineEdit* password_edit_;
  QCheckBox* useSystemProxy_;
  QLineEdit* name_edit_;
  QTextEdit* description_edit_;
  QLabel* uploadText_;
  QProgressBar* progress_;
  QLabel* successText_;
  QTextEdit* link_;
  QPushButton* mail_;
  QPushButton* manage_;
  QPushButton* previous_;
  QPushButton* next_;
  QPushButton* cancel_button_;
};

}  // namespace galvent
