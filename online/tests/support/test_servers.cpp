/*
 * Supplies tests with real local servers and the keys, certificates and signed packages they need.
 * The openssl and pure-pw commands prepare files, then each server object starts a child process
 * and waits until it can be reached, so a constructed object is ready for use. The HTTP and proxy
 * servers talk to the test through files in their folder: a port file, a log and, for HTTP, a
 * script of answers.
 */
#include "test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "test_support.h"

namespace online_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadString;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::WriteString;

fs::path ServersDir() { return testing_support::SourceDir() / "online" / "tests" / "servers"; }

// A non-zero exit becomes an exception carrying the command and its captured output, so a failed
// setup stops the test there.
void Run(const std::string& command) {
  std::string output;
  if (RunCommand(command + " 2>&1", &output) != 0) throw std::runtime_error(command + " failed: " + output);
}

// Waits for the port file a server writes once it listens.
int WaitForPortFile(const fs::path& file) {
  std::string text;
  // The condition stores what it read in text, so the number parsed below comes from the very read
  // that ended the wait.
  if (!testing_support::WaitFor([&] { return !(text = ReadString(file)).empty(); }, std::chrono::seconds(20)))
    throw std::runtime_error("server did not start: " + file.string());
  return std::stoi(text);
}

// Tells by a trial connection over loopback whether something listens on the port; the connection
// is closed at once without sending.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // Going through unsigned char keeps UTF-8 bytes from looking negative and being taken for
  // control characters.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

Certificate MakeCertificate(const fs::path& folder) {
  Certificate result{folder / "server.pem", folder / "server.key"};
  Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " + ShellQuote(result.key.string()) +
      " -out " + ShellQuote(result.certificate.string()));
  return result;
}

KeyPair MakeKeyPair(const fs::path& folder, const std::string& name) {
  KeyPair pair{folder / (name + ".key"), folder / (name + ".pub")};
  Run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " + ShellQuote(pair.privateKey.string()));
  // The public half is derived from the private key file, so that file has to exist first.
  Run("openssl pkey -in " + ShellQuote(pair.privateKey.string()) + " -pubout -out " + ShellQuote(pair.publicKey.string()));
  return pair;
}

// Lays the package out as installer, version, version length, signature, signature length and
// "TVS2". The parts behind the installer carry their length after them, so a reader can work
// backwards from the end of the file.
void MakeSignedPackage(const fs::path& installer, const KeyPair& key, const fs::path& package, const std::string& version) {
  const auto u32 = [](std::size_t value) {
    std::string bytes;
    // Four bytes, lowest first: 5 becomes 05 00 00 00 and 258 becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
  };
  // The files are joined by cp and cat, so a large installer never passes through memory.
  const fs::path tail = package.string() + ".tail";
  const auto append = [&](const std::string& bytes) {
    WriteString(tail, bytes);
    Run("cat " + ShellQuote(tail.string()) + " >> " + ShellQuote(package.string()));
    fs::remove(tail);
  };
  Run("cp " + ShellQuote(installer.string()) + " " + ShellQuote(package.string()));
  // Must come before signing: the signature covers the version and its length as well as the
  // installer. Version "1.2.3" adds 9 bytes.
  append(version + u32(version.size()));
  const fs::path signature = package.string() + ".sig";
  Run("openssl dgst -sha256 -sign " + ShellQuote(key.privateKey.string()) + " -out " + ShellQuote(signature.string()) +
      " " + ShellQuote(package.string()));
  const std::string bytes = ReadString(signature);
  fs::remove(signature);
  // The signature is DER encoded and varies in length from one signing to the next, so its length
  // is stored too. These bytes are outside what was signed.
  append(bytes + u32(bytes.size()) + "TVS2");
}

namespace {

// A server program beside the test, stopped with the object.
std::unique_ptr<testing_support::ChildProcess> StartServer(const std::string& program, std::vector<std::string> arguments) {
  // The program's own name becomes the first argument, ahead of those given.
  arguments.insert(arguments.begin(), program);
  return std::make_unique<testing_support::ChildProcess>(arguments, testing_support::ChildProcess::Options{});
}

}  // namespace

