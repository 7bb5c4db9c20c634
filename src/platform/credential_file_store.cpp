// The file backend of the credential store.
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "infra/try.hpp"
#include "platform/credential_backends.hpp"
#include "platform/private_file.hpp"

namespace platform::credentials {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view FILE_NAME = FILE_STORE_NAME;

// One lock for every file store of the process: a write reads, changes and replaces the file.
// Between processes (the window and the command tool) a lock file beside it takes their turns.
std::mutex file_mutex;
constexpr std::string_view LOCK_NAME = "credentials.lock";
constexpr std::string_view LOCK_WHAT = "хранилище учётных данных";

// Shared by load and file_store_damage, so a refused call and the check report damage in the same
// words.
std::string damage_message(const fs::path& folder) {
  return "Файл учётных данных " + (folder / FILE_NAME).string() +
         " повреждён (в нём не объект JSON) и оставлен как есть";
}

class FileStore final : public Store {
 public:
  explicit FileStore(fs::path folder) : folder_(std::move(folder)) {}
  std::string_view backend() const override { return FILE_BACKEND; }

  std::expected<std::optional<std::string>, std::string> read(std::string_view item) override {
    std::lock_guard lock(file_mutex);
    auto items = TRY(load());
    auto found = items.find(item);
    // An item whose value is not a string counts as absent.
    if (found == items.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  }

  std::expected<void, std::string> write(std::string_view item, std::string_view secret) override {
    std::lock_guard lock(file_mutex);
    // The folder comes first because the lock file lives in it.
    TRY(private_file::ensure_folder(folder_));
    const auto others = TRY(private_file::HeldLock::take(folder_, LOCK_NAME, LOCK_WHAT));
    // Loaded only once both locks are held: were it read earlier, an item another process stored
    // in between would be dropped by the replace below.
    auto items = TRY(load());
    items[std::string(item)] = std::string(secret);
    return private_file::replace(folder_, FILE_NAME, items.dump(2));
  }

  std::expected<void, std::string> remove(std::string_view item) override {
    std::lock_guard lock(file_mutex);
    // Without its folder nothing is stored yet, and nothing is written.
    std::error_code ec;
    // When the check itself fails, ec is set and the removal goes on, so an unreachable folder is
    // not taken for an empty one.
    if (!fs::exists(folder_, ec) && !ec) return {};
    const auto others = TRY(private_file::HeldLock::take(folder_, LOCK_NAME, LOCK_WHAT));
    auto items = TRY(load());
    if (items.erase(std::string(item)) == 0) return {};
    return private_file::replace(folder_, FILE_NAME, items.dump(2));
  }

 private:
  // Expects the caller to hold file_mutex. A missing file gives an empty object, which the first
  // write then adds to.
  std::expected<nlohmann::json, std::string> load() const {
    auto text = TRY(private_file::read(folder_, FILE_NAME, MAX_CREDENTIAL_FILE_BYTES));
    if (!text) return nlohmann::json::object();
    // With exceptions off, bad JSON gives a discarded value, which is no object either, so broken
    // text, an empty file and a bare [] all end in the damage message.
    auto items = nlohmann::json::parse(*text, nullptr, false);
    if (!items.is_object()) return std::unexpected(damage_message(folder_));
    return items;
  }

  fs::path folder_;
};

}  // namespace

std::unique_ptr<Store> file_store(fs::path folder) {
  return std::make_unique<FileStore>(std::move(folder));
}

// Reads by itself rather than through load, which would return failed reads and damage alike as an
// error text.
std::optional<std::string> file_store_damage(const fs::path& folder) {
  std::lock_guard lock(file_mutex);
  const auto text = private_file::read(folder, FILE_NAME, MAX_CREDENTIAL_FILE_BYTES);
  if (!text || !*text || nlohmann::json::parse(**text, nullptr, false).is_object())
    return std::nullopt;
  return damage_message(folder);
}

}  // namespace platform::credentials
