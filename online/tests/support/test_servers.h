#pragma once
// Real servers on 127.0.0.1 for the online programs' tests: a scripted HTTPS service, an HTTP
// proxy that demands Basic authentication and pure-ftpd with TLS required, with certificates
// made by openssl. Each server is a child process stopped with its object; each waits (with a
// deadline) until it listens.

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace online_testing {

// A self-signed certificate for 127.0.0.1 and localhost; the certificate file is its own
// authority file.
struct Certificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
};
Certificate MakeCertificate(const std::filesystem::path& folder);

// An EC key pair in PEM files, for signing packages.
struct KeyPair {
  std::filesystem::path privateKey;
  std::filesystem::path publicKey;
};
KeyPair MakeKeyPair(const std::filesystem::path& folder, const std::string& name);
// A package signed as releases are: the signed part (installer bytes, version text, the version's
// length as u32 LE), then openssl's signature over that part, its length (u32 LE) and "TVS2".
void MakeSignedPackage(const std::filesystem::path& installer, const KeyPair& key, const std::filesystem::path& package,
                       const std::string& version);

// One request as the service server saw it.
struct RecordedRequest {
  std::string requestLine;  // "POST /path HTTP/1.0"
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  // The value of a header (case-insensitive name), empty when absent.
  std::string Header(const std::string& name) const;
};

class ServiceServer {
 public:
  // HTTPS with the certificate; plain HTTP when it is null.
  ServiceServer(const std::filesystem::path& folder, const Certificate* certificate);
  int Port() const { return port_; }
  // "https://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const;
  // Answers for a path; body_file serves a file; contentLength overrides the announced length.
  void Answer(const std::string& path, int status, const std::string& body, const std::string& location = "");
  void AnswerFile(const std::string& path, const std::filesystem::path& file, long long contentLength = -1);
  // Answers with bytes zero bytes, sent until the client hangs up; the length is announced only
  // when contentLength is not negative.
  void AnswerStream(const std::string& path, long long bytes, long long contentLength = -1);
  std::vector<RecordedRequest> Requests() const;

 private:
  void WriteScript() const;
  std::filesystem::path folder_;
  bool tls_;
  std::vector<std::string> routes_;  // JSON members
  std::unique_ptr<testing_support::ChildProcess> process_;
  int port_ = 0;
};

class ProxyServer {
 public:
  ProxyServer(const std::filesystem::path& folder, const std::string& user, const std::string& password);
  int Port() const { return port_; }
  // The log's lines: {"method": ..., "target": ..., "authorised": ...}.
  std::vector<std::string> Log() const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<testing_support::ChildProcess> process_;
  int port_ = 0;
};

// pure-ftpd with TLS required (-Y 2) and one virtual user whose home is Home().
class FtpServer {
 public:
  FtpServer(const std::filesystem::path& folder, const Certificate& certificate, const std::string& user,
            const std::string& password);
  int Port() const { return port_; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& Home() const { return home_; }

 private:
  std::filesystem::path home_;
  std::unique_ptr<testing_support::ChildProcess> process_;
  int port_ = 0;
};

// Whether the programs these servers need are installed (python3, openssl, pure-ftpd).
bool HaveServerPrograms();

}  // namespace online_testing
