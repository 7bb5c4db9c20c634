#include "platform/credential_store.hpp"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <utility>

#include "platform/credential_backends.hpp"
#include "platform/private_file.hpp"

namespace platform::credentials {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view CHOICE_VARIABLE = "QUARNEL_CREDENTIAL_STORE";
constexpr const char* RECORD_FILE = "backend";

std::mutex override_mutex;
std::shared_ptr<Store> override_store;

std::optional<std::string> environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> read_record(const fs::path& folder) {
  std::ifstream in(folder / RECORD_FILE);
  std::string name;
  if (!(in >> name)) return std::nullopt;
  return name;
}

std::expected<std::unique_ptr<Store>, std::string> open_backend(const fs::path& folder,
                                                                std::string_view name) {
  if (name == FILE_BACKEND) return file_store(folder);
  if (name == SECRET_SERVICE) return secret_service_store(folder.string());
  return std::unexpected("Неизвестное хранилище учётных данных: " + std::string(name));
}

// The session's keyring when one answers, else the private file.
std::unique_ptr<Store> automatic_backend(const fs::path& folder) {
  // Without a configured bus, asking would start one (bus autolaunch), so it is not asked.
  if (environment("DBUS_SESSION_BUS_ADDRESS"))
    if (auto keyring = secret_service_store(folder.string())) return std::move(*keyring);
  return file_store(folder);
}

class Forwarding final : public Store {
 public:
  explicit Forwarding(std::shared_ptr<Store> to) : to_(std::move(to)) {}
  std::string_view backend() const override { return to_->backend(); }
  std::expected<std::optional<std::string>, std::string> read(std::string_view item) override {
    return to_->read(item);
  }
  std::expected<void, std::string> write(std::string_view item, std::string_view secret) override {
    return to_->write(item, secret);
  }
  std::expected<void, std::string> remove(std::string_view item) override {
    return to_->remove(item);
  }

 private:
  std::shared_ptr<Store> to_;
};

// The backend named by the record (or chosen at the first write), which writes the record
// before the first secret goes in.
class Recorded final : public Store {
 public:
  Recorded(fs::path folder, std::optional<std::string> record, std::unique_ptr<Store> backend)
      : folder_(std::move(folder)), record_(std::move(record)), backend_(std::move(backend)) {}

  std::string_view backend() const override {
    return backend_ ? backend_->backend() : std::string_view{};
  }

  std::expected<std::optional<std::string>, std::string> read(std::string_view item) override {
    // Nothing was ever written while no backend is recorded or chosen.
    if (!backend_) return std::nullopt;
    return backend_->read(item);
  }

  std::expected<void, std::string> write(std::string_view item, std::string_view secret) override {
    if (!backend_) backend_ = automatic_backend(folder_);
    if (record_ != backend_->backend()) {
      const std::string name(backend_->backend());
      if (auto saved = private_file::replace(folder_, RECORD_FILE, name + "\n"); !saved)
        return std::unexpected(saved.error());
      record_ = name;
    }
    return backend_->write(item, secret);
  }

  std::expected<void, std::string> remove(std::string_view item) override {
    if (!backend_) return {};
    return backend_->remove(item);
  }

 private:
  fs::path folder_;
  std::optional<std::string> record_;
  std::unique_ptr<Store> backend_;
};

}  // namespace

std::expected<std::unique_ptr<Store>, std::string> open_store(const fs::path& folder) {
  {
    std::lock_guard lock(override_mutex);
    if (override_store) return std::make_unique<Forwarding>(override_store);
  }
  std::optional<std::string> record = read_record(folder);
  // An explicit choice wins over the record (and replaces it at the next write); otherwise the
  // recorded backend is used, and one that is unavailable is an error, never a quiet switch.
  std::optional<std::string> chosen = environment(CHOICE_VARIABLE);
  if (!chosen) chosen = record;
  if (!chosen) return std::make_unique<Recorded>(folder, std::nullopt, nullptr);
  auto backend = open_backend(folder, *chosen);
  if (!backend) return std::unexpected(backend.error());
  return std::make_unique<Recorded>(folder, std::move(record), std::move(*backend));
}

void set_store_override(std::shared_ptr<Store> store) {
  std::lock_guard lock(override_mutex);
  override_store = std::move(store);
}

}  // namespace platform::credentials
