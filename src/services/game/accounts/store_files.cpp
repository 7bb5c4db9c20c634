#include "services/game/accounts/store_files.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <optional>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/random_text.hpp"
#include "infra/try.hpp"
#include "services/game/accounts/platform_tokens.hpp"
#include "services/game/accounts/token_vault.hpp"

namespace services::game::accounts {
namespace {

namespace fs = std::filesystem;
using models::launcher_account::LauncherAccountsStore;
using models::launcher_account::Profile;

constexpr const char* PROFILE_FILE = "profile.json";
constexpr const char* ACCOUNTS_FILE = "accounts.json";

// The messages of one file's failures.
struct FileMessages {
  const char* read;
  const char* parse;
  const char* write;
};
constexpr FileMessages PROFILE_MESSAGES{
    "Ошибка чтения профиля: ", "Ошибка разбора профиля: ", "Не удалось сохранить профиль: "};
constexpr FileMessages ACCOUNTS_MESSAGES{
    "Ошибка чтения accounts.json: ", "Ошибка разбора accounts.json: ",
    "Не удалось сохранить accounts.json: "};

template <class T>
std::expected<T, std::string> prefixed(const char* prefix, std::expected<T, std::string> r) {
  if (!r) return std::unexpected(prefix + r.error());
  return r;
}

// Every profile of a record with the prefix of its filing key.
template <class F>
void for_each_profile(Profile& p, F&& f) {
  f(std::string_view{}, p);
}
template <class F>
void for_each_profile(LauncherAccountsStore& s, F&& f) {
  for (auto& entry : s.accounts) f(entry.id + ":", entry.profile);
}

// The record of the file with its tokens filled in from the vault, and whether the file held
// any in clear (which take precedence).
template <class Record>
std::expected<std::pair<Record, bool>, std::string> read_with_tokens(const fs::path& data,
                                                                     const char* file,
                                                                     const FileMessages& m) {
  const std::string text = TRY(
      prefixed(m.read, infra::file_text::read_text(data / file, infra::file_text::File::state)));
  Record record = TRY(prefixed(m.parse, json::read<Record>(text)));
  auto vault = TRY(prefixed(m.read, open_vault(data)));
  const nlohmann::json filed = TRY(prefixed(m.read, read_item(*vault, file)));
  bool in_clear = false;
  for_each_profile(record, [&](std::string_view prefix, Profile& p) {
    in_clear = in_clear || has_tokens(p);
    Profile safe = p;
    take_tokens(safe);
    auto found = filed.find(profile_key(prefix, safe));
    if (found != filed.end()) fill_tokens(p, *found);
  });
  return std::pair{std::move(record), in_clear};
}

// The record's tokens by filing key, taken out of it; a profile without tokens files nothing.
template <class Record>
nlohmann::json take_filed_tokens(Record& record) {
  nlohmann::json filed = nlohmann::json::object();
  for_each_profile(record, [&](std::string_view prefix, Profile& p) {
    nlohmann::json tokens = take_tokens(p);
    if (!tokens.empty()) filed[profile_key(prefix, p)] = std::move(tokens);
  });
  return filed;
}

// The entries of the item that belong to the record's profiles.
template <class Record>
nlohmann::json referenced_entries(const nlohmann::json& item, Record record) {
  nlohmann::json kept = nlohmann::json::object();
  for_each_profile(record, [&](std::string_view prefix, Profile& p) {
    take_tokens(p);
    const std::string key = profile_key(prefix, p);
    if (auto found = item.find(key); found != item.end()) kept[key] = *found;
  });
  return kept;
}

template <class Record>
std::optional<Record> record_on_disk(const fs::path& path) {
  auto text = infra::file_text::read_text(path, infra::file_text::File::state);
  if (!text) return std::nullopt;
  auto parsed = json::read<Record>(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Files the record's tokens in the vault beside those of the file now on disk, replaces the
// file with the record holding null tokens, then leaves the record's tokens alone in the vault.
template <class Record>
std::expected<void, std::string> write_with_tokens(const fs::path& data, const char* file,
                                                   const FileMessages& m, Record record) {
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) return std::unexpected("Не удалось создать папку: " + ec.message());
  const nlohmann::json filed = take_filed_tokens(record);
  auto vault = TRY(prefixed(m.write, open_vault(data)));
  nlohmann::json staged = filed;
  const auto old = read_item(*vault, file);
  if (old) {
    if (auto current = record_on_disk<Record>(data / file)) {
      const nlohmann::json on_disk = referenced_entries(*old, *current);
      for (const auto& [key, tokens] : on_disk.items())
        if (!staged.contains(key)) staged[key] = tokens;
    }
  }
  if (!old || staged != *old) TRY(prefixed(m.write, write_item(*vault, file, staged)));
  TRY(prefixed(m.write, infra::fs_atomic::replace_whole(data / file, json::write_pretty(record))));
  // The save stands once the file is in place; tokens a failed clean-up leaves behind are
  // removed by the next write or at the next start.
  if (staged != filed) infra::ignore_failure(write_item(*vault, file, filed));
  return {};
}

// Removes the item's entries that the file on disk does not refer to (all of them when there
// is no file). A file that cannot be read keeps its tokens, as it keeps its content.
template <class Record>
std::expected<void, std::string> drop_unreferenced_tokens(const fs::path& data, const char* file,
                                                          const FileMessages& m) {
  auto vault = TRY(prefixed(m.read, open_vault(data)));
  const nlohmann::json old = TRY(prefixed(m.read, read_item(*vault, file)));
  if (old.empty()) return {};
  nlohmann::json kept = nlohmann::json::object();
  if (infra::fs_query::exists(data / file)) {
    const auto current = record_on_disk<Record>(data / file);
    if (!current) return {};
    kept = referenced_entries(old, *current);
  }
  if (kept == old) return {};
  return prefixed(m.write, write_item(*vault, file, kept));
}

}  // namespace

namespace {

std::recursive_mutex store_mutex;
// Both guarded by `store_mutex`: how deep its holder has taken it, and the lock file it holds.
int store_depth = 0;
std::optional<infra::UniqueFd> store_file_lock;

// The data folder is made for it: the first write of a new folder takes its turn as well.
std::expected<infra::UniqueFd, std::string> lock_store_file() {
  const fs::path data = TRY(app::paths::launcher_data_dir());
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) return std::unexpected("Не удалось создать папку данных: " + ec.message());
  const fs::path file = store_lock_file(data);
  auto held = infra::file_lock::lock(file, infra::file_lock::Kind::exclusive);
  if (!held)
    return std::unexpected(
        infra::file_lock::failure_message("хранилище аккаунтов", file, held.error()));
  return held;
}

}  // namespace

std::expected<StoreLock, std::string> lock_store() {
  store_mutex.lock();
  if (store_depth == 0) {
    auto held = lock_store_file();
    if (!held) {
      store_mutex.unlock();
      return std::unexpected(held.error());
    }
    store_file_lock = std::move(*held);
  }
  ++store_depth;
  return StoreLock();
}

StoreLock::~StoreLock() {
  if (!held_) return;
  if (--store_depth == 0) store_file_lock.reset();
  store_mutex.unlock();
}

fs::path store_lock_file(const fs::path& data_dir) { return data_dir / "accounts.lock"; }

std::string new_account_id() { return "la_" + infra::random_text::alphanumeric(16); }

std::expected<Profile, std::string> read_profile_from_disk() {
  const auto lock = TRY(lock_store());
  const fs::path data = TRY(app::paths::launcher_data_dir());
  if (!infra::fs_query::exists(data / PROFILE_FILE)) return Profile{};
  auto [profile, in_clear] = TRY(read_with_tokens<Profile>(data, PROFILE_FILE, PROFILE_MESSAGES));
  if (in_clear) {
    // The read stands with the values it found even when the safe rewrite fails.
    if (auto rewritten = persist_profile_json(profile); !rewritten) return profile;
  }
  return profile;
}

std::expected<void, std::string> persist_profile_json(const Profile& p) {
  const auto lock = TRY(lock_store());
  const fs::path data = TRY(app::paths::launcher_data_dir());
  return write_with_tokens(data, PROFILE_FILE, PROFILE_MESSAGES, p);
}

std::expected<LauncherAccountsStore, std::string> load_accounts_store() {
  const auto lock = TRY(lock_store());
  const fs::path data = TRY(app::paths::launcher_data_dir());
  if (!infra::fs_query::exists(data / ACCOUNTS_FILE)) {
    Profile profile = TRY(read_profile_from_disk());
    LauncherAccountsStore store;
    store.active_id = new_account_id();
    store.accounts.push_back({*store.active_id, std::move(profile)});
    TRY(save_accounts_store(store));
    return store;
  }
  auto [store, in_clear] =
      TRY(read_with_tokens<LauncherAccountsStore>(data, ACCOUNTS_FILE, ACCOUNTS_MESSAGES));
  if (in_clear) {
    if (auto rewritten = save_accounts_store(store); !rewritten) return store;
  }
  return store;
}

std::expected<void, std::string> save_accounts_store(const LauncherAccountsStore& store) {
  const auto lock = TRY(lock_store());
  const fs::path data = TRY(app::paths::launcher_data_dir());
  return write_with_tokens(data, ACCOUNTS_FILE, ACCOUNTS_MESSAGES, store);
}

std::expected<void, std::string> save_accounts(const LauncherAccountsStore& store) {
  const auto lock = TRY(lock_store());
  TRY(save_accounts_store(store));
  const auto* active = active_entry(store);
  return persist_profile_json(active ? active->profile : Profile{});
}

const models::launcher_account::LauncherAccountEntry* active_entry(
    const LauncherAccountsStore& store) {
  if (!store.active_id) return nullptr;
  const auto found = std::ranges::find_if(
      store.accounts, [&](const auto& entry) { return entry.id == *store.active_id; });
  return found == store.accounts.end() ? nullptr : &*found;
}

std::expected<void, std::string> remove_unreferenced_tokens() {
  const auto lock = TRY(lock_store());
  const fs::path data = TRY(app::paths::launcher_data_dir());
  // Every item of this folder, in a backend the choice of store has left behind.
  constexpr std::array<std::string_view, 4> items{
      PROFILE_FILE, ACCOUNTS_FILE, PLATFORM_ACCESS_TOKEN_ITEM, PLATFORM_REFRESH_TOKEN_ITEM};
  const auto left_behind = remove_left_behind_tokens(data, items);
  TRY(drop_unreferenced_tokens<Profile>(data, PROFILE_FILE, PROFILE_MESSAGES));
  TRY(drop_unreferenced_tokens<LauncherAccountsStore>(data, ACCOUNTS_FILE, ACCOUNTS_MESSAGES));
  return left_behind;
}

}  // namespace services::game::accounts
