#pragma once
// The active account: reading it, and storing a complete profile after a sign-in, a renewal,
// a sign-out or a nickname change.
#include <expected>
#include <string>

#include "models/launcher_account.hpp"
#include "services/game/accounts/store_files.hpp"

namespace services::game::accounts {

// The active account's profile, tokens included. Creates accounts.json from profile.json when
// it does not exist yet; an existing accounts.json is not read.
std::expected<models::launcher_account::Profile, std::string> get_profile();

// Writes the profile to profile.json, then into the accounts.json entry of the same Minecraft
// id (else the same Ely.by id, else the active entry), which becomes the active one.
std::expected<void, std::string> save_full_profile(const models::launcher_account::Profile& p);

// Writes the profile to profile.json and into the active accounts.json entry only (a new
// active entry when none is active), never into another entry that happens to match.
std::expected<void, std::string> save_active_profile(const models::launcher_account::Profile& p);

// Uuid key for matching: trimmed, full Unicode lower case, without "-".
std::string uuid_key(std::string_view text);

}  // namespace services::game::accounts
