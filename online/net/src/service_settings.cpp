/*
 * Reads the service addresses and the CA file from the "Online" settings file, and hands the CA
 * file on to transfers.
 */
#include "online/service_settings.h"

#include "platform/folders.h"
#include "platform/settings_file.h"

namespace online {

ServiceSettings ServiceSettings::Load() {
  ServiceSettings settings;
  const auto file = platform::SettingsFile::Load(platform::SettingsDir() / "Online");
  const auto address = [&](const char* name, std::string& target) {
    const std::string value = file.Get(name);
    // An address that is missing, not https or contains a blank is ignored, and the target keeps
    // the default it had before.
    if (value.rfind("https://", 0) == 0 && value.find_first_of(" \t") == std::string::npos) target = value;
  };
  address("UpdateService", settings.updateService);
  address("AlbumService", settings.albumService);
  address("SupportSite", settings.supportSite);
  address("AlbumSite", settings.albumSite);
  settings.caFile = file.Get("CaFile");
  return settings;
}

TransferOptions ServiceSettings::BaseOptions() const {
  TransferOptions options;
  options.caFile = caFile;
  return options;
}

}  // namespace online
