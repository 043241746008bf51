/*
 * Makes one blocking request to the update service and reduces whatever happens to a CheckResult.
 * The adapter address is fetched first, then the form is posted, then the reply is parsed and
 * judged. VersionCheckThread runs this off the caller's thread and hands over through result_: it
 * is written first, then the message is posted.
 */
#include "version_check.h"

#include "online/adapter_address.h"
#include "online/http_client.h"

namespace renovo {

CheckResult RunVersionCheck(const StartOptions& options, const std::string& serviceUrl, online::TransferOptions transfer,
                            const LanguageTexts& texts, const std::function<std::string()>& adapterAddress,
                            const online::CancelFlag* cancel) {
  CheckResult result;
  try {
    const std::string adapter = adapterAddress();
    // Nothing is sent without an address, since the request carries it as macAddress.
    if (adapter.empty()) {
      result.outcome = CheckOutcome::NoAdapter;
      return result;
    }
    // The check goes out without the caller's proxy and with its own time limits, whatever
    // transfer held.
    transfer.proxy.reset();
    transfer.connectTimeout = kCheckConnectTimeout;
    transfer.totalTimeout = kCheckTotalTimeout;
    std::string base = serviceUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string answerText;
    try {
      answerText = online::PostForm(base + "/updateonline/index.php",
                                    {{"productId", options.productId},
                                     {"versionId", options.version},
                                     {"macAddress", adapter},
                                     {"userType", std::to_string(options.userType)},
                                     {"email", options.email},
                                     {"lang", std::to_string(options.language)}},
                                    transfer, cancel);
    } catch (const online::TransferError&) {
      // The outcome is still Failed from its default, so the early returns here need only fill in
      // the text.
      result.errorDetail = texts.Text("MSG_INTERNETERROR");
      return result;
    }
    const auto answer = ReadUpdateAnswer(answerText);
    if (!answer) {
      result.errorDetail = texts.Text("MSG_PARSEXMLERROR") + "\r\nXML:" + answerText;
      return result;
    }
    result.answer = *answer;
    result.outcome = OutcomeOfAnswer(*answer);
  } catch (const std::exception&) {
    // Catches what is no TransferError, such as an exception from adapterAddress; a detail already
    // set is kept.
    result.outcome = CheckOutcome::Failed;
    if (result.errorDetail.empty()) result.errorDetail = texts.Text("MSG_INTERNETERROR");
  }
  return result;
}

// The thread holds texts by reference, so it must outlive this object; the other arguments are
// moved into the thread's function.
VersionCheckThread::VersionCheckThread(HWND window, StartOptions options, std::string serviceUrl,
                                       online::TransferOptions transfer, const LanguageTexts& texts)
    : thread_([this, window, options = std::move(options), serviceUrl = std::move(serviceUrl), transfer = std::move(transfer),
               &texts] {
        result_ = RunVersionCheck(options, serviceUrl, transfer, texts, &online::FirstAdapterAddress);
        platform::PostMessage(window, WM_CHECK_RESULT, OutcomeWParam(result_.outcome), OutcomeLParam(result_.outcome));
      }) {}

VersionCheckThread::~VersionCheckThread() {
  // Destroying a joinable std::thread would end the program. The check gets no cancel flag, so
  // this may block until the request ends or times out.
  if (thread_.joinable()) thread_.join();
}

}  // namespace renovo
