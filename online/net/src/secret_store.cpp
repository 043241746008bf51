/*
 * Keeps named values in the desktop's secret service through libsecret. An entry is found by two
 * attributes, the settings name and the value name, so Lookup and Store must pass the same pair
 * under the same schema.
 */
#include "online/secret_store.h"

#include <libsecret/secret.h>

namespace online {
namespace {

// libsecret takes the schema by pointer, so one static instance serves all calls. The null name
// ends the attribute list.
const SecretSchema& Schema() {
  static const SecretSchema schema = {
      "org.tavrino.Setting",
      SECRET_SCHEMA_NONE,
      {{SecretStore::kSettingsAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
       {SecretStore::kValueAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return schema;
}

}  // namespace

std::optional<std::string> SecretStore::Lookup(const std::string& name) const {
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(&Schema(), nullptr, &error, kSettingsAttribute, settings_.c_str(),
                                             kValueAttribute, name.c_str(), nullptr);
  // An error gives nullopt, while a value that was never stored gives an empty string, so callers
  // can tell the two apart.
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  std::string result = value ? value : "";
  if (value) secret_password_free(value);
  return result;
}

bool SecretStore::Store(const std::string& name, const std::string& value) const {
  GError* error = nullptr;
  // Storing an empty value removes the entry, and Lookup then returns an empty string.
  if (value.empty()) {
    secret_password_clear_sync(&Schema(), nullptr, &error, kSettingsAttribute, settings_.c_str(), kValueAttribute,
                               name.c_str(), nullptr);
  } else {
    const std::string label = "Tavrino " + settings_ + " " + name;
    secret_password_store_sync(&Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                               kSettingsAttribute, settings_.c_str(), kValueAttribute, name.c_str(), nullptr);
  }
  // Only a reported error counts as failure; clearing an entry that does not exist leaves error
  // null and succeeds.
  if (error) {
    g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace online
