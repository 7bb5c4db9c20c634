#pragma once
// Account credentials at rest. The seven `*_token` fields of a profile never go into
// accounts.json or profile.json: each file has one credential-store item that holds them,
// each profile's tokens filed under the SHA-256 of that profile without its tokens (prefixed
// with the entry id in accounts.json). Tokens thus only ever return to the account they were
// stored with, and the item keeps the tokens of the file now on disk until its replacement is
// in place, so a write that fails halfway never pairs one account with another's tokens; once
// the new file is in place, the item holds its tokens alone.
//
// A damaged credential file takes no account away: its reads give no token, so that whatever
// needs none (an offline account, the list of accounts) goes on, while every write of a token
// refuses on it, so that nothing is written over what may still be recovered from it. An
// account that cannot do without its tokens says why (missing_tokens_failure).
#include <expected>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "models/launcher_account.hpp"
#include "platform/credential_store.hpp"

namespace services::game::accounts {

// The store of the launcher data folder `data_dir` (its folder "credentials").
std::expected<std::unique_ptr<platform::credentials::Store>, std::string> open_vault(
    const std::filesystem::path& data_dir);

// Removes `items` from a credential backend a changed choice of store left behind.
std::expected<void, std::string> remove_left_behind_tokens(const std::filesystem::path& data_dir,
                                                           std::span<const std::string_view> items);

// The profile's present tokens as a JSON object (field name to value), the profile left
// without them.
nlohmann::json take_tokens(models::launcher_account::Profile& profile);
// Fills every absent token from such an object.
void fill_tokens(models::launcher_account::Profile& profile, const nlohmann::json& tokens);
// True when a token is present (read from a file written with credentials in clear).
bool has_tokens(const models::launcher_account::Profile& profile);

// Why the profile, which names a Microsoft or an Ely.by identity, holds none of its tokens,
// when the credential file they are kept in is damaged; none otherwise.
std::optional<std::string> missing_tokens_failure(const models::launcher_account::Profile& p);

// The filing key of a profile that holds no tokens.
std::string profile_key(std::string_view prefix, const models::launcher_account::Profile& safe);

// The item as a JSON object (empty when it does not exist).
std::expected<nlohmann::json, std::string> read_item(platform::credentials::Store& vault,
                                                     std::string_view item);
// Replaces the item; an empty object removes it.
std::expected<void, std::string> write_item(platform::credentials::Store& vault,
                                            std::string_view item, const nlohmann::json& filed);

}  // namespace services::game::accounts
