#pragma once
// Where the online services are: the update service, the album service, the support site, the
// album web site, and an optional file of trusted certificate authorities. A settings file
// ("Online" in the settings folder) may replace each; addresses must be https.

#include <string>

#include "online/transfer.h"

namespace online {

struct ServiceSettings {
  std::string updateService = "https://update.corvanta.example";
  std::string albumService = "https://album.corvanta.example";
  std::string supportSite = "https://support.corvanta.example";
  std::string albumSite = "https://albums.corvanta.example/";
  std::string caFile;

  // Reads the settings file; a missing value, or an address that is not https, keeps the default.
  static ServiceSettings Load();
  // Transfer options with this CA file and no proxy.
  TransferOptions BaseOptions() const;
};

}  // namespace online
