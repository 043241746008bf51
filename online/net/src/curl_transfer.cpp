/*
 * Prepares libcurl handles for the clients and turns their results into TransferError. A client
 * takes a handle from NewEasyHandle, binds a TransferState to it with ApplyCommonOptions, performs
 * the transfer and passes the result to CheckResult. The state links these steps: OnProgress reads
 * the cancel flag through it, and CheckResult reads the same flag and the error text libcurl left
 * there.
 */
#include "curl_transfer.h"

#include <mutex>
#include <new>

namespace online::detail {
namespace {

int OnProgress(void* data, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
               curl_off_t uploaded) {
  auto& state = *static_cast<TransferState*>(data);
  // A non-zero return makes libcurl abort the transfer; CheckResult then finds the flag set and
  // reports a cancel.
  if (state.cancel && state.cancel->Cancelled()) return 1;
  if (state.progress) {
    const curl_off_t done = state.upload ? uploaded : downloaded;
    const curl_off_t total = state.upload ? uploadTotal : downloadTotal;
    state.progress(static_cast<std::uint64_t>(done < 0 ? 0 : done), static_cast<std::uint64_t>(total < 0 ? 0 : total));
  }
  return 0;
}

// curl_easy_setopt is variadic and reads a long for these options, so passing an int such as the
// proxy port directly would be wrong; the parameter type converts it.
void Set(CURL* handle, CURLoption option, long value) { curl_easy_setopt(handle, option, value); }

}  // namespace

void StringList::Append(const std::string& text) {
  curl_slist* grown = curl_slist_append(list_.get(), text.c_str());
  if (!grown) throw std::bad_alloc();
  // Appending to a non-empty list returns the same head, so ownership is released first; reset
  // alone would free the list just grown. On failure the old list is still owned and intact.
  list_.release();
  list_.reset(grown);
}

EasyHandle NewEasyHandle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  EasyHandle handle(curl_easy_init());
  if (!handle) throw std::bad_alloc();
  return handle;
}

// The handle keeps pointers into state, so state must outlive the transfer, and a handle that is
// reused needs this call again with the new state.
void ApplyCommonOptions(CURL* handle, const TransferOptions& options, TransferState& state) {
  // Keeps libcurl from using signals for time-outs, which is unsuitable when transfers run on
  // worker threads.
  Set(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, state.error);
  Set(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  Set(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.c_str());
  if (options.proxy) {
    curl_easy_setopt(handle, CURLOPT_PROXY, options.proxy->host.c_str());
    Set(handle, CURLOPT_PROXYPORT, options.proxy->port);
    Set(handle, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
    Set(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    if (!options.proxy->user.empty()) {
      curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, options.proxy->user.c_str());
      curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, options.proxy->password.c_str());
    }
  } else {
    // An empty proxy is a direct connection; without it libcurl would take the *_proxy variables.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
  }
  if (options.connectTimeout.count() > 0) Set(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
  if (options.totalTimeout.count() > 0) Set(handle, CURLOPT_TIMEOUT, static_cast<long>(options.totalTimeout.count()));
  if (options.stallTimeout.count() > 0) {
    // Fails the transfer when its speed stays below 1 byte per second for the whole period; with a
    // stallTimeout of 30, that is 30 seconds of practically no data.
    Set(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Set(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallTimeout.count()));
  }
  // Progress calls are off by default in libcurl, and without them a cancel would go unnoticed.
  Set(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
}

void CheckResult(CURL* handle, CURLcode result, const TransferState& state, std::string_view what) {
  if (result == CURLE_OK) return;
  using Kind = TransferError::Kind;
  // Tested first, because an aborted transfer also arrives as an ordinary error code. Any failure
  // that coincides with a set flag is therefore reported as a cancel.
  if (state.cancel && state.cancel->Cancelled()) throw TransferError(Kind::Cancelled, std::string(what) + ": cancelled");
  // When a sink refuses bytes libcurl knows just that writing failed, so the sink's own reason and
  // kind are used.
  if (result == CURLE_WRITE_ERROR && !state.sinkMessage.empty()) {
    throw TransferError(state.sinkFailure, std::string(what) + ": " + state.sinkMessage);
  }
  std::string message = std::string(what) + ": ";
  // The buffer holds the more specific text but may be empty, in which case the generic text for
  // the code is used.
  message += state.error[0] ? state.error : curl_easy_strerror(result);
  Kind kind = Kind::Network;
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    kind = Kind::Refused;
    message = std::string(what) + ": the server answered " + std::to_string(status);
  } else if (result == CURLE_FILESIZE_EXCEEDED) {
    kind = Kind::TooLarge;
    message = std::string(what) + ": the announced size is over the limit";
  } else if (result == CURLE_READ_ERROR) {
    kind = Kind::LocalFile;
  } else if (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_USE_SSL_FAILED || result == CURLE_LOGIN_DENIED ||
             result == CURLE_REMOTE_ACCESS_DENIED || result == CURLE_UPLOAD_FAILED) {
    kind = Kind::Refused;
  } else if (result == CURLE_PARTIAL_FILE || result == CURLE_WEIRD_SERVER_REPLY) {
    kind = Kind::Protocol;
  }
  throw TransferError(kind, message);
}

}  // namespace online::detail
