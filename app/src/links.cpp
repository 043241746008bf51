/*
 * Builds the link addresses from defaults and settings, and passes web pages to the desktop
 * launcher only after IsWebAddress accepts them. Addresses from the settings are checked when read
 * and again when opened.
 */
#include "links.h"

#include <algorithm>

#include "commands.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace tvr {
namespace {

// Returns what follows the scheme, matched in either letter case; empty means no known scheme or
// nothing after it.
std::string_view AfterScheme(std::string_view text) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (text.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) {
          return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b);
        }))
      return text.substr(scheme.size());
  }
  return {};
}

}  // namespace

bool IsWebAddress(std::string_view text) {
  const bool clean = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
  });
  const std::string_view rest = AfterScheme(text);
  return clean && !rest.empty() && rest.front() != '/';
}

LinkPages LinkPages::From(const platform::SettingsFile& settings) {
  LinkPages pages;
  auto take = [&](const char* name, std::string& target) {
    std::string value = settings.Get(name);
    while (!value.empty() && value.back() == '/' && &target == &pages.service_site) value.pop_back();
    // A missing or unacceptable value leaves the default in place.
    if (IsWebAddress(value)) target = value;
  };
  take("ServiceSite", pages.service_site);
  take("ProductSite", pages.product_site);
  return pages;
}

// If the language has no such text, UiText returns the id, which has no scheme and is therefore
// not opened.
bool LinkCommands::Support() { return OpenPage(platform::ToUtf8(UiText(u"FUI_SUPPORTURL"))); }

bool LinkCommands::OpenPage(const std::string& address) {
  return IsWebAddress(address) && launcher_.OpenWebPage(address);
}

std::filesystem::path UserGuide() { return platform::ResourceDir() / "help" / "index.html"; }

}  // namespace tvr
