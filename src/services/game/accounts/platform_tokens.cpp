/*
 * Opens the credential store of the launcher data folder anew for each call and handles the two
 * tokens in a fixed order, access token first. The first failure ends the call, and every step
 * reports under the message of its operation, including the search for the folder.
 */
#include "services/game/accounts/platform_tokens.hpp"

#include "app/paths.hpp"
#include "infra/try.hpp"
#include "services/game/accounts/token_vault.hpp"

namespace services::game::accounts {
namespace {

constexpr std::string_view READ_FAILED = "Не удалось прочитать токены Quarnel";
constexpr std::string_view WRITE_FAILED = "Не удалось сохранить токены Quarnel";
constexpr std::string_view REMOVE_FAILED = "Не удалось удалить токены Quarnel";

std::expected<std::unique_ptr<platform::credentials::Store>, std::string> vault() {
  const auto data = TRY(app::paths::launcher_data_dir());
  return open_vault(data);
}

}  // namespace

std::expected<PlatformTokens, std::string> read_platform_tokens() {
  using infra::step;
  auto store = TRY(step(READ_FAILED, vault()));
  PlatformTokens tokens;
  // If either read fails, the call returns the error and no tokens, not the one already read.
  tokens.access_token = TRY(step(READ_FAILED, store->read(PLATFORM_ACCESS_TOKEN_ITEM)));
  tokens.refresh_token = TRY(step(READ_FAILED, store->read(PLATFORM_REFRESH_TOKEN_ITEM)));
  return tokens;
}

std::expected<void, std::string> write_platform_tokens(std::string_view access_token,
                                                       std::string_view refresh_token) {
  using infra::step;
  // Checked before the store is opened, so an empty token leaves both stored items as they were.
  if (access_token.empty() || refresh_token.empty())
    return std::unexpected(std::string(WRITE_FAILED) + ": empty token");
  auto store = TRY(step(WRITE_FAILED, vault()));
  // A failure here returns before the refresh token is touched.
  TRY(step(WRITE_FAILED, store->write(PLATFORM_ACCESS_TOKEN_ITEM, access_token)));
  return step(WRITE_FAILED, store->write(PLATFORM_REFRESH_TOKEN_ITEM, refresh_token));
}

std::expected<void, std::string> remove_platform_tokens() {
  using infra::step;
  auto store = TRY(step(REMOVE_FAILED, vault()));
  // The refresh token is removed only once this removal has succeeded.
  TRY(step(REMOVE_FAILED, store->remove(PLATFORM_ACCESS_TOKEN_ITEM)));
  return step(REMOVE_FAILED, store->remove(PLATFORM_REFRESH_TOKEN_ITEM));
}

}  // namespace services::game::accounts
