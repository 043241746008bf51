#pragma once
// The update program's settings for one product: a settings file "Corvanta/ID" in the settings
// folder, and the proxy password in the secret store (never in the file).

#include <chrono>
#include <optional>
#include <string>

#include "online/secret_store.h"
#include "online/transfer.h"
#include "platform/settings_file.h"

namespace renovo {

enum class LinkStyle { Direct = 0, SystemProxy = 1, Custom = 2 };

struct ConnectionSettings {
  LinkStyle linkStyle = LinkStyle::Direct;
  std::string proxyAddress;
  std::string proxyPort = "0";
  bool usePassword = false;
  std::string proxyUser;
  std::string proxyPassword;
  std::string savePath;  // the download folder, ending in "/"
};

// A calendar date; LastUpdate is kept as ISO 8601 "YYYY-MM-DD", whatever the locale says.
struct Date {
  int year = 0, month = 0, day = 0;
  friend bool operator==(const Date&, const Date&) = default;
};
std::string FormatIsoDate(const Date& date);
// None unless the text is a valid "YYYY-MM-DD".
std::optional<Date> ParseIsoDate(std::string_view text);
Date Today();
// Days from the date's local midnight to now, fractions counted (negative for a future date).
double DaysSince(const Date& date, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

class UpdateSettings {
 public:
  // Opens the product's settings; productId must be a renovo::IsProductId.
  explicit UpdateSettings(const std::string& productId);

  // The connection settings with their defaults (the download folder: the private temporary
  // folder). A password found in the file (written by an older version) is read too.
  ConnectionSettings ReadConnection() const;
  // Writes the settings; the password goes to the secret store, and out of the file. Returns false
  // when the file could not be written; secretKept tells whether the password is stored (false
  // when no secret service answered: the password then is not kept at all).
  bool WriteConnection(const ConnectionSettings& settings, bool* secretKept = nullptr);

  // LastUpdate; none when absent or unreadable.
  std::optional<Date> LastUpdate() const;
  bool SetLastUpdate(const Date& date);

 private:
  platform::SettingsFile file_;
  online::SecretStore secrets_;
};

// The transfer options of the download under these settings: proxy per the link style, the
// system's proxy asked for url.
online::TransferOptions DownloadOptions(const ConnectionSettings& settings, const std::string& url,
                                        online::TransferOptions base);

}  // namespace renovo
