#include "services/game/runtime/session/launch_account.hpp"

#include <algorithm>
#include <iostream>

#include "infra/endpoints.hpp"
#include "infra/fill.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/auth/ely/authlib_injector.hpp"
#include "services/auth/ely/ely_account.hpp"
#include "services/auth/ely/ely_config.hpp"
#include "services/auth/login_client.hpp"
#include "services/auth/microsoft/ms_config.hpp"
#include "services/game/accounts/token_vault.hpp"
#include "services/game/arguments/dump.hpp"
#include "services/game/runtime/launch_prep/offline_uuid.hpp"
#include "services/game/runtime/session/ms_session.hpp"
#include "services/game/runtime/session/token_lifetime.hpp"

namespace services::game::runtime::session {
namespace {

// The words by which a message asks the user to sign in again.
constexpr std::string_view SIGN_IN_AGAIN = "Войдите снова";

namespace fs = std::filesystem;
using models::launcher_account::Profile;

constexpr std::string_view OFFLINE_JOIN_BLOCKED =
    "Войти в мир друга нельзя в офлайн-режиме. Войдите через Microsoft или Ely на вкладке "
    "Аккаунты.";

bool non_empty(const std::optional<std::string>& text) { return text && !text->empty(); }

std::string without_dashes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '-') out += c;
  return out;
}

void fill_session(arguments::LaunchPlaceholderValues& v, bool offline) {
  v.uuid = without_dashes(v.auth_uuid);
  v.session = offline ? "offline" : "token:" + v.access_token + ":" + v.uuid;
}

void tell(const AccountRequest& request, const std::string& line) {
  std::cerr << line << '\n';
  if (request.note) request.note(line);
}

// The game starts with the stored session of `service` (its name as the player knows it),
// which its service could not be asked about.
std::string unchecked_note(std::string_view service, const auth::ServiceFailure& why) {
  return infra::fill(
      "[Launch] Сессия {} не проверена: игра запускается с сохранённой сессией. Одиночная игра и "
      "LAN работают, сетевые серверы могут её не принять. Причина: {}",
      service, auth::loggable_message(why.message));
}

}  // namespace

std::string dashed_uuid(std::string_view uuid) {
  if (uuid.find('-') != std::string_view::npos || uuid.size() < 32) return std::string(uuid);
  const std::string_view u = uuid.substr(0, 32);
  return std::string(u.substr(0, 8)) + "-" + std::string(u.substr(8, 4)) + "-" +
         std::string(u.substr(12, 4)) + "-" + std::string(u.substr(16, 4)) + "-" +
         std::string(u.substr(20, 12));
}

std::string ely_authlib_api_root() {
  return infra::endpoints::url(infra::endpoints::ELY_AUTH) + "/api/authlib-injector";
}

