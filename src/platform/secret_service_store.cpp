// The Secret Service backend of the credential store (libsecret), built as the module that
// secret_service_module.hpp describes.
#include <libsecret/secret.h>

#include "platform/secret_service_module.hpp"

namespace platform::credentials {
namespace {

// The one schema passed by each lookup, store and clear below. Its name and both attributes are
// saved with a keyring item, and SECRET_SCHEMA_NONE makes the name part of the match, so changing
// them would leave items stored earlier unfound.
const SecretSchema* schema() {
  static const SecretSchema value = {"org.quarnel.Credentials",
                                     SECRET_SCHEMA_NONE,
                                     {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {"item", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

// The error's message, and the error freed.
std::string take_message(GError* error) {
  // A call can fail without setting an error, as write() and open_keyring_store() allow for; null
  // then gives the fixed text.
  std::string text = error && error->message ? error->message : "unknown Secret Service error";
  if (error) g_error_free(error);
  return text;
}

class SecretServiceStore final : public Store {
 public:
  explicit SecretServiceStore(std::string folder) : folder_(std::move(folder)) {}
  std::string_view backend() const override { return SECRET_SERVICE; }

  // An item that does not exist is not an error: it comes back as nullopt, while an item holding
  // an empty secret comes back as an empty string.
  std::expected<std::optional<std::string>, std::string> read(std::string_view item) override {
    // The C calls need a terminating NUL, which a string_view does not promise, hence the copy.
    // The attribute pairs end at the last nullptr.
    const std::string name(item);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "folder",
                                                folder_.c_str(), "item", name.c_str(), nullptr);
    if (error) return std::unexpected(take_message(error));
    if (!secret) return std::nullopt;
    std::string out(secret);
    secret_password_free(secret);
    return out;
  }

  // libsecret updates an item whose attributes match, so writing the same folder and item twice
  // leaves one entry with the second secret.
  std::expected<void, std::string> write(std::string_view item, std::string_view secret) override {
    const std::string name(item);
    const std::string label = "Quarnel: " + name;
    const std::string value(secret);
    GError* error = nullptr;
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 value.c_str(), nullptr, &error, "folder",
                                                 folder_.c_str(), "item", name.c_str(), nullptr);
    if (error || !stored) return std::unexpected(take_message(error));
    return {};
  }

  std::expected<void, std::string> remove(std::string_view item) override {
    const std::string name(item);
    GError* error = nullptr;
    // False without an error means there was no such item.
    secret_password_clear_sync(schema(), nullptr, &error, "folder", folder_.c_str(), "item",
                               name.c_str(), nullptr);
    if (error) return std::unexpected(take_message(error));
    return {};
  }

 private:
  std::string folder_;
};

// Connects once up front, so an unreachable service fails the opening and not the first read. The
// proxy is released at once because the store's password calls find the service themselves.
std::expected<std::unique_ptr<Store>, std::string> open_keyring_store(const std::string& folder) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) return std::unexpected("Secret Service: " + take_message(error));
  g_object_unref(service);
  return std::make_unique<SecretServiceStore>(folder);
}

}  // namespace
}  // namespace platform::credentials

// The loader finds this function by its unmangled name and casts it to SecretServiceEntry
// unchecked, so name and signature must stay in step with secret_service_module.hpp.
extern "C" __attribute__((visibility("default"))) void quarnel_open_secret_service_store(
    const std::string& folder,
    std::expected<std::unique_ptr<platform::credentials::Store>, std::string>& out) {
  out = platform::credentials::open_keyring_store(folder);
}
