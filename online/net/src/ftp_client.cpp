/*
 * Uploads local files over one reused libcurl handle. Store checks the names, opens the file,
 * builds the URL and the folder commands, and performs the transfer with OnRead supplying the
 * bytes. The handle and the login folder survive from one successful Store to the next, while a
 * failure drops both, so the following Store starts with a new connection. Since Store changes
 * this shared state without a lock, calls on one session must not overlap.
 */
#include "online/ftp_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "curl_transfer.h"
#include "platform/files.h"

namespace online {
namespace {

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A folder or file name that cannot change the commands it is put in.
void RequirePlainName(const std::string& name) {
  // The explicit length 4 makes the search include the NUL character, which would otherwise end
  // the set; a NUL inside a name would cut it short once it is passed on as a C string.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\r\n\0", 0, 4) != std::string::npos) {
    throw std::invalid_argument("not a plain FTP name");
  }
}

std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* user) {
  const int fd = *static_cast<int*>(user);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size * count);
    // A short read is fine, as libcurl asks again; 0 at the end of the file tells it that the data
    // is complete.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return CURL_READFUNC_ABORT;
  }
}

}  // namespace

// Admits no "/" or "@", so the text cannot bring a path or user name into the URL that Store
// builds.
bool IsServerName(std::string_view text) {
  std::string_view host = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // A closing bracket at index 1 means "[]", an empty address. For "[::1]:2121" the bracket is
    // at index 4, "::1" is checked as the address and "2121" as the port.
    if (close == std::string_view::npos || close < 2) return false;
    for (char c : text.substr(1, close - 1)) {
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    }
    const auto rest = text.substr(close + 1);
    if (rest.empty()) return true;
    return rest.front() == ':' && IsPort(rest.substr(1));
  }
  // Splits at the first colon, so an IPv6 address without brackets fails: "::1" leaves ":1" as the
  // port. A trailing colon fails too, because an empty port is refused.
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (!IsPort(port)) return false;
  }
  // 253 characters is the longest a DNS name can be in text form.
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    if (!IsHostCharacter(c)) return false;
  }
  return true;
}

struct FtpSession::Handle {
  detail::EasyHandle easy = detail::NewEasyHandle();
  // Where the login put us, once known: commands sent before the folders are entered run in the
  // folder the last transfer left, so later ones name their folders from here.
  std::string entryPath;
};

FtpSession::FtpSession(std::string server, std::string user, std::string password, TransferOptions options)
    : server_(std::move(server)), user_(std::move(user)), password_(std::move(password)), options_(std::move(options)) {
  if (!IsServerName(server_)) throw std::invalid_argument("not a server name");
}

FtpSession::~FtpSession() = default;

void FtpSession::Store(const std::vector<std::string>& folders, std::size_t makeFrom, const std::string& name,
                       const std::filesystem::path& file, const ProgressFunction& progress, const CancelFlag* cancel) {
  for (const auto& folder : folders) RequirePlainName(folder);
  RequirePlainName(name);

  platform::UniqueFd source(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!source.Valid() || ::fstat(source.Get(), &info) != 0) {
    throw TransferError(TransferError::Kind::LocalFile, "upload: cannot read " + file.filename().string());
  }
  // Created after the file has been opened, so an unreadable file costs no connection.
  if (!handle_) handle_ = std::make_unique<Handle>();
  CURL* easy = handle_->easy.get();

  detail::TransferState state;
  state.cancel = cancel;
  state.progress = progress;
  state.upload = true;
  detail::ApplyCommonOptions(easy, options_, state);

  std::string url = "ftp://" + server_ + "/";
  std::string relative;
  detail::StringList commands;
  // Builds the URL and the folder commands side by side. With folders a, b, c and makeFrom 1, the
  // URL path is a/b/c/ and the commands make a/b, then a/b/c; parents come first because MKD makes
  // one level at a time. Once the login folder is known as /home, the first command names
  // /home/a/b.
  for (std::size_t k = 0; k < folders.size(); ++k) {
    relative += folders[k];
    url += folders[k] + "/";
    // "*": a failure to make a folder (it exists) is no failure of the transfer.
    if (k >= makeFrom) {
      commands.Append("*MKD " + (handle_->entryPath.empty() ? relative
                                                               : handle_->entryPath + (handle_->entryPath.back() == '/' ? "" : "/") + relative));
    }
    relative += "/";
  }
  url += name;

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
  // Requires TLS for both the control and the data connection; the transfer fails if the server
  // does not offer it.
  curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  // Enters the folders with one CWD each, so a folder that could not be made or entered fails the
  // transfer here.
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  curl_easy_setopt(easy, CURLOPT_USERNAME, user_.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
  // libcurl keeps the pointer and does not copy the list, so commands must live until the perform
  // has returned. With no folder to make the list is null, which sends nothing.
  curl_easy_setopt(easy, CURLOPT_QUOTE, commands.Get());
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  int fd = source.Get();
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, &OnRead);
  curl_easy_setopt(easy, CURLOPT_READDATA, &fd);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(info.st_size));
  const CURLcode result = curl_easy_perform(easy);
  // The lists, the file and the state end with this call; the handle lives on for the next.
  curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(easy, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  if (result != CURLE_OK) {
    // Ends the connection too: after an abort the server may still be busy with the data.
    handle_.reset();
    // The handle is already gone, so null is passed; CheckResult uses it just to read an HTTP
    // status. The error text is still there because it lives in state.
    detail::CheckResult(nullptr, result, state, "upload of " + name);
  }
  if (handle_->entryPath.empty()) {
    const char* entry = nullptr;
    // The text belongs to the handle, so it is copied. Until one upload has succeeded the path is
    // empty and folder commands are relative, which is right on a new connection that is still in
    // its login folder.
    if (curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) handle_->entryPath = entry;
  }
}

}  // namespace online
