#pragma once
// The version check behind CheckNewVersion: the update program's own check (request and answer)
// runs on a worker thread; its outcome comes back through a window of the thread that made the
// checker, which then starts the update program for a newer version or tells the user.

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "language_file.h"
#include "online/transfer.h"
#include "platform/window.h"
#include "update_options.h"
#include "version_check.h"

namespace novasta {

// What the user is told when no update program is started.
enum class Notice {
  NothingNew,   // up to date, or nothing offered
  CheckFailed,  // no adapter address, no answer, or an answer that could not be read
  StartFailed,  // a newer version is offered but the update program did not start
};

struct CheckerServices {
  std::string serviceUrl;  // the update service's address (its host)
  online::TransferOptions transfer;
  std::function<std::string()> adapterAddress;
  std::filesystem::path updateProgram;
  // Shows the notice; detail is the service's information text when it gave one. Called on the
  // thread that made the checker, from its message loop.
  std::function<void(Notice notice, const std::string& detail)> tell;
};

class VersionChecker {
 public:
  // Make it on the thread whose message loop is to handle the outcome.
  explicit VersionChecker(CheckerServices services);
  // Cancels a running check and waits for its thread; an outcome not yet handled is dropped.
  ~VersionChecker();
  VersionChecker(const VersionChecker&) = delete;
  VersionChecker& operator=(const VersionChecker&) = delete;

  // Starts a check for the installed program that options describe (the update program's
  // command line items). False, with nothing done, while a check runs.
  bool Start(renovo::StartOptions options);
  bool Running() const { return running_; }

 private:
  void Finish();

  CheckerServices services_;
  renovo::LanguageTexts texts_;  // none: the check's error details are not shown
  renovo::StartOptions options_;
  renovo::CheckResult result_;  // written by the worker before it posts, read after
  online::CancelFlag cancel_;
  bool running_ = false;  // only used on the owner thread
  HWND window_ = nullptr;
  std::thread worker_;  // last: it is joined before the rest goes
};

}  // namespace novasta
