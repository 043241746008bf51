/*
 * Gathers facts about the machine and lays them out as the text block that heads a log.
 * SystemInfoBlock asks the helpers for processor, memory, kernel and locale each time it is called
 * and caches nothing. The screen size is the exception: the program must have stored it beforehand
 * through SetScreenMetrics. A fact that cannot be found becomes an empty, zero or generic entry,
 * so its line still appears.
 */
#include "system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "platform/numbers.h"
#include "platform/text.h"

namespace ostrana {
namespace {

// Both stay 0 until a program sets them, and the block then shows zeros. They are atomic because
// one thread may set them while another builds the block.
std::atomic<int> screenWidth{0};
std::atomic<int> screenHeight{0};

// The processor's name from /proc/cpuinfo, leading blanks dropped, at most 127 characters.
std::string ProcessorName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // The first match is enough, since the entry repeats for each logical processor. If the file
    // or the entry is missing, the result is empty and the block shows the bare label.
    if (!line.starts_with("model name")) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start, 127);
  }
  return {};
}

std::uint64_t TotalMemoryBytes() {
  struct sysinfo info{};
  if (::sysinfo(&info) != 0) return 0;
  // The kernel counts memory in units of mem_unit bytes. The cast comes before the multiplication
  // so that the product is computed in 64 bits.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

// "major.minor" of a kernel release such as "6.1.0-18-amd64".
std::string MajorMinor(const std::string& release) {
  // atoi stops at the first character that is not a digit: "6.1.0-18-amd64" gives 6 here, and the
  // text after the first dot gives 1, hence "6.1". Without a dot the minor number is 0.
  const int major = std::atoi(release.c_str());
  const std::size_t dot = release.find('.');
  const int minor = dot == std::string::npos ? 0 : std::atoi(release.c_str() + dot + 1);
  return platform::FormatInt(major) + "." + platform::FormatInt(minor);
}

std::string UserLocale() {
  // The order is that of POSIX: LC_ALL overrides the category, which overrides LANG. A variable
  // set to an empty string counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return "C";
}

}  // namespace

void SetScreenMetrics(int width, int height) {
  screenWidth = width;
  screenHeight = height;
}

std::u16string LanguageName(std::string_view locale) {
  static const struct {
    const char* code;
    const char16_t* name;
  } kLanguages[] = {{"ar", u"Arabic"},   {"zh", u"Chinese"},   {"de", u"German"},     {"en", u"English"},
                    {"es", u"Spanish"},  {"fr", u"French"},    {"it", u"Italian"},    {"ja", u"Japanese"},
                    {"ko", u"Korean"},   {"nl", u"Dutch"},     {"no", u"Norwegian"},  {"nb", u"Norwegian"},
                    {"nn", u"Norwegian"}, {"pt", u"Portuguese"}, {"ru", u"Russian"}};
  // "de_DE.UTF-8" is cut at the underscore to "de". With no separator the whole name is compared,
  // so "C" matches no entry and becomes "Other language".
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  for (const auto& language : kLanguages) {
    if (code == language.code) return language.name;
  }
  return u"Other language";
}

std::u16string SystemInfoBlock() {
  utsname names{};
  const bool haveNames = ::uname(&names) == 0;
  std::string block = "-------------------Your System-------------------\r\n";
  block += "Processor:\t" + ProcessorName() + "\r\n";
  block += "Memory:\t\t" + platform::FormatInt(static_cast<std::int64_t>(TotalMemoryBytes())) + " Bytes\r\n";
  if (haveNames) {
    block += std::string("System:\t\t") + names.sysname + " " + names.release + " \r\n";
    block += "SystemID:\t" + MajorMinor(names.release) + "\r\n";
  } else {
    block += "System:\t\tOther Operating System\r\nSystemID:\t0.0\r\n";
  }
  // The two escaped bytes are the multiplication sign in UTF-8, so the block must go through the
  // UTF-8 conversion below.
  block += "Metrics:\t" + platform::FormatInt(screenWidth) + " \xc3\x97 " + platform::FormatInt(screenHeight) + "\r\n";
  std::u16string text = platform::ToUtf16(block);
  text += u"Language:\t" + LanguageName(UserLocale()) + u"\r\n";
  text += u"-------------------------------------------------\r\n\r\n";
  return text;
}

}  // namespace ostrana
