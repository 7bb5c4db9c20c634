#pragma once
// Reading the active account (profile.json in the launcher data folder).
#include <expected>
#include <string>

#include "models/launcher_account.hpp"

namespace services::game::accounts {

// The content of profile.json; the empty profile when the file does not exist.
std::expected<models::launcher_account::Profile, std::string> read_profile_from_disk();

// The active account's profile, as the launch reads it.
std::expected<models::launcher_account::Profile, std::string> get_profile();

}  // namespace services::game::accounts
