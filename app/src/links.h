#pragma once
// The main window's links: the support, album management and survey pages, the product site of
// the about box, and the user guide. Pages open in the desktop's browser, http and https only.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/settings_file.h"

namespace tvr {

class DesktopLauncher {
 public:
  virtual ~DesktopLauncher() = default;
  // Opens an http(s) address in the desktop's browser; false when it could not.
  virtual bool OpenWebPage(const std::string& address) = 0;
  // Opens a local file with the desktop's viewer for it.
  virtual bool OpenLocalFile(const std::filesystem::path& file) = 0;
};

// An http or https address with a host and without blanks or control characters.
bool IsWebAddress(std::string_view text);

// The addresses the links use; the settings file "Tavrino" (settings folder) may replace the
// service site and the product site, with http(s) addresses only.
struct LinkPages {
  std::string service_site = "https://www.corvanta.example";
  std::string product_site = "https://www.corvanta.example/";

  static LinkPages From(const platform::SettingsFile& settings);
  std::string AlbumManagement() const { return service_site + "/client/index.php"; }
  std::string Survey() const { return service_site + "/other/survey.html"; }
};

class LinkCommands {
 public:
  LinkCommands(DesktopLauncher& launcher, LinkPages pages, std::filesystem::path helpFile)
      : launcher_(launcher), pages_(std::move(pages)), help_file_(std::move(helpFile)) {}

  // Each answers whether the page was handed to the desktop (an address that is no web
  // address is not opened).
  bool Support();
  bool ManageAlbums() { return OpenPage(pages_.AlbumManagement()); }
  bool Survey() { return OpenPage(pages_.Survey()); }
  bool ProductSite() { return OpenPage(pages_.product_site); }
  bool Help() { return launcher_.OpenLocalFile(help_file_); }

 private:
  bool OpenPage(const std::string& address);

  DesktopLauncher& launcher_;
  LinkPages pages_;
  std::filesystem::path help_file_;
};

// res/help/index.html beside the program.
std::filesystem::path UserGuide();

}  // namespace tvr
