/*
 * Reads and replaces profiles inside the accounts store, finding the entry by account id, by a
 * player's uuid or by being the active one. Each operation holds the store lock from its load to
 * its save, and relies on that lock being re-entrant because the load and save functions take it
 * too. Changes go through save_accounts, which keeps profile.json in line with the active entry.
 */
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

// An id of nothing but whitespace counts as missing, so it is not used to pick an entry.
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

// The store a complete profile is saved into. In a folder that holds neither file the profile
// becomes the first account, without the empty one a read would have made.
std::expected<LauncherAccountsStore, std::string> store_for_save() {
  const auto data = TRY(app::paths::launcher_data_dir());
  std::error_code ec;
  if (!std::filesystem::exists(data / "accounts.json", ec) &&
      !std::filesystem::exists(data / "profile.json", ec))
    return LauncherAccountsStore{};
  return load_accounts_store();
}

}  // namespace

std::string uuid_key(std::string_view text) {
  // Brings differently written forms of one id together: " AB-12" and "ab12" both become "ab12".
  std::string key = infra::text::unicode_lower(infra::text::trim(text));
  std::erase(key, '-');
  return key;
}

std::expected<ActiveAccount, std::string> get_active_account() {
  const auto lock = TRY(lock_store());
  const auto data = TRY(app::paths::launcher_data_dir());
  std::error_code ec;
  // Has to be asked before the load, which creates accounts.json when it is missing. A failed load
  // of a list that was already there falls back to profile.json; a failure while making the first
  // list is returned as the error.
  const bool listed = std::filesystem::exists(data / "accounts.json", ec);
  auto store = load_accounts_store();
  if (!listed && !store) return std::unexpected(store.error());
  if (store)
    if (const auto* active = active_entry(*store))
      return ActiveAccount{active->id, active->profile};
  // A list that cannot be read, or names no active entry, leaves its copy to tell.
  return ActiveAccount{.id = {}, .profile = TRY(read_profile_from_disk())};
}

std::expected<Profile, std::string> get_profile() { return TRY(get_active_account()).profile; }

std::expected<Profile, std::string> read_account(const std::string& id) {
  const auto lock = TRY(lock_store());
  const LauncherAccountsStore store = TRY(load_accounts_store());
  const auto entry =
      std::ranges::find_if(store.accounts, [&](const auto& e) { return e.id == id; });
  if (entry == store.accounts.end()) return std::unexpected(std::string(ACCOUNT_NOT_FOUND));
  return entry->profile;
}

std::expected<Profile, std::string> update_account(const std::string& id,
                                                   const std::function<bool(Profile&)>& change) {
  const auto lock = TRY(lock_store());
  LauncherAccountsStore store = TRY(load_accounts_store());
  const auto entry =
      std::ranges::find_if(store.accounts, [&](const auto& e) { return e.id == id; });
  if (entry == store.accounts.end()) return std::unexpected(std::string(ACCOUNT_NOT_FOUND));
  // The callback edits a copy while the lock is held. When it answers false the function returns
  // without saving, so the stored entry stays as it was.
  Profile p = entry->profile;
  if (!change(p)) return p;
  // Only the entry changes, not active_id: a result that arrives after a switch does not make its
  // account active again.
  entry->profile = p;
  TRY(save_accounts(store));
  return p;
}

std::expected<void, std::string> save_full_profile(const Profile& p) {
  const auto lock = TRY(lock_store());
  LauncherAccountsStore store = TRY(store_for_save());
  auto match = store.accounts.end();
  // A usable Minecraft id decides alone. If no entry has it, the Ely.by id is not tried, even when
  // the profile carries one.
  if (usable(p.mc_uuid))
    match = find_by(store, &Profile::mc_uuid, *p.mc_uuid);
  else if (usable(p.ely_uuid))
    match = find_by(store, &Profile::ely_uuid, *p.ely_uuid);
  const bool identified = usable(p.mc_uuid) || usable(p.ely_uuid);
  // Only a profile without any usable id falls back to the active entry. One that has an id but no
  // match is a different account, so it gets an entry of its own instead of overwriting the active
  // one.
  if (match == store.accounts.end() && !identified && store.active_id)
    match = std::ranges::find_if(store.accounts,
                                 [&](const auto& entry) { return entry.id == *store.active_id; });
  if (match != store.accounts.end()) {
    // The entry keeps its account id while its profile is replaced whole, so the caller must pass
    // a complete profile.
    match->profile = p;
    store.active_id = match->id;
  } else {
    store.accounts.push_back({new_account_id(), p});
    store.active_id = store.accounts.back().id;
  }
  return save_accounts(store);
}

std::expected<void, std::string> save_active_profile(const Profile& p) {
  const auto lock = TRY(lock_store());
  LauncherAccountsStore store = TRY(store_for_save());
  // Uuids are not compared here, so the active account can lose or change its ids without the save
  // landing in another entry. With no active_id, or one that names no entry, the search ends empty
  // and a new entry is made.
  const auto active = std::ranges::find_if(store.accounts, [&](const auto& entry) {
    return store.active_id && entry.id == *store.active_id;
  });
  if (active != store.accounts.end()) {
    active->profile = p;
  } else {
    store.accounts.push_back({new_account_id(), p});
    store.active_id = store.accounts.back().id;
  }
  return save_accounts(store);
}

}  // namespace services::game::accounts