std::expected<LaunchAccount, std::string> launch_account_for(const accounts::ActiveAccount& checked,
                                                             const AccountRequest& request) {
  const Profile& profile = checked.profile;
  if (auto missing = accounts::missing_tokens_failure(profile)) return std::unexpected(*missing);
  const bool joining =
      request.raw_server_address && !infra::text::trim(*request.raw_server_address).empty();
  auto dump = [&](std::string_view mode, std::string_view user_type, bool has_token,
                  std::string_view note) {
    arguments::write_launch_auth_dump(request.game_dir, request.version_id,
                                      request.raw_server_address, mode, user_type, has_token, false,
                                      note);
  };

  LaunchAccount account;
  auto& v = account.identity;
  v.microsoft_client_id = auth::microsoft::client_id();
  v.ely_client_id = auth::ely::client_id();
  account.offline = !non_empty(profile.ely_access_token) || *profile.ely_access_token == "0";
  if (non_empty(profile.ely_username))
    v.player_name = *profile.ely_username;
  else if (!profile.nickname.empty())
    v.player_name = profile.nickname;
  else
    v.player_name = DEFAULT_PLAYER_NAME;
  if (profile.ely_uuid)
    v.auth_uuid = dashed_uuid(*profile.ely_uuid);
  else
    v.auth_uuid = account.offline ? launch_prep::offline_uuid_from_username(v.player_name)
                                  : std::string(ZERO_UUID);
  v.access_token = account.offline ? "offline" : *profile.ely_access_token;
  v.user_type = account.offline ? "legacy" : "mojang";
  fill_session(v, account.offline);

  const bool ely_account =
      !account.offline && profile.ely_uuid && !infra::text::trim(*profile.ely_uuid).empty();
  if (!ely_account) {
    const bool microsoft =
        non_empty(profile.ms_access_token) || non_empty(profile.ms_refresh_token);
    const bool cached =
        profile.mc_username && profile.mc_uuid && non_empty(profile.mc_access_token);
    auto use_cached = [&] {
      arguments::apply_ms_session(v, *profile.mc_username, *profile.mc_uuid,
                                  *profile.mc_access_token);
    };
    std::optional<auth::ServiceFailure> ms_error;
    if (microsoft && cached &&
        lasts_beyond_margin(*profile.mc_access_token, std::chrono::system_clock::now())) {
      use_cached();
    } else if (microsoft) {
      auto session = ensure_ms_minecraft_session(checked);
      if (!session) {
        std::cerr << "[Launch] ensure_ms_minecraft_session: "
                  << auth::loggable_message(session.error().message) << '\n';
        ms_error = session.error();
        dump("microsoft", "msa", false, "ms_refresh_failed_try_validate_cache");
      } else if (*session) {
        // The renewal has stored the new identity in the account already.
        arguments::apply_ms_session(v, (*session)->name, (*session)->id, (*session)->access_token);
      }
    }
    if (!v.microsoft_session && cached) {
      // Without Microsoft tokens the cached session is all there is; when the services were
      // out of reach it is used unchecked, expired or not; after a refusal, only while the
      // Minecraft services still accept it.
      if (ms_error && ms_error->out_of_reach) {
        tell(request, unchecked_note("Microsoft", *ms_error));
        use_cached();
      } else if (!microsoft || (ms_error && validate_mc_access_token(*profile.mc_access_token))) {
        use_cached();
      } else if (ms_error) {
        std::cerr << "[Launch] cached mc_access_token is invalid\n";
      }
    }
    if (microsoft && !v.microsoft_session) {
      dump("microsoft", "msa", false,
           joining ? "blocked_friend_world_ms_refresh_failed" : "blocked_ms_session_unavailable");
      if (ms_error && ms_error->out_of_reach)
        return std::unexpected(
            infra::fill("Не удалось получить сессию Microsoft: сервис недоступен ({}). Проверьте "
                        "подключение к сети и повторите запуск.",
                        ms_error->message));
      const std::string why =
          ms_error ? ms_error->message : std::string("сессия Microsoft недоступна");
      // A failure that says itself to sign in again (the sign-in ended, no refresh token) is
      // said as it is, not wrapped into a second request to sign in.
      if (why.find(SIGN_IN_AGAIN) != std::string::npos) return std::unexpected(why);
      return std::unexpected("Не удалось обновить сессию Microsoft (" + why +
                             "). Войдите снова через Microsoft на вкладке Аккаунты.");
    }
  }

  account.has_access_token = !v.access_token.empty() && v.access_token != "offline";
  if (v.microsoft_session)
    account.auth_mode = "microsoft";
  else
    account.auth_mode = account.has_access_token ? "ely" : "offline";
  if (account.auth_mode == "offline" && joining) {
    dump("offline", v.user_type, account.has_access_token, "blocked_friend_world_offline");
    return std::unexpected(std::string(OFFLINE_JOIN_BLOCKED));
  }

  if (!v.microsoft_session && account.has_access_token) {
    auto jar = auth::ely::ensure_authlib_injector();
    if (!jar) {
      dump(account.auth_mode, v.user_type, account.has_access_token,
           joining ? "blocked_friend_world_authlib_missing" : "blocked_ely_authlib_missing");
      return std::unexpected("Для аккаунта Ely.by нужен authlib-injector: " + jar.error());
    }
    std::string shown = jar->string();
    std::ranges::replace(shown, '\\', '/');
    std::cerr << "[ElyAuth] Используется authlib-injector: " << shown << '\n';
    account.authlib_injector_jar = *jar;
  }
  return account;
}

std::expected<LaunchAccount, std::string> prepare_launch_account(const AccountRequest& request) {
  // An Ely.by token is checked and renewed first (a server out of reach leaves it unchecked);
  // the identity and a Microsoft session come from the checked account as it is stored
  // afterwards, even when another one became active meanwhile.
  auto checked = accounts::get_active_account().value_or(accounts::ActiveAccount{});
  if (auto ely = auth::ely::refresh_ely_session_internal(checked); !ely) {
    if (!ely.error().out_of_reach) return std::unexpected(ely.error().message);
    tell(request, unchecked_note("Ely.by", ely.error()));
  }
  return launch_account_for(checked, request);
}

}  // namespace services::game::runtime::session
