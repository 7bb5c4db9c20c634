#include "platform/credential_store.hpp"

#include <mutex>
#include <sstream>
#include <utility>

#include "env/overlay.hpp"
#include "infra/try.hpp"
#include "platform/credential_backends.hpp"
#include "platform/diagnostics.hpp"
#include "platform/private_file.hpp"

namespace platform::credentials {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view CHOICE_VARIABLE = "QUARNEL_CREDENTIAL_STORE";
constexpr const char* RECORD_FILE = "backend";

std::mutex override_mutex;
std::shared_ptr<Store> override_store;

// From the process only: a .env file found beside the working folder must not move the user's
// tokens to another store, and the bus is the one libsecret itself reads from the process.
std::optional<std::string> environment(std::string_view name) {
  auto value = env::get_from_process(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// The record: the backend in use on its first line and, until its items are removed, the one
// a change of choice left behind on the second. Older versions read the first word only.
struct Record {
  std::optional<std::string> backend;
  std::optional<std::string> left_behind;
};

// A record that cannot be read fails: going on without it could put secrets where no read
// looks for them. A missing one is no record.
std::expected<Record, std::string> read_record_file(const fs::path& folder) {
  const auto text = TRY(private_file::read(folder, RECORD_FILE, MAX_CREDENTIAL_RECORD_BYTES));
  std::istringstream in(text.value_or(""));
  Record record;
  std::string name;
  if (in >> name) record.backend = name;
  if (record.backend && in >> name && name != *record.backend) record.left_behind = name;
  return record;
}

std::expected<void, std::string> write_record(const fs::path& folder, const Record& record) {
  std::string text = record.backend.value_or("") + "\n";
  if (record.left_behind) text += *record.left_behind + "\n";
  return private_file::replace(folder, RECORD_FILE, text);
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

// Every secret that comes out of a store or goes into one is a live secret of the program: no
// diagnostic line may show it (platform/diagnostics.hpp).
class Remembering final : public Store {
 public:
  explicit Remembering(std::unique_ptr<Store> to) : to_(std::move(to)) {}
  std::string_view backend() const override { return to_->backend(); }
  std::expected<std::optional<std::string>, std::string> read(std::string_view item) override {
    auto secret = to_->read(item);
    if (secret && *secret) diagnostics::keep_secret_text(**secret);
    return secret;
  }
  std::expected<void, std::string> write(std::string_view item, std::string_view secret) override {
    diagnostics::keep_secret_text(secret);
    return to_->write(item, secret);
  }
  std::expected<void, std::string> remove(std::string_view item) override {
    return to_->remove(item);
  }

 private:
  std::unique_ptr<Store> to_;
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
      // The backend recorded so far may hold secrets that nothing reads from now on: noted,
      // so that the start-up clean-up removes them.
      const Record record{.backend = std::string(backend_->backend()), .left_behind = record_};
      TRY(write_record(folder_, record));
      record_ = record.backend;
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

std::expected<std::unique_ptr<Store>, std::string> open_backing_store(const fs::path& folder) {
  {
    std::lock_guard lock(override_mutex);
    if (override_store) return std::make_unique<Forwarding>(override_store);
  }
  std::optional<std::string> record = TRY(read_record_file(folder)).backend;
  // An explicit choice wins over the record (and replaces it at the next write); otherwise the
  // recorded backend is used, and one that is unavailable is an error, never a quiet switch.
  std::optional<std::string> chosen = environment(CHOICE_VARIABLE);
  if (!chosen) chosen = record;
  if (!chosen) return std::make_unique<Recorded>(folder, std::nullopt, nullptr);
  auto backend = TRY(open_backend(folder, *chosen));
  return std::make_unique<Recorded>(folder, std::move(record), std::move(backend));
}

}  // namespace

std::expected<std::unique_ptr<Store>, std::string> open_store(const fs::path& folder) {
  auto store = TRY(open_backing_store(folder));
  return std::make_unique<Remembering>(std::move(store));
}

std::optional<std::string> damaged_file(const fs::path& folder) {
  {
    std::lock_guard lock(override_mutex);
    if (override_store) return std::nullopt;
  }
  const auto record = read_record_file(folder);
  if (!record) return std::nullopt;
  std::optional<std::string> chosen = environment(CHOICE_VARIABLE);
  if (!chosen) chosen = record->backend;
  if (chosen != FILE_BACKEND) return std::nullopt;
  return file_store_damage(folder);
}

std::expected<void, std::string> remove_left_behind(const fs::path& folder,
                                                    std::span<const std::string_view> items) {
  {
    std::lock_guard lock(override_mutex);
    if (override_store) return {};
  }
  Record record = TRY(read_record_file(folder));
  if (!record.backend) return {};
  // Chosen but not yet recorded: the recorded backend is still the one to come back to.
  if (auto chosen = environment(CHOICE_VARIABLE); chosen && *chosen != *record.backend) return {};
  std::optional<std::string> other = record.left_behind;
  std::error_code ec;
  if (!other && *record.backend == SECRET_SERVICE && fs::exists(folder / FILE_STORE_NAME, ec))
    other = std::string(FILE_BACKEND);
  if (!other) return {};
  // Without a configured bus there is no keyring to reach, and asking would start a bus.
  if (*other == SECRET_SERVICE && !environment("DBUS_SESSION_BUS_ADDRESS")) return {};
  auto store = TRY(open_backend(folder, *other));
  for (const std::string_view item : items)
    if (auto removed = store->remove(item); !removed) return removed;
  if (!record.left_behind) return {};
  record.left_behind.reset();
  return write_record(folder, record);
}

void set_store_override(std::shared_ptr<Store> store) {
  std::lock_guard lock(override_mutex);
  override_store = std::move(store);
}

}  // namespace platform::credentials
