#include "services/game/accounts/active_profile.hpp"

#include <algorithm>
#include <filesystem>

#include "app/paths.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/accounts/account_list.hpp"

namespace services::game::accounts {
namespace {

using models::launcher_account::LauncherAccountsStore;
using models::launcher_account::Profile;
using UuidField = std::optional<std::string> Profile::*;

bool usable(const std::optional<std::string>& text) {
  return text && !infra::text::trim(*text).empty();
}

// The first entry whose field has the same key as `value`; an entry without the field never
// matches.
std::vector<models::launcher_account::LauncherAccountEntry>::iterator find_by(
    LauncherAccountsStore& store, UuidField field, const std::string& value) {
  const std::string key = uuid_key(value);
  return std::ranges::find_if(store.accounts, [&](const auto& entry) {
    return entry.profile.*field && uuid_key(*(entry.profile.*field)) == key;
  });
}

}  // namespace

std::string uuid_key(std::string_view text) {
  std::string key = infra::text::unicode_lower(infra::text::trim(text));
  std::erase(key, '-');
  return key;
}

std::expected<Profile, std::string> get_profile() {
  const auto lock = TRY(lock_store());
  const auto data = TRY(app::paths::launcher_data_dir());
  std::error_code ec;
  if (!std::filesystem::exists(data / "accounts.json", ec)) TRY(load_accounts_store());
  return read_profile_from_disk();
}

std::expected<ActiveAccount, std::string> get_active_account() {
  const auto lock = TRY(lock_store());
  ActiveAccount active{.id = {}, .profile = TRY(get_profile())};
  const LauncherAccountsStore store = TRY(load_accounts_store());
  if (store.active_id && std::ranges::any_of(store.accounts, [&](const auto& entry) {
        return entry.id == *store.active_id;
      }))
    active.id = *store.active_id;
  return active;
}

std::expected<Profile, std::string> read_account(const std::string& id) {
  const auto lock = TRY(lock_store());
  const LauncherAccountsStore store = TRY(load_accounts_store());
  const auto entry =
      std::ranges::find_if(store.accounts, [&](const auto& e) { return e.id == id; });
  if (entry == store.accounts.end()) return std::unexpected(std::string(ACCOUNT_NOT_FOUND));
  if (store.active_id == id) return read_profile_from_disk();
  return entry->profile;
}

std::expected<Profile, std::string> update_account(const std::string& id,
                                                   const std::function<bool(Profile&)>& change) {
  const auto lock = TRY(lock_store());
  LauncherAccountsStore store = TRY(load_accounts_store());
  const auto entry =
      std::ranges::find_if(store.accounts, [&](const auto& e) { return e.id == id; });
  if (entry == store.accounts.end()) return std::unexpected(std::string(ACCOUNT_NOT_FOUND));
  const bool active = store.active_id == id;
  Profile p = active ? TRY(read_profile_from_disk()) : entry->profile;
  if (!change(p)) return p;
  entry->profile = p;
  if (active) TRY(persist_profile_json(p));
  TRY(save_accounts_store(store));
  return p;
}

std::expected<void, std::string> save_full_profile(const Profile& p) {
  const auto lock = TRY(lock_store());
  TRY(persist_profile_json(p));
  LauncherAccountsStore store = TRY(load_accounts_store());
  auto match = store.accounts.end();
  if (usable(p.mc_uuid))
    match = find_by(store, &Profile::mc_uuid, *p.mc_uuid);
  else if (usable(p.ely_uuid))
    match = find_by(store, &Profile::ely_uuid, *p.ely_uuid);
  const bool identified = usable(p.mc_uuid) || usable(p.ely_uuid);
  if (match == store.accounts.end() && !identified && store.active_id)
    match = std::ranges::find_if(store.accounts,
                                 [&](const auto& entry) { return entry.id == *store.active_id; });
  if (match != store.accounts.end()) {
    match->profile = p;
    store.active_id = match->id;
  } else {
    store.accounts.push_back({new_account_id(), p});
    store.active_id = store.accounts.back().id;
  }
  return save_accounts_store(store);
}

std::expected<void, std::string> save_active_profile(const Profile& p) {
  const auto lock = TRY(lock_store());
  TRY(persist_profile_json(p));
  LauncherAccountsStore store = TRY(load_accounts_store());
  const auto active = std::ranges::find_if(store.accounts, [&](const auto& entry) {
    return store.active_id && entry.id == *store.active_id;
  });
  if (active != store.accounts.end()) {
    active->profile = p;
  } else {
    store.accounts.push_back({new_account_id(), p});
    store.active_id = store.accounts.back().id;
  }
  return save_accounts_store(store);
}

}  // namespace services::game::accounts
