#pragma once
// The signed-in Microsoft account's skins and capes on the Minecraft services API: listing,
// switching, hiding, uploading and copying another player's skin. A refused token (401) is
// renewed once per command, whichever of its requests meets it first, and that request is
// repeated once; a token the services refuse even then ends the command with
// SESSION_EXPIRED_SIGN_IN_AGAIN. Every request ends within the command's time limit.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/body_bounds.hpp"
#include "services/skins/account_records.hpp"
#include "services/skins/retry_fetch.hpp"
#include "services/skins/session_renewal.hpp"
#include "services/skins/texture_records.hpp"

namespace services::skins {

// What a request answers for a refused token, inside a command until its one renewal is used.
inline constexpr std::string_view MC_TOKEN_EXPIRED = "MC_TOKEN_EXPIRED";
inline constexpr std::string_view SESSION_EXPIRED_SIGN_IN_AGAIN =
    "Сессия Minecraft истекла. Войдите снова через Microsoft.";
// Larger files are refused before any account or network access.
inline constexpr std::uint64_t MAX_SKIN_UPLOAD_BYTES = infra::body_bounds::MAX_SKIN_FILE_BYTES;

// What the commands call out to: the login renewal, the retry waits of texture fetches and the
// time limit of each request to the account's profile.
struct AccountServices {
  RenewSession renew = renew_minecraft_session;
  Wait wait = sleep_wait();
  std::chrono::milliseconds request_limit = REQUEST_TIME_LIMIT;
};
const AccountServices& default_account_services();

McSkinInfo map_mc_skin_info(const McAuthSkin& skin);
McCapeInfo map_mc_cape_info(const McAuthCape& cape);
std::string mc_skin_variant_to_api(std::string_view variant);
std::string mc_skin_variant_from_textures(const McTextureUrl& skin);
// Trimmed and lower-cased: "slim", anything else (blank included) "classic".
std::string mc_upload_variant(std::string_view variant);

std::expected<McAuthProfile, std::string> fetch_mc_auth_profile(
    const std::string& token, std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);
std::expected<std::vector<McSkinInfo>, std::string> fetch_mc_skins_with_token(
    const std::string& token, std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);
std::expected<std::vector<McCapeInfo>, std::string> fetch_mc_capes_with_token(
    const std::string& token, std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);
std::expected<void, std::string> post_mc_skin_from_url(
    const std::string& token, const std::string& url, const std::string& variant,
    std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);
std::expected<void, std::string> post_mc_skin_upload(
    const std::string& token, const std::string& bytes, const std::string& variant,
    std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);

std::expected<std::vector<McSkinInfo>, std::string> fetch_mc_skins_resilient(
    const AccountServices& services = default_account_services());
std::expected<std::vector<McCapeInfo>, std::string> fetch_mc_capes_resilient(
    const AccountServices& services = default_account_services());
// Absent or blank: hide the active cape. Answers the cape list read again.
std::expected<std::vector<McCapeInfo>, std::string> set_mc_active_cape(
    const std::optional<std::string>& cape_id,
    const AccountServices& services = default_account_services());

// Each answers the PNG bytes of the skin to show afterwards. A change the services took stays
// a success when its preview cannot be had: the upload then shows the file it sent.
std::expected<std::string, std::string> apply_mc_skin_from_library(
    std::string_view skin_id, const AccountServices& services = default_account_services());
std::expected<std::string, std::string> apply_mc_skin_from_username(
    std::string_view name, const AccountServices& services = default_account_services());
std::expected<std::string, std::string> upload_mc_skin_from_file(
    std::string_view file_path, std::string_view variant,
    const AccountServices& services = default_account_services());

// The page's copy command: none for a blank name or a player without a skin.
std::expected<std::optional<std::string>, std::string> apply_mc_skin_by_username(
    std::string_view name, const AccountServices& services = default_account_services());

}  // namespace services::skins
