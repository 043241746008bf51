/*
 * Keeps one product's connection settings and last update date in a settings file, with the proxy
 * password in the secret store, and turns those settings into transfer options. Setters change the
 * file object in memory and then save it. The date helpers convert between calendar dates, their
 * stored text and elapsed days, reading the calendar in local time.
 */
#include "update_settings.h"

#include <ctime>

#include "online/proxy_query.h"
#include "platform/folders.h"
#include "platform/numbers.h"

namespace renovo {
namespace {

// The same key names the password in the secret store and in the file.
constexpr const char* kPassword = "ProxyUserPsw";

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string FormatIsoDate(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<Date> ParseIsoDate(std::string_view text) {
  // With the length and both dashes fixed, the three substr calls below stay in range; "2024-3-05"
  // fails here.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = platform::ParseInt(text.substr(0, 4));
  const auto month = platform::ParseInt(text.substr(5, 2));
  const auto day = platform::ParseInt(text.substr(8, 2));
  if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February gets its extra day only in leap years: 2024-02-29 is accepted, 2023-02-29 and
  // 1900-02-29 are not.
  const int most = kDays[*month - 1] + (*month == 2 && IsLeap(static_cast<int>(*year)) ? 1 : 0);
  if (*day > most) return std::nullopt;
  return Date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
}

Date Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

double DaysSince(const Date& date, std::chrono::system_clock::time_point now) {
  std::tm midnight{};
  midnight.tm_year = date.year - 1900;
  midnight.tm_mon = date.month - 1;
  midnight.tm_mday = date.day;
  // Lets mktime decide whether summer time applies on that date; a fixed 0 would shift midnight by
  // an hour in summer.
  midnight.tm_isdst = -1;
  const std::time_t start = std::mktime(&midnight);
  const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count() - static_cast<double>(start);
  // From midnight on the 1st to 18:00 on the 2nd is 151200 seconds, which gives 1.75 when the
  // clocks do not change between.
  return seconds / 86400.0;
}

UpdateSettings::UpdateSettings(const std::string& productId)
    : file_(platform::SettingsFile::Load(platform::SettingsDir() / "Corvanta" / productId)),
      secrets_("Corvanta/" + productId) {}

ConnectionSettings UpdateSettings::ReadConnection() const {
  ConnectionSettings settings;
  const std::string style = file_.Get("LinkStyle");
  // The digits are the LinkStyle values that WriteConnection stores; a missing or unknown one
  // means Direct.
  settings.linkStyle = style == "1" ? LinkStyle::SystemProxy : style == "2" ? LinkStyle::Custom : LinkStyle::Direct;
  settings.proxyAddress = file_.Get("ProxyAddr");
  settings.proxyPort = file_.Get("ProxyPort");
  if (settings.proxyPort.empty()) settings.proxyPort = "0";
  // Only "-1" counts as yes, the form WriteConnection writes; even "1" reads as no.
  settings.usePassword = file_.Get("UsePsw") == "-1";
  settings.proxyUser = file_.Get("ProxyUserName");
  settings.proxyPassword = file_.Get(kPassword);
  // A password in the file wins over the stored one until the next WriteConnection removes it.
  if (settings.proxyPassword.empty()) settings.proxyPassword = secrets_.Lookup(kPassword).value_or("");
  settings.savePath = file_.Get("SavePath");
  if (settings.savePath.empty()) {
    // When the temporary folder cannot be had, the path stays empty and the other settings are
    // still returned.
    try {
      settings.savePath = WithSlash(platform::PrivateTempDir().string());
    } catch (const std::exception&) {
    }
  }
  return settings;
}

bool UpdateSettings::WriteConnection(const ConnectionSettings& settings, bool* secretKept) {
  file_.Set("SavePath", settings.savePath.empty() ? "" : WithSlash(settings.savePath));
  file_.Set("LinkStyle", std::to_string(static_cast<int>(settings.linkStyle)));
  file_.Set("ProxyAddr", settings.proxyAddress);
  file_.Set("ProxyPort", settings.proxyPort);
  file_.Set("UsePsw", settings.usePassword ? "-1" : "0");
  file_.Set("ProxyUserName", settings.proxyUser);
  // The secret is stored before the file is saved, so secretKept and the return value are
  // independent: one can succeed while the other fails.
  const bool kept = secrets_.Store(kPassword, settings.proxyPassword);
  if (secretKept) *secretKept = kept;
  // A password in the clear leaves the file whether or not the secret store took it.
  file_.Remove(kPassword);
  return file_.Save();
}

std::optional<Date> UpdateSettings::LastUpdate() const { return ParseIsoDate(file_.Get("LastUpdate")); }

bool UpdateSettings::SetLastUpdate(const Date& date) {
  file_.Set("LastUpdate", FormatIsoDate(date));
  return file_.Save();
}

online::TransferOptions DownloadOptions(const ConnectionSettings& settings, const std::string& url,
                                        online::TransferOptions base) {
  // Drops a proxy the caller's options brought along, so that Direct, or a custom style without an
  // address, really uses none.
  base.proxy.reset();
  if (settings.linkStyle == LinkStyle::SystemProxy) {
    if (const auto proxy = online::SystemProxyFor(url); proxy && !proxy->host.empty()) {
      base.proxy = online::ProxySetting{proxy->host, proxy->port, "", ""};
    }
  } else if (settings.linkStyle == LinkStyle::Custom && !settings.proxyAddress.empty()) {
    online::ProxySetting proxy;
    proxy.host = settings.proxyAddress;
    const auto port = platform::ParseInt(settings.proxyPort);
    // Text that is no number, or one outside 1 to 65535, becomes port 0: both "abc" and "70000"
    // do.
    proxy.port = port && *port > 0 && *port <= 65535 ? static_cast<int>(*port) : 0;
    if (settings.usePassword) {
      proxy.user = settings.proxyUser;
      proxy.password = settings.proxyPassword;
    }
    base.proxy = proxy;
  }
  return base;
}

}  // namespace renovo
