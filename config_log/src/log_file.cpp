#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>

#include "ostrana/ostrana.h"
#include "platform/files.h"
#include "platform/regular_file.h"
#include "platform/text.h"
#include "system_info.h"

static_assert(std::endian::native == std::endian::little, "log lines are written as UTF-16LE from memory");

namespace {

constexpr std::uint64_t kCutSize = 1'048'576;  // a larger file is cut to its last third on open
constexpr char16_t kByteOrderMark = 0xFEFF;

std::span<const std::byte> Bytes(std::u16string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

// Writers hold a shared lock on the file for as long as it is open; a reader that cannot take
// an exclusive lock knows that the file is still being written.
bool LockForWriting(int fd) {
  while (::flock(fd, LOCK_SH) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Lines and the cut of a large file exclude each other through a lock of their own, an
// open-file-description lock on a byte far past any log's end (independent of the flock above):
// a line takes it shared, the open that cuts or starts the file takes it exclusive. So no line
// of another writer is lost in a cut, and none lands before the byte-order mark.
constexpr off_t kLineLockByte = off_t{1} << 62;

class LineLock {
 public:
  LineLock(int fd, short type) noexcept : fd_(fd) { Set(type); }
  LineLock(const LineLock&) = delete;
  LineLock& operator=(const LineLock&) = delete;
  ~LineLock() { Set(F_UNLCK); }

 private:
  void Set(short type) noexcept {
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLineLockByte;
    lock.l_len = 1;
    while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
  }
  int fd_;
};

// The text with its control characters written as escapes (\n, \r, \t, \xNN), so that a name
// holding a line break can neither split its line nor forge another. A trailing CR LF that a
// caller ends its text with stays as it is.
std::u16string EscapeControls(std::u16string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == u'\n' || text[end - 1] == u'\r')) --end;
  std::u16string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < end; ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && c != 0x7F && c != 0x2028 && c != 0x2029) {
      out += c;
      continue;
    }
    switch (c) {
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'\t': out += u"\\t"; break;
      default: {
        static constexpr char16_t kHex[] = u"0123456789ABCDEF";
        out += c > 0xFF ? u"\\u" : u"\\x";
        for (int shift = c > 0xFF ? 12 : 4; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
      }
    }
  }
  out.append(text.substr(end));
  return out;
}

// The text after the first CR LF of the last third of the file (from byte 2 x floor(n / 3)),
// read as UTF-16LE up to its first NUL.
std::u16string KeptTail(int fd, std::uint64_t size) {
  const std::uint64_t start = 2 * (size / 3);
  std::u16string kept((size - start) / 2, u'\0');
  std::size_t done = 0;
  auto* bytes = reinterpret_cast<char*>(kept.data());
  const std::size_t wanted = kept.size() * 2;
  while (done < wanted) {
    const ssize_t n = ::pread(fd, bytes + done, wanted - done, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  kept.resize(done / 2);
  if (const std::size_t nul = kept.find(u'\0'); nul != std::u16string::npos) kept.resize(nul);
  const std::size_t lineBreak = kept.find(u"\r\n");
  return lineBreak == std::u16string::npos ? std::u16string() : kept.substr(lineBreak + 2);
}

}  // namespace

class LogFileImpl {
 public:
  LogFileImpl(std::u16string path, int writeSystemInfo, int truncate, std::uint32_t reserved)
      : path_(std::move(path)), writeSystemInfo_(writeSystemInfo), truncate_(truncate), reserved_(reserved) {
    Open();
  }
  LogFileImpl(const LogFileImpl&) = delete;
  LogFileImpl& operator=(const LogFileImpl&) = delete;
  virtual ~LogFileImpl() = default;

  bool IsOpen() const { return fd_.Valid(); }

  // Appends the line in one write, so concurrent writers (threads or processes) never interleave
  // inside a line. The kernel has the bytes once write() returns; no user-space buffering.
  virtual void WriteLine(std::u16string_view text) {
    if (!fd_.Valid()) return;
    std::u16string line;
    line.reserve(text.size() + 32);
    line += TimeStamp();
    line += EscapeControls(text);
    line += u"\r\n";
    const LineLock lock(fd_.Get(), F_RDLCK);
    platform::WriteAll(fd_.Get(), Bytes(line));
  }

  std::mutex& Mutex() { return mutex_; }

 private:
  void Open() {
    // O_NONBLOCK: a named pipe in the log's place neither holds the open nor is taken (below).
    fd_.Reset(::open(platform::ToUtf8(path_).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!fd_.Valid()) return;
    struct stat info{};
    if (::fstat(fd_.Get(), &info) != 0 || !S_ISREG(info.st_mode) || !LockForWriting(fd_.Get())) {
      fd_.Reset();
      return;
    }
    const int flags = ::fcntl(fd_.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      fd_.Reset();
      return;
    }
    // The start of a log and the cut of a large one happen while no line is written.
    const LineLock lock(fd_.Get(), F_WRLCK);
    if (truncate_ != 0 && ::ftruncate(fd_.Get(), 0) != 0) {
      fd_.Reset();
      return;
    }
    if (::fstat(fd_.Get(), &info) != 0) {
      fd_.Reset();
      return;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::u16string head(1, kByteOrderMark);
    if (size <= kCutSize) {
      if (writeSystemInfo_ != 0 && size == 0) head += ostrana::SystemInfoBlock();
    } else {
      const std::u16string remainder = KeptTail(fd_.Get(), size);
      if (::ftruncate(fd_.Get(), 0) != 0) return;
      if (writeSystemInfo_ != 0) head += ostrana::SystemInfoBlock();
      head += remainder;
      head += u"\r\n";
    }
    platform::WriteAll(fd_.Get(), Bytes(head));
  }

  // "#YYYY-MM-DD hh:mm:ss#  " in local time; formatted once per second.
  std::u16string_view TimeStamp() {
    const std::time_t now = std::time(nullptr);
    if (now != stampTime_) {
      std::tm local{};
      ::localtime_r(&now, &local);
      char text[64];
      const std::size_t n = std::strftime(text, sizeof text, "#%Y-%m-%d %H:%M:%S#  ", &local);
      stamp_ = platform::ToUtf16(std::string_view(text, n));
      stampTime_ = now;
    }
    return stamp_;
  }

  std::mutex mutex_;  // serialises the lines of this file
  std::u16string path_;
  platform::UniqueFd fd_;
  int writeSystemInfo_;
  int truncate_;
  std::uint32_t reserved_;  // kept for callers; has no meaning
  std::time_t stampTime_ = -1;
  std::u16string stamp_;
};

LogFile::LogFile() = default;

LogFile::LogFile(const char16_t* path, int writeSystemInfo, int truncate, std::uint32_t reserved) {
  Open(path, writeSystemInfo, truncate, reserved);
}

LogFile::~LogFile() = default;

bool LogFile::Open(const char16_t* path, int writeSystemInfo, int truncate, std::uint32_t reserved) {
  if (!path) return false;
  impl_.reset();
  impl_ = std::make_unique<LogFileImpl>(std::u16string(platform::View16(path)), writeSystemInfo, truncate, reserved);
  return impl_->IsOpen();
}

bool LogFile::IsOpen() const { return impl_ && impl_->IsOpen(); }

void LogFile::Log(const char16_t* text) {
  if (!impl_) return;
  try {
    std::lock_guard lock(impl_->Mutex());
    impl_->WriteLine(platform::View16(text));
  } catch (const std::exception&) {
    // A line that cannot be written is lost; logging never fails its caller.
  }
}

extern "C" {

LogFile* LogFileCreate(const char16_t* path, int writeSystemInfo, int truncate, std::uint32_t reserved) {
  try {
    auto log = std::make_unique<LogFile>(path, writeSystemInfo, truncate, reserved);
    return log->IsOpen() ? log.release() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void LogFileDestroy(OstranaObject* object) { delete object; }

void LogFileLog(LogFile* log, const char16_t* text) {
  if (log) log->Log(text);
}

char16_t* ReadLogFileBuffer(const char16_t* path) {
  if (!path) return nullptr;
  try {
    const platform::UniqueFd fd = platform::OpenRegularFile(platform::ToUtf8(platform::View16(path)));
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return nullptr;  // still open for writing
    struct stat info{};
    if (::fstat(fd.Get(), &info) != 0) return nullptr;
    const auto size = static_cast<std::size_t>(info.st_size);
    auto buffer = std::make_unique<char16_t[]>(size / 2 + 1);
    std::size_t done = 0;
    const std::size_t wanted = size > 2 ? (size - 2) / 2 * 2 : 0;
    auto* bytes = reinterpret_cast<char*>(buffer.get());
    while (done < wanted) {
      const ssize_t n = ::pread(fd.Get(), bytes + done, wanted - done, static_cast<off_t>(2 + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    buffer[done / 2] = u'\0';
    return buffer.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void ReleaseLogFileBuffer(char16_t* buffer) { delete[] buffer; }

}  // extern "C"
