#pragma once
// The album upload wizard TTransferForm: welcome, account, album and upload pages. The service
// requests and the FTP upload run on a worker thread that posts back to the form's platform
// window; the close question cancels a running upload and the form waits for the worker.

#include <QWidget>

#include <mutex>
#include <thread>

#include "album_answer.h"
#include "album_parameters.h"
#include "album_upload.h"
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
  void GoTo(int page);
  void OnNext();
  void OnPrevious();
  void LogIn();
  void AcceptAlbum();
  void Upload();
  void SetButtonsEnabled(bool enabled);
  void RunWorker(std::function<void()> work);
  void JoinWorker();
  online::TransferOptions HttpOptions() const;
  std::string LoginUrl() const;

  GalventOptions options_;
  AlbumParameters parameters_;
  online::ServiceSettings services_;
  std::string albumName_;
  std::string email_, password_, description_;
  AlbumAnswer login_;
  std::string albumId_;
  bool uploading_ = false;
  bool cancelledByUser_ = false;
  bool closing_ = false;
  std::optional<online::ProxySetting> proxy_;

  HWND window_ = nullptr;
  online::CancelFlag cancel_;
  std::thread worker_;
  std::mutex resultMutex_;  // guards the worker's results below
  std::string answerText_;
  std::string failure_;
  bool failed_ = false;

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