// Compares names without regard to case and returns the first match. An absent header and one with
// an empty value both give an empty string.
std::string RecordedRequest::Header(const std::string& name) const {
  const auto lower = [](std::string text) {
    // Passing tolower a negative char is undefined, hence the unsigned parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  for (const auto& header : headers) {
    const auto colon = header.find(':');
    if (colon != std::string::npos && lower(header.substr(0, colon)) == lower(name)) {
      // Skips the colon and the space after it. For "X:" the start would be 3 in a text of 2,
      // where substr throws; min brings it back to 2 and the value is empty.
      return header.substr(std::min(header.size(), colon + 2));
    }
  }
  return {};
}

// A certificate makes this an HTTPS server, without one it is plain HTTP; Url picks its scheme by
// the same test.
ServiceServer::ServiceServer(const fs::path& folder, const Certificate* certificate)
    : folder_(folder), tls_(certificate != nullptr) {
  fs::create_directories(folder_ / "requests");
  // Writes an empty script before the start, so the file named on the command line already exists.
  WriteScript();
  std::vector<std::string> arguments{(ServersDir() / "https_server.py").string(), "--port-file", (folder_ / "port").string(),
                                     "--script", (folder_ / "script.json").string(), "--log", (folder_ / "requests").string()};
  if (certificate) {
    arguments.insert(arguments.end(), {"--cert", certificate->certificate.string(), "--key", certificate->key.string()});
  }
  process_ = StartServer("/usr/bin/python3", arguments);
  // The server chooses the port and reports it through this file.
  port_ = WaitForPortFile(folder_ / "port");
}

std::string ServiceServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

// Adds a route and rewrites the script, so answers can be set while the server runs. The location
// is left out when empty.
void ServiceServer::Answer(const std::string& path, int status, const std::string& body, const std::string& location) {
  std::string route = JsonString(path) + ": {\"status\": " + std::to_string(status) + ", \"body\": " + JsonString(body);
  if (!location.empty()) route += ", \"location\": " + JsonString(location);
  routes_.push_back(route + "}");
  WriteScript();
}

void ServiceServer::AnswerFile(const std::string& path, const fs::path& file, long long contentLength) {
  std::string route = JsonString(path) + ": {\"status\": 200, \"body_file\": " + JsonString(file.string());
  // A negative length leaves the field out. Zero or more is passed on as given, so a test can
  // announce a length that differs from the file's.
  if (contentLength >= 0) route += ", \"content_length\": " + std::to_string(contentLength);
  routes_.push_back(route + "}");
  WriteScript();
}

// Gives a byte count in place of a body, so a large download needs no file on disk.
void ServiceServer::AnswerStream(const std::string& path, long long bytes, long long contentLength) {
  std::string route = JsonString(path) + ": {\"status\": 200, \"stream_bytes\": " + std::to_string(bytes);
  if (contentLength >= 0) route += ", \"content_length\": " + std::to_string(contentLength);
  routes_.push_back(route + "}");
  WriteScript();
}

void ServiceServer::WriteScript() const {
  // Later answers for a path win: JSON objects keep the last of equal names.
  std::string script = "{";
  for (std::size_t k = 0; k < routes_.size(); ++k) script += (k ? ", " : "") + routes_[k];
  script += "}";
  WriteString(folder_ / "script.tmp", script);
  // Renaming within one folder replaces the script in a single step, so a reader finds either the
  // old or the new one whole, never half of it.
  fs::rename(folder_ / "script.tmp", folder_ / "script.json");
}

