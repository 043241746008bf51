#pragma once
// The FTP client of the album upload, over libcurl: one session to a server, always over TLS
// (explicit FTPS, refused when the server does not offer it), passive mode, storing files into
// folders with progress and cancel.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "online/transfer.h"

namespace online {

// True for "host" or "host:port" where host is a name, an IPv4 address or a bracketed IPv6
// address; such a text is safe to put in an address.
bool IsServerName(std::string_view text);

class FtpSession {
 public:
  // Nothing is sent until the first Store. server is "host" or "host:port" (port 21 when none);
  // throws std::invalid_argument when it is not IsServerName.
  FtpSession(std::string server, std::string user, std::string password, TransferOptions options);
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Stores a file as name inside folders, entered one after the other from the login folder.
  // Folders from makeFrom on are made first when missing (a failure to make one is ignored; a
  // failure to enter one is not). Names and folders must be plain names (no "/", CR or LF;
  // std::invalid_argument otherwise). Throws TransferError on any failure or a cancel.
  void Store(const std::vector<std::string>& folders, std::size_t makeFrom, const std::string& name,
             const std::filesystem::path& file, const ProgressFunction& progress = {},
             const CancelFlag* cancel = nullptr);

 private:
  struct Handle;
  std::string server_;
  std::string user_;
  std::string password_;
  TransferOptions options_;
  std::unique_ptr<Handle> handle_;  // one connection for every Store
};

}  // namespace online
