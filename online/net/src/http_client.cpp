/*
 * Posts forms and fetches downloads over HTTPS with libcurl, and encodes the forms and reads the
 * XML answers that go with them. A post and a download take the same path: a new handle, a
 * TransferState with the cancel flag, the common options, the headers, the HTTP options, then
 * Perform. While Perform blocks, libcurl hands body pieces to OnBody, which passes them to the
 * caller's sink. A failure there is written into the shared TransferState, because an exception
 * must not cross libcurl's C code. The handle keeps plain pointers to the state, the headers and
 * the body, so these must live until Perform returns.
 */
#include "online/http_client.h"

#include <pugixml.hpp>

#include <memory>

#include "curl_transfer.h"
#include "platform/numbers.h"

namespace online {
namespace {

using detail::StringList;
using detail::TransferState;

constexpr const char* kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
constexpr const char* kUserAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)";

// The headers of the request form. libcurl writes Host itself, from the address it connects to.
StringList RequestHeaders(const char* contentType, bool pragma) {
  StringList headers;
  headers.Append(kAccept);
  headers.Append("Accept-Language: zh-cn");
  headers.Append(std::string("Content-Type: ") + contentType);
  if (pragma) headers.Append("Pragma: no-cache");
  headers.Append("Proxy-Connection: Keep-Alive");
  headers.Append(kUserAgent);
  // A name with nothing after the colon tells libcurl to leave that header out, so no "Expect:
  // 100-continue" goes ahead of a body.
  headers.Append("Expect:");
  return headers;
}

// HTTP/1.0 over https only, redirects too (a redirect to plain http would send the request, a
// login or the machine's address included, in the clear), failing on error statuses.
void ApplyHttpOptions(CURL* handle, const std::string& url, const StringList& headers) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  // A status of 400 or above ends the transfer as an error, so the server's error page is not
  // taken for an answer.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  // libcurl copies the URL string but not this list: the caller's StringList has to outlive the
  // transfer.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get());
}

// What OnBody needs for one transfer. The pointers are borrowed from Perform and its caller, and
// are used only while curl_easy_perform runs.
struct SinkState {
  CURL* handle;
  const BodySink* sink;
  const LengthCheck* checkLength;
  TransferState* transfer;
  std::uint64_t mostBytes;  // 0: no limit
  std::uint64_t received = 0;
  bool begun = false;
};

// Hands a piece of the body on: the announced length to the check before the first piece, the
// limit counted as the pieces pass. No exception leaves: a refusal is kept for CheckResult.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<SinkState*>(user);
  const std::size_t bytes = size * count;
  try {
    // The mark is set before the check runs, so the check is called at most once, and not at all
    // when no body arrives. libcurl gives -1 for an unknown length; the check then sees 0, as it
    // does for a length of 0.
    if (!state.begun) {
      state.begun = true;
      curl_off_t announced = -1;
      curl_easy_getinfo(state.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      if (*state.checkLength) (*state.checkLength)(announced > 0 ? static_cast<std::uint64_t>(announced) : 0);
    }
    state.received += bytes;
    // The piece is counted before it is handed on, so the sink never gets more than the limit.
    // With a limit of 10 and 8 bytes received, a piece of 3 makes 11 and is refused whole; a piece
    // of 2 still passes.
    if (state.mostBytes != 0 && state.received > state.mostBytes) {
      throw TransferError(TransferError::Kind::TooLarge, "the data is larger than " + std::to_string(state.mostBytes) + " bytes");
    }
    if (!(*state.sink)(std::as_bytes(std::span(data, bytes)))) {
      throw TransferError(TransferError::Kind::LocalFile, "the received data could not be kept");
    }
  } catch (const TransferError& error) {
    state.transfer->sinkFailure = error.GetKind();
    state.transfer->sinkMessage = error.what();
    // A count other than the piece's size makes libcurl stop with a write error; the kind and
    // message stored above tell the real reason.
    return 0;
  } catch (const std::exception& error) {
    state.transfer->sinkFailure = TransferError::Kind::LocalFile;
    state.transfer->sinkMessage = error.what();
    return 0;
  }
  return bytes;
}

