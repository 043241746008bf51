#pragma once
// The version check: one request to the update service, its answer read, one outcome posted.

#include <functional>
#include <string>
#include <thread>

#include "language_file.h"
#include "online/transfer.h"
#include "update_answer.h"
#include "update_options.h"

namespace renovo {

struct CheckResult {
  CheckOutcome outcome = CheckOutcome::Failed;
  UpdateAnswer answer;
  std::string errorDetail;  // filled when the check failed
};

// The check's time limits: it runs while no window shows, so it may not wait for ever.
inline constexpr std::chrono::seconds kCheckConnectTimeout{15};
inline constexpr std::chrono::seconds kCheckTotalTimeout{60};

// Runs the check on the calling thread: the adapter address (none: NoAdapter), the request to
// serviceUrl + "/updateonline/index.php" (a failure: MSG_INTERNETERROR), the answer (unreadable:
// MSG_PARSEXMLERROR, "\r\nXML:" and the answer). A cancel set meanwhile ends the request as a
// failure. Never throws.
CheckResult RunVersionCheck(const StartOptions& options, const std::string& serviceUrl, online::TransferOptions transfer,
                            const LanguageTexts& texts,
                            const std::function<std::string()>& adapterAddress,
                            const online::CancelFlag* cancel = nullptr);

// The check thread: runs RunVersionCheck and posts WM_CHECK_RESULT with the outcome to window.
// The result is written before the message is posted; read it only when handling the message.
// The destructor waits for the thread.
class VersionCheckThread {
 public:
  VersionCheckThread(HWND window, StartOptions options, std::string serviceUrl, online::TransferOptions transfer,
                     const LanguageTexts& texts);
  ~VersionCheckThread();
  VersionCheckThread(const VersionCheckThread&) = delete;
  VersionCheckThread& operator=(const VersionCheckThread&) = delete;
  const CheckResult& Result() const { return result_; }

 private:
  CheckResult result_;
  std::thread thread_;
};

}  // namespace renovo
