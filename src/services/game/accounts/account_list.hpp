#pragma once
// The operations behind the page's account commands: rename the active account, list the
// accounts, add an offline one, switch and remove.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "models/launcher_account.hpp"

namespace services::game::accounts {

inline constexpr std::string_view ACCOUNT_NOT_FOUND = "Аккаунт не найден.";

// The trimmed Minecraft name, else the Ely.by name, else the nickname, else "—".
std::string launcher_account_label(const models::launcher_account::Profile& p);
// "microsoft", "ely" or "offline".
std::string launcher_account_kind(const models::launcher_account::Profile& p);

std::expected<void, std::string> set_profile(const std::string& nickname);
// Microsoft accounts first, then Ely.by, then offline; by lower-cased label inside a kind.
std::expected<std::vector<models::launcher_account::LauncherAccountSummary>, std::string>
list_launcher_accounts();
std::expected<void, std::string> add_launcher_account(const std::optional<std::string>& nickname);
std::expected<void, std::string> switch_launcher_account(const std::string& account_id);
std::expected<void, std::string> remove_launcher_account(const std::string& account_id);

}  // namespace services::game::accounts