void Perform(CURL* handle, const BodySink& sink, const LengthCheck& checkLength, std::uint64_t mostBytes,
             TransferState& state, std::string_view what) {
  // This may live on the stack because curl_easy_perform returns only when the transfer is over.
  SinkState sinkState{handle, &sink, &checkLength, &state, mostBytes};
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sinkState);
  // A length announced beyond the limit is refused before any byte is taken.
  if (mostBytes != 0) curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(mostBytes));
  detail::CheckResult(handle, curl_easy_perform(handle), state, what);
}

}  // namespace

// Joins the fields as name=value pairs with '&'. Only values are escaped, so names must already be
// fit for a form: a = "x y" and b = "1&2" give "a=x%20y&b=1%262".
std::string EncodeForm(const FormFields& fields) {
  auto escaper = detail::NewEasyHandle();
  std::string text;
  for (const auto& [name, value] : fields) {
    if (!text.empty()) text += '&';
    text += name;
    text += '=';
    // libcurl allocates the escaped text, so curl_free has to release it.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(escaper.get(), value.data(), static_cast<int>(value.size())), &curl_free);
    if (!escaped) throw std::bad_alloc();
    text += escaped.get();
  }
  return text;
}

std::string PostForm(const std::string& url, const FormFields& fields, const TransferOptions& options,
                     const CancelFlag* cancel) {
  auto handle = detail::NewEasyHandle();
  TransferState state;
  state.cancel = cancel;
  detail::ApplyCommonOptions(handle.get(), options, state);
  const StringList headers = RequestHeaders("application/x-www-form-urlencoded", true);
  ApplyHttpOptions(handle.get(), url, headers);
  // CURLOPT_POSTFIELDS keeps the pointer without copying, so this string must stay unchanged until
  // Perform returns. The size is given apart, so libcurl does not measure the text itself.
  const std::string body = EncodeForm(fields);
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.c_str());

  std::string answer;
  const BodySink collect = [&](std::span<const std::byte> bytes) {
    // Checked before appending, so the answer in memory stays within kMostAnswerBytes.
    if (answer.size() + bytes.size() > kMostAnswerBytes) {
      throw TransferError(TransferError::Kind::TooLarge, "the answer is larger than " + std::to_string(kMostAnswerBytes) + " bytes");
    }
    answer.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  };
  // The empty check is skipped and 0 turns off the limit in OnBody, since the sink above has its
  // own.
  Perform(handle.get(), collect, {}, 0, state, "request");
  return answer;
}

void GetToSink(const std::string& url, const BodySink& sink, const TransferOptions& options,
               const ProgressFunction& progress, const CancelFlag* cancel, const LengthCheck& checkLength) {
  auto handle = detail::NewEasyHandle();
  TransferState state;
  state.cancel = cancel;
  state.progress = progress;
  detail::ApplyCommonOptions(handle.get(), options, state);
  const StringList headers = RequestHeaders("text/html", false);
  ApplyHttpOptions(handle.get(), url, headers);
  // Asks for a 512 KiB receive buffer, larger than libcurl's default. No method is set, so libcurl
  // sends a GET.
  curl_easy_setopt(handle.get(), CURLOPT_BUFFERSIZE, 512L * 1024L);
  Perform(handle.get(), sink, checkLength, options.mostBodyBytes, state, "download");
}

// A missing field and an empty one both give an empty string.
std::string AnswerFields::Text(std::string_view name) const {
  const auto found = values.find(name);
  return found == values.end() ? std::string() : found->second;
}

std::optional<std::int64_t> AnswerFields::Integer(std::string_view name) const { return platform::ParseInt(Text(name)); }

std::optional<AnswerFields> ReadAnswerFields(std::string_view text) {
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) return std::nullopt;
  const pugi::xml_node root = document.document_element();
  if (!root) return std::nullopt;
  AnswerFields fields;
  for (const pugi::xml_node child : root.children()) {
    // Only elements directly below the root become fields, whatever the root is called:
    // "<r><STATE>0</STATE></r>" gives STATE = "0".
    if (child.type() == pugi::node_element) fields.values.emplace(child.name(), child.text().get());
  }
  return fields;
}

}  // namespace online
