/*
 * Checks logging mainly by what lands on disk: tests write through the plain functions or the
 * LogFile class, read the bytes back as UTF-16 and compare them after the time stamps have been
 * replaced by a fixed mark. The LogFile tests keep their files in temporary directories, while the
 * thread test uses the one process-wide log under TAVRINO_HOME, which an environment deletes
 * before the first test runs. Screen metrics and the trace sink are process-wide too, so the tests
 * that set them put them back.
 */
#include <gtest/gtest.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <thread>

#include "ostrana/ostrana.h"
#include "platform/text.h"
#include "system_info.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;

std::u16string U16(const fs::path& path) { return platform::ToUtf16(path.string()); }

// The copy goes through memcpy because the bytes carry no alignment for 16-bit units. An odd last
// byte is dropped: 5 bytes give 2 units.
std::u16string ReadUtf16(const fs::path& path) {
  const std::string bytes = ReadString(path);
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

std::string LeBytes(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Lines "#date time#  text" with the time stamps replaced by "#T#  ", for comparing contents.
std::u16string WithoutStamps(const std::u16string& text) {
  const std::string utf8 = platform::ToUtf8(text);
  static const std::regex stamp("#\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}#  ");
  return platform::ToUtf16(std::regex_replace(utf8, stamp, "#T#  "));
}

// The process-wide log of this test program starts empty, so its marks and lines can be counted.
class FreshGlobalLog : public ::testing::Environment {
 public:
  void SetUp() override { fs::remove(fs::path(std::getenv("TAVRINO_HOME")) / "Log" / "Log.txt"); }
};
// The registration runs during static initialisation, ahead of the first test, and googletest
// takes ownership of the object.
const auto* const freshGlobalLog = ::testing::AddGlobalTestEnvironment(new FreshGlobalLog);

TEST(LogFile, NewLogHasMarkAndSystemBlockLaterOpensOnlyAMark) {
  TempDir dir;
  const fs::path path = dir / "Log.txt";
  LogFile* log = LogFileCreate(U16(path).c_str(), 1, 0, 0);
  ASSERT_NE(log, nullptr);
  LogFileLog(log, u"first");
  LogFileDestroy(log);
  log = LogFileCreate(U16(path).c_str(), 1, 0, 0);
  LogFileLog(log, u"second\r\nspans lines");
  LogFileDestroy(log);

  const std::u16string text = ReadUtf16(path);
  // Built anew here and compared with the one written at the first open, so the block may hold
  // nothing that changes between two calls.
  const std::u16string block = ostrana::SystemInfoBlock();
  // A line break inside a text is shown escaped: the text stays one line.
  EXPECT_EQ(WithoutStamps(text), u"\uFEFF" + block + u"#T#  first\r\n\uFEFF#T#  second\\r\\nspans lines\r\n");
  EXPECT_EQ(text.substr(1 + block.size(), 23).size(), 23u);  // "#YYYY-MM-DD hh:mm:ss#  "
}

TEST(LogFile, SystemBlockLines) {
  const std::string block = platform::ToUtf8(ostrana::SystemInfoBlock());
  struct sysinfo info{};
  ASSERT_EQ(::sysinfo(&info), 0);
  const std::string memory = "\r\nMemory:\t\t" + std::to_string(static_cast<unsigned long long>(info.totalram) * info.mem_unit) + " Bytes\r\n";
  EXPECT_NE(block.find(memory), std::string::npos) << block;  // 64-bit, never wrapped
  EXPECT_TRUE(block.starts_with("-------------------Your System-------------------\r\nProcessor:\t"));
  // Needs the metrics still at 0, so a test that sets them must reset them, as done below.
  EXPECT_TRUE(std::regex_search(block, std::regex(" \r\nSystemID:\t\\d+\\.\\d+\r\nMetrics:\t0 \xc3\x97 0\r\nLanguage:\t")));
  EXPECT_TRUE(block.ends_with("\r\n-------------------------------------------------\r\n\r\n"));
  QVSetScreenMetrics(1920, 1080);
  EXPECT_NE(platform::ToUtf8(ostrana::SystemInfoBlock()).find("Metrics:\t1920 \xc3\x97 1080\r\n"), std::string::npos);
  QVSetScreenMetrics(0, 0);

  // The language part alone decides: region and encoding may follow or be absent, and the C locale
  // and an empty name fall to the catch-all.
  const struct {
    const char* locale;
    const char16_t* name;
  } languages[] = {{"de_DE.UTF-8", u"German"}, {"en", u"English"}, {"pt_BR", u"Portuguese"},
                   {"nb_NO.UTF-8", u"Norwegian"}, {"C", u"Other language"}, {"", u"Other language"}};
  for (const auto& language : languages) EXPECT_EQ(ostrana::LanguageName(language.locale), language.name);
}

TEST(LogFile, JobLogIsEmptiedAtEveryOpen) {
  TempDir dir;
  const fs::path path = dir / "ExportError.log";
  for (const char16_t* line : {u"job one", u"job two"}) {
    // The -1 sets this open apart from the appending ones in these tests, and the 0 before it
    // leaves out the system block.
    LogFile* log = LogFileCreate(U16(path).c_str(), 0, -1, 0);
    ASSERT_NE(log, nullptr);
    LogFileLog(log, line);
    LogFileDestroy(log);
  }
  EXPECT_EQ(WithoutStamps(ReadUtf16(path)), u"\uFEFF#T#  job two\r\n");
}

TEST(LogFile, CutRuleAtItsBoundary) {
  TempDir dir;
  const fs::path path = dir / "big.log";
  // Numbered lines of 64 characters; the file is cut when it holds more than 1,048,576 bytes.
  std::u16string body = u"\uFEFF";
  // A line takes 128 bytes, so 8192 lines and the 2-byte mark make 1,048,578 bytes; cutting to the
  // limit below removes just the last line feed.
  for (int i = 0; body.size() * 2 < 1'048'576; ++i) {
    std::u16string line = platform::ToUtf16("line " + std::to_string(i));
    line.resize(62, u'.');
    body += line + u"\r\n";
  }
  std::string bytes = LeBytes(body).substr(0, 1'048'576);
  WriteString(path, bytes);
  {
    LogFile log(U16(path).c_str(), 1, 0, 0);
    log.Log(u"appended");
  }
  EXPECT_TRUE(ReadString(path).starts_with(bytes));  // at the limit: appended to

  bytes.push_back('x');  // 1,048,577 bytes
  WriteString(path, bytes);
  {
    LogFile log(U16(path).c_str(), 1, 0, 0);
    log.Log(u"new");
  }
  const std::u16string lastThird = ReadUtf16(path);
  std::u16string kept;
  {
    const std::size_t start = 2 * (1'048'577 / 3);
    std::u16string tail(reinterpret_cast<const char16_t*>(bytes.data() + start), (bytes.size() - start) / 2);
    kept = tail.substr(tail.find(u"\r\n") + 2);
  }
  // The cut closes the kept text with a line break of its own, and the odd byte x is gone.
  EXPECT_EQ(WithoutStamps(lastThird), u"\uFEFF" + ostrana::SystemInfoBlock() + kept + u"\r\n#T#  new\r\n");
}

// Another process writes lines while this one opens the log and cuts it: no line is lost, and the
// byte-order mark stays in front.
TEST(LogFile, ACutWhileAnotherProcessWritesLosesNoLine) {
  TempDir dir;
  const fs::path path = dir / "shared.log";
  std::u16string filler = u"\uFEFF";
  while (filler.size() * 2 < 1'100'000) filler += u"old line of no interest ..........................\r\n";
  WriteString(path, LeBytes(filler));
  constexpr int kLines = 3000;
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child leaves through _exit so that it never returns into the test runner. That also skips
  // the log's destructor, so a line must have reached the file when Log returns.
  if (writer == 0) {
    ::close(started[0]);
    LogFile log(U16(path).c_str(), 0, 0, 0);
    for (int i = 0; i < kLines; ++i) {
      log.Log(platform::ToUtf16("writer line " + std::to_string(i)).c_str());
      if (i == 100) {
        const char go = 1;
        if (::write(started[1], &go, 1) != 1) ::_exit(2);
      }
    }
    ::_exit(0);
  }
  ::close(started[1]);
  char go = 0;
  ASSERT_EQ(::read(started[0], &go, 1), 1);
  ::close(started[0]);
  {
    LogFile cutter(U16(path).c_str(), 1, 0, 0);  // more than 1 MiB: cut to its last third
    cutter.Log(u"cutter line");
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::u16string text = ReadUtf16(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], u'\uFEFF');
  const std::string lines = platform::ToUtf8(text);
  // Every line written after the writer had started (all of them fit the kept third).
  for (int i = 101; i < kLines; ++i) {
    const std::string line = "#  writer line " + std::to_string(i) + "\r\n";
    ASSERT_NE(lines.find(line), std::string::npos) << "lost: " << line;
  }
  EXPECT_NE(lines.find("cutter line"), std::string::npos);
}

TEST(LogFile, CutWithoutLineBreakInTheLastThirdKeepsNothing) {
  TempDir dir;
  const fs::path path = dir / "big.log";
  // 600,007 units are 1,200,014 bytes; the last third starts at byte 800,008, well inside the run
  // of a.
  std::u16string body = u"\uFEFFhead\r\n" + std::u16string(600'000, u'a');
  WriteString(path, LeBytes(body));
  {
    LogFile log(U16(path).c_str(), 0, 0, 0);
    log.Log(u"new");
  }
  EXPECT_EQ(WithoutStamps(ReadUtf16(path)), u"\uFEFF\r\n#T#  new\r\n");
}

TEST(LogFile, OpenWithNullPathKeepsTheOpenFile) {
  TempDir dir;
  LogFile log(U16(dir / "a.log").c_str(), 0, 0, 0);
  ASSERT_TRUE(log.IsOpen());
  EXPECT_FALSE(log.Open(nullptr, 0, 0, 0));
  EXPECT_TRUE(log.IsOpen());
  log.Log(u"still here");
  EXPECT_NE(WithoutStamps(ReadUtf16(dir / "a.log")).find(u"#T#  still here\r\n"), std::u16string::npos);
  EXPECT_FALSE(LogFile().IsOpen());
  EXPECT_EQ(LogFileCreate(U16(dir / "missing" / "a.log").c_str(), 0, 0, 0), nullptr);
  LogFileLog(nullptr, u"ignored");
  LogFileDestroy(nullptr);
}

TEST(LogFile, ReadBufferRefusesALogStillBeingWritten) {
  TempDir dir;
  const fs::path path = dir / "job.log";
  LogFile* log = LogFileCreate(U16(path).c_str(), 0, 1, 0);
  LogFileLog(log, u"error text");
  EXPECT_EQ(ReadLogFileBuffer(U16(path).c_str()), nullptr);
  LogFileDestroy(log);
  char16_t* buffer = ReadLogFileBuffer(U16(path).c_str());
  ASSERT_NE(buffer, nullptr);
  // The buffer comes back without the byte-order mark and ends with a zero unit, which the
  // conversion to a string relies on.
  EXPECT_EQ(WithoutStamps(buffer), u"#T#  error text\r\n");
  ReleaseLogFileBuffer(buffer);
  EXPECT_EQ(ReadLogFileBuffer(U16(dir / "none.log").c_str()), nullptr);
  // One byte is not a whole unit: the result is an empty text, unlike the null for a file that is
  // not there.
  WriteString(dir / "short.log", "\xff");
  buffer = ReadLogFileBuffer(U16(dir / "short.log").c_str());
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[0], u'\0');
  ReleaseLogFileBuffer(buffer);
}

TEST(GlobalLog, EightThreadsLoseNoLine) {
  constexpr int kThreads = 8;
  constexpr int kLines = 10'000;
  QVLogEx(u"%s", u"");  // an empty result writes nothing
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) QVLogEx(u"thread %d line %d %s", t, i, u"payload-\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    });
  }
  for (auto& thread : threads) thread.join();

  const std::u16string text = ReadUtf16(fs::path(std::getenv("TAVRINO_HOME")) / "Log" / "Log.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), u'\uFEFF'), 1);
  // Lines of different threads may interleave, so each thread has its own counter for the number
  // expected next.
  std::vector<int> next(kThreads, 0);
  const std::string utf8 = platform::ToUtf8(text);
  static const std::regex line("#\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}#  thread (\\d) line (\\d+) payload-(\xc3\xa9){7}\r\n");
  int matched = 0;
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), line); it != std::sregex_iterator(); ++it) {
    const int thread = std::stoi((*it)[1]);
    const int number = std::stoi((*it)[2]);
    EXPECT_EQ(number, next[thread]) << "thread " << thread;  // each thread's lines in order, none lost
    next[thread] = number + 1;
    ++matched;
  }
  EXPECT_EQ(matched, kThreads * kLines);
}

TEST(GlobalLog, TraceGoesOnlyToARegisteredSink) {
  EXPECT_EQ(QVOutput(u"nobody listens"), 0);
  static std::string received;
  static int receivedLevel = -1;
  QVSetTraceSink([](int kind, int level, const char* text, std::intptr_t, std::intptr_t) -> int {
    received = text;
    // Kind and level are packed into one number: kind 1 with level 3 gives 103.
    receivedLevel = level + kind * 100;
    return 5;
  });
  EXPECT_EQ(QVOutputEx(3, u"trace \u00e9"), 5);
  EXPECT_EQ(received, "trace \xc3\xa9\r\n");
  EXPECT_EQ(receivedLevel, 103);
  QVSetTraceSink(nullptr);
  EXPECT_EQ(QVOutput(u"off again"), 0);
}

}  // namespace