// Rebuilds the requests from the log folder, one .txt file each: the request line, the header
// lines, a blank line, then the body.
std::vector<RecordedRequest> ServiceServer::Requests() const {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_ / "requests")) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  // A directory is listed in no set order, so the names decide the order of the result.
  std::sort(files.begin(), files.end());
  std::vector<RecordedRequest> requests;
  for (const auto& file : files) {
    const std::string text = ReadString(file);
    RecordedRequest request;
    const auto headerEnd = text.find("\n\n");
    // Without a blank line headerEnd is npos; substr then takes the whole text as head, and the
    // body is empty.
    std::string head = text.substr(0, headerEnd);
    request.body = headerEnd == std::string::npos ? "" : text.substr(headerEnd + 2);
    std::size_t start = 0;
    bool first = true;
    while (start <= head.size()) {
      auto end = head.find('\n', start);
      // The last line of the head has no newline after it. Its end is set to the size, start moves
      // one past that, and the loop stops.
      if (end == std::string::npos) end = head.size();
      const std::string line = head.substr(start, end - start);
      if (first) request.requestLine = line; else if (!line.empty()) request.headers.push_back(line);
      first = false;
      start = end + 1;
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

// User and password are handed on even when empty.
ProxyServer::ProxyServer(const fs::path& folder, const std::string& user, const std::string& password) : folder_(folder) {
  fs::create_directories(folder_);
  process_ = StartServer(
      "/usr/bin/python3", std::vector<std::string>{(ServersDir() / "proxy_server.py").string(), "--port-file",
                                                   (folder_ / "port").string(), "--log", (folder_ / "log").string(),
                                                   "--user", user, "--password", password});
  port_ = WaitForPortFile(folder_ / "port");
}

// Splits the log into lines. A last line without a newline still counts, and a closing newline
// adds no empty entry.
std::vector<std::string> ProxyServer::Log() const {
  std::vector<std::string> lines;
  const std::string text = ReadString(folder_ / "log");
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

FtpServer::FtpServer(const fs::path& folder, const Certificate& certificate, const std::string& user,
                     const std::string& password)
    : home_(folder / "home") {
  // Creates the parent folder too, which the password, database and certificate files below need.
  fs::create_directories(home_);
  // Virtual users act as a system user; "nobody" owns the home so the server may write there.
  Run("chown -R nobody:nogroup " + ShellQuote(home_.string()) + " 2>/dev/null || true");
  const fs::path passwd = folder / "pureftpd.passwd";
  const fs::path database = folder / "pureftpd.pdb";
  // pure-pw asks for the password twice, so printf feeds it two equal lines. The -m option also
  // builds the database that the server reads.
  Run("printf '%s\\n%s\\n' " + ShellQuote(password) + " " + ShellQuote(password) + " | pure-pw useradd " +
      ShellQuote(user) + " -f " + ShellQuote(passwd.string()) + " -u $(id -u nobody) -g $(id -g nobody) -d " +
      ShellQuote(home_.string()) + " -m -F " + ShellQuote(database.string()) + " >/dev/null");
  // pure-ftpd reads key and certificate from one file.
  const fs::path pem = folder / "ftp.pem";
  WriteString(pem, ReadString(certificate.key) + ReadString(certificate.certificate));
  // This server writes no port file, so the port is picked beforehand and passed to it.
  port_ = testing_support::FreeLoopbackPort();
  const int passive = testing_support::FreeLoopbackPort();
  // Takes logins from the database only, refuses sessions without TLS, and offers 21 passive
  // ports: a start of 40000 gives 40000:40020.
  process_ = StartServer(
      "/usr/sbin/pure-ftpd",
      std::vector<std::string>{"-S", "127.0.0.1," + std::to_string(port_), "-l", "puredb:" + database.string(), "-E",
                               "-A", "-Y", "2", "-2", pem.string(), "-p",
                               std::to_string(passive) + ":" + std::to_string(passive + 20), "-u", "1", "-H", "-4"});
  // With no port file to watch, a successful connection shows that the server is up.
  if (!testing_support::WaitFor([&] { return Accepts(port_); }, std::chrono::seconds(20)))
    throw std::runtime_error("pure-ftpd did not start");
}

// True only when the tools for all the servers are found; pure-ftpd is looked for at the exact
// path FtpServer starts.
bool HaveServerPrograms() {
  return testing_support::HasProgram("python3") && testing_support::HasProgram("openssl") &&
         fs::exists("/usr/sbin/pure-ftpd") && testing_support::HasProgram("pure-pw");
}

}  // namespace online_testing
