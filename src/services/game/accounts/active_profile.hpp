#pragma once
// The active account: reading it, and storing a complete profile after a sign-in, a renewal,
// a sign-out or a nickname change.
#include <expected>
#include <functional>
#include <string>

#include "models/launcher_account.hpp"
#include "services/game/accounts/store_files.hpp"

namespace services::game::accounts {

// The active account's profile, tokens included: the active entry of accounts.json, or
// profile.json while the list cannot be read or names no active entry. Creates accounts.json
// from profile.json when it does not exist yet.
std::expected<models::launcher_account::Profile, std::string> get_profile();

// Writes the profile into the accounts.json entry of the same Minecraft id (else the same
// Ely.by id, else the active entry), which becomes the active one, then profile.json.
std::expected<void, std::string> save_full_profile(const models::launcher_account::Profile& p);

// Writes the profile into the active accounts.json entry only (a new active entry when none is
// active), never into another entry that happens to match, then profile.json.
std::expected<void, std::string> save_active_profile(const models::launcher_account::Profile& p);

// The active account: its entry id in accounts.json (empty when no entry is active) and its
// profile as get_profile reads it, read together.
struct ActiveAccount {
  std::string id;
  models::launcher_account::Profile profile;
};
std::expected<ActiveAccount, std::string> get_active_account();

// The stored profile of the account `id` (profile.json's while it is the active one), or
// ACCOUNT_NOT_FOUND.
std::expected<models::launcher_account::Profile, std::string> read_account(const std::string& id);

// Where a network result goes: into the account that asked for it, by its id, under the
// store's lock, whichever account is active by then (profile.json follows while it is the
// active one). `change` answers false to leave the account as it is. The account as stored
// afterwards, or ACCOUNT_NOT_FOUND when it was removed meanwhile.
std::expected<models::launcher_account::Profile, std::string> update_account(
    const std::string& id, const std::function<bool(models::launcher_account::Profile&)>& change);

// Uuid key for matching: trimmed, full Unicode lower case, without "-".
std::string uuid_key(std::string_view text);

}  // namespace services::game::accounts
