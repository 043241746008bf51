#pragma once
// The libcurl plumbing the HTTP and FTP clients share: an owned easy handle, the options every
// transfer sets (proxy, certificates, time limits, progress and cancel) and the translation of
// libcurl's result into TransferError.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "online/transfer.h"

namespace online::detail {

struct EasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ListDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
// A header or command list; Append keeps ownership in the object.
class StringList {
 public:
  void Append(const std::string& text);
  curl_slist* Get() const noexcept { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, ListDeleter> list_;
};

// A new easy handle (libcurl initialised once per process). Throws std::bad_alloc.
EasyHandle NewEasyHandle();

// What one transfer's callbacks share with the code that started it. Lives while the transfer
// runs.
struct TransferState {
  const CancelFlag* cancel = nullptr;
  ProgressFunction progress;
  bool upload = false;
  // Set by a sink that refused bytes, so the error says why.
  TransferError::Kind sinkFailure = TransferError::Kind::LocalFile;
  std::string sinkMessage;
  char error[CURL_ERROR_SIZE] = {};
};

// Sets the options every transfer shares: proxy (or explicitly none), certificate checks and
// authority file, time limits, no signals, and the progress callback bound to state.
void ApplyCommonOptions(CURL* handle, const TransferOptions& options, TransferState& state);

// Checks a perform's result; throws TransferError for anything but CURLE_OK.
void CheckResult(CURL* handle, CURLcode result, const TransferState& state, std::string_view what);

}  // namespace online::detail
