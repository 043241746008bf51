#pragma once
// The update program's windows: thin widgets over UpdateWizard and the settings. The main form
// owns the platform window the check thread posts to, and runs the download and the update steps
// on worker threads that post back to it.

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "online/transfer.h"
#include "signed_package.h"
#include "update_settings.h"
#include "update_wizard.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;

namespace renovo {

// A borderless window's title: dragging it moves the window.
class TitleLabel;

// Everything the windows need from the start-up.
struct RenovoContext {
  StartOptions options;
  LanguageTexts texts;
  PublicKey key;
  std::string serviceUrl;
  online::TransferOptions transfer;  // the CA file; no proxy
};

class FindVersionDialog final : public QDialog {
 public:
  FindVersionDialog(const FindVersionView& view, const LanguageTexts& texts, QWidget* parent = nullptr);
};

class SettingDialog final : public QDialog {
 public:
  SettingDialog(UpdateSettings& settings, const LanguageTexts& texts, QWidget* parent = nullptr);
  // The choices the download uses: the controls as they stand.
  ConnectionSettings Current() const;

 private:
  void Show(const ConnectionSettings& settings);
  void UpdateEnabled();
  void Accept();
  void Cancel();

  UpdateSettings& settings_;
  const LanguageTexts& texts_;
  ConnectionSettings remembered_;
  QRadioButton* direct_;
  QRadioButton* system_;
  QRadioButton* custom_;
  QGroupBox* proxyGroup_;
  QLineEdit* address_;
  QLineEdit* port_;
  QCheckBox* usePassword_;
  QGroupBox* userGroup_;
  QLineEdit* user_;
  QLineEdit* password_;
  QLineEdit* downloadPath_;
};

class MainForm final : public QWidget {
 public:
  MainForm(RenovoContext& context, UpdateSettings& settings);
  ~MainForm() override;

  // Starts the check thread (the form stays hidden until the offer is accepted).
  void StartCheck();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCheckResult();
  void OnNext();
  void StartDownload();
  void StartUpdate();
  void ShowState();
  void JoinWorker();

  RenovoContext& context_;
  UpdateSettings& settings_;
  UpdateWizard wizard_;
  HWND window_ = nullptr;
  std::unique_ptr<VersionCheckThread> check_;
  SettingDialog* settingDialog_;
  online::CancelFlag cancel_;
  std::thread worker_;
  std::mutex resultMutex_;  // guards the workers' results below
  std::string downloadMessage_;
  std::filesystem::path package_;
  bool closing_ = false;

  QStackedWidget* pages_;
  QLabel* doUpdate_;
  QTextEdit* finish_;
  QProgressBar* progress_;
  QLabel* animation_;
  QPushButton* prev_;
  QPushButton* next_;
  QPushButton* finishButton_;
};

}  // namespace renovo
