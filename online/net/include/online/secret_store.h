#pragma once
// Passwords of the online programs in the desktop's Secret Service (libsecret): never in a
// settings file. Each secret is found by the settings it belongs to and the value's name.
// Calls block until the service answers; they never throw.

#include <optional>
#include <string>

namespace online {

class SecretStore {
 public:
  // settings names the settings the secrets belong to, for example "Corvanta/13".
  explicit SecretStore(std::string settings) : settings_(std::move(settings)) {}

  // The stored value, empty when there is none; none when the service cannot be reached.
  std::optional<std::string> Lookup(const std::string& name) const;
  // Stores (or replaces) a value; an empty value removes it. False when the service cannot be
  // reached or refused.
  bool Store(const std::string& name, const std::string& value) const;

  // The attributes by which the secrets are found (secret-tool lookup settings S value NAME).
  static constexpr const char* kSettingsAttribute = "settings";
  static constexpr const char* kValueAttribute = "value";

 private:
  std::string settings_;
};

}  // namespace online
