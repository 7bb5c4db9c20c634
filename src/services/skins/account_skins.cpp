/*
 * Reads and changes the skins and capes of the signed-in Minecraft account. Each command makes one
 * TokenSession, resolves a token, and runs its requests through with_refresh_once, which renews
 * the login when a request answers MC_TOKEN_EXPIRED. The request functions therefore turn HTTP 401
 * into exactly that marker and keep other failures as messages. After a skin change the account's
 * cached head is dropped and a skin is read back to show; cape changes answer with the cape list
 * read again.
 */
#include "services/skins/account_skins.hpp"

#include <algorithm>
#include <functional>
#include <iostream>
#include <system_error>

#include "infra/endpoints.hpp"
#include "infra/file_text.hpp"
#include "infra/fill.hpp"
#include "infra/fs_query.hpp"
#include "infra/png.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/auth/login_client.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/token_vault.hpp"
#include "services/skins/avatars.hpp"
#include "services/skins/texture_answers.hpp"
#include "services/skins/textures.hpp"

namespace services::skins {

// Messages with "{}" placeholders filled in order.
using infra::fill;
namespace {

namespace http = infra::http;
namespace accounts = services::game::accounts;
using infra::text::equals_ascii_ci;
using infra::text::trim;

// The path is appended as given, so it starts with a slash: "/skins" gives
// ".../minecraft/profile/skins", and none gives the profile itself.
std::string profile_url(std::string_view path = {}) {
  return infra::endpoints::url(infra::endpoints::MC_SERVICES) + "/minecraft/profile" +
         std::string(path);
}

http::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// The account's profile with its skins and capes: what its read and every change answer.
constexpr auto ACCOUNT_ANSWER = infra::body_bounds::Whole::account_profile;

// True for a missing text as well as for one of blanks, so callers can dereference after a false.
bool blank(const std::optional<std::string>& text) { return !text || trim(*text).empty(); }

// "HTTP 400 Bad Request: <body>", the body as text.
std::string refused(const http::Response& response) {
  return fill("HTTP {}: {}", http::status_text(response.status),
              services::auth::body_text(response));
}

// The 2xx/401/other mapping of the profile read and the skin posts.
std::expected<void, std::string> post_outcome(const std::expected<http::Response, std::string>& r,
                                              std::string_view transport, std::string_view failed) {
  // The order matters: 401 is picked out before the general failure, since with_refresh_once
  // compares the whole error with the marker and would not renew on a message that merely contains
  // it.
  if (!r) return std::unexpected(fill("{}: {}", transport, r.error()));
  if (r->status == 401) return std::unexpected(std::string(MC_TOKEN_EXPIRED));
  if (!r->success()) return std::unexpected(fill("{}: {}", failed, refused(*r)));
  return {};
}

// A command's token and the one renewal it may use, shared by all of its requests.
class TokenSession {
 public:
  // Keeps a reference, so the services have to outlive the session.
  explicit TokenSession(const AccountServices& services) : services_(services) {}

  // The stored token, else a new login's.
  std::expected<void, std::string> resolve() {
    // Has to run before with_refresh_once, as token_ is empty until then. A stored token is taken
    // without asking the services whether it still holds; a stale one shows up as a 401 on the
    // first request.
    const auto profile = TRY(accounts::get_profile());
    if (!blank(profile.mc_access_token)) {
      token_ = *profile.mc_access_token;
      return {};
    }
    if (auto missing = accounts::missing_tokens_failure(profile)) return std::unexpected(*missing);
    // Two different outcomes: a renewal that failed returns its own error through TRY, while one
    // that found no login gives the message to sign in.
    const auto login = TRY(services_.renew());
    if (!login)
      return std::unexpected(
          "Нет активной сессии Minecraft. Войдите через Microsoft на вкладке «Аккаунты».");
    token_ = login->access_token;
    return {};
  }

  // `request` with the command's token; when that is refused (MC_TOKEN_EXPIRED) and the command
  // has not renewed it yet, renewed once and the request repeated. A token refused after the
  // renewal ends the command with a message of its own, never with the marker.
  template <class Request>
  auto with_refresh_once(const Request& request) -> decltype(request(std::string{})) {
    // The request is a callable taking the token, so that it can be run a second time with another
    // one. It must build its headers from that argument and not from a token it captured.
    auto result = request(token_);
    // Success and errors other than the marker go straight back; renewing would not help them.
    if (result || result.error() != MC_TOKEN_EXPIRED) return result;
    // On the second command request this may already be set. The refused token then ends the
    // command at once instead of starting another renewal.
    if (!refreshed_) {
      TRY(refresh());
      result = request(token_);
      if (result || result.error() != MC_TOKEN_EXPIRED) return result;
    }
    return std::unexpected(std::string(SESSION_EXPIRED_SIGN_IN_AGAIN));
  }

  // Handed to each client the session's requests create.
  std::chrono::milliseconds limit() const { return services_.request_limit; }

 private:
  std::expected<void, std::string> refresh() {
    // Set before the renewal is tried, so a failed attempt counts too and is not repeated within
    // the command.
    refreshed_ = true;
    // The renewal stores the login in the account it renewed, by that account's id; storing it
    // here again would hand it to whichever account is active now.
    const auto login = TRY(services_.renew());
    if (!login) return std::unexpected(std::string(SESSION_EXPIRED_SIGN_IN_AGAIN));
    token_ = login->access_token;
    return {};
  }

  const AccountServices& services_;
  // Empty until resolve; replaced by refresh.
  std::string token_;
  // Belongs to the session and not to one request, which is why a command passes the same session
  // to all its steps.
  bool refreshed_ = false;
};

// After a skin change: the account's cached head goes, and its skin is read again; when that
// read fails, the change still stands and `otherwise` gives what to show.
std::expected<std::string, std::string> skin_after_change(
    const AccountServices& services,
    const std::function<std::expected<std::string, std::string>()>& otherwise) {
  // Without a readable profile or a uuid there is nothing to look the skin up by, so the fallback
  // answers directly.
  auto profile = accounts::get_profile();
  if (!profile || blank(profile->mc_uuid)) return otherwise();
  // Cleared before the read and whatever its outcome, because the old head is out of date as soon
  // as the change is accepted.
  clear_mc_avatar_cache(*profile->mc_uuid);
  auto skin = fetch_mc_skin_png(*profile->mc_uuid, services.wait);
  if (skin) return skin;
  // The reason goes to the error stream and not to the caller, for whom the change itself
  // succeeded.
  std::cerr << fill("[skin] the changed skin of '{}' could not be read back: {}\n",
                    *profile->mc_uuid, skin.error());
  return otherwise();
}

// Checks from the cheapest to the dearest: a file at all, its size, then its bytes. The last test
// looks at the PNG signature and not at the picture's dimensions.
std::expected<std::string, std::string> read_skin_file(std::string_view file_path) {
  const std::filesystem::path path{std::string(trim(file_path))};
  if (!infra::fs_query::is_file(path)) return std::unexpected("Файл скина не найден");
  std::error_code ec;
  // The size is asked before reading, so a huge file is refused without being loaded. A file of
  // exactly MAX_SKIN_UPLOAD_BYTES passes.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected("Не удалось прочитать файл скина: " + ec.message());
  if (size > MAX_SKIN_UPLOAD_BYTES) return std::unexpected("Файл скина слишком большой");
  auto bytes = infra::file_text::read_bytes(path, infra::file_text::File::skin);
  if (!bytes) return std::unexpected("Не удалось прочитать файл скина: " + bytes.error());
  if (bytes->empty()) return std::unexpected("Файл скина пуст");
  if (!infra::png::has_signature(*bytes)) return std::unexpected("Файл скина не является PNG");
  return bytes;
}

}  // namespace

// One instance for the whole process, made on first use, so sessions can keep references to it.
const AccountServices& default_account_services() {
  static const AccountServices services{};
  return services;
}

// Reduces the services' words to the fixed pairs the page knows, ignoring letter case: "Slim"
// becomes "SLIM", while "classic", an empty text or an unknown word becomes "CLASSIC". A blank
// alias turns into "Skin"; another one is kept as it is, outer blanks included.
McSkinInfo map_mc_skin_info(const McAuthSkin& skin) {
  return McSkinInfo{
      .id = skin.id,
      .alias = trim(skin.alias).empty() ? "Skin" : skin.alias,
      .url = skin.url,
      .variant = equals_ascii_ci(skin.variant, "slim") ? "SLIM" : "CLASSIC",
      .state = equals_ascii_ci(skin.state, "active") ? "ACTIVE" : "INACTIVE",
  };
}

// The same reduction for a cape: a state other than "active" counts as "INACTIVE", and a blank
// alias becomes "Cape".
McCapeInfo map_mc_cape_info(const McAuthCape& cape) {
  return McCapeInfo{
      .id = cape.id,
      .alias = trim(cape.alias).empty() ? "Cape" : cape.alias,
      .url = cape.url,
      .state = equals_ascii_ci(cape.state, "active") ? "ACTIVE" : "INACTIVE",
  };
}

// The way back from map_mc_skin_info, as the change request takes lower case: "SLIM" gives "slim",
// anything else "classic".
std::string mc_skin_variant_to_api(std::string_view variant) {
  return equals_ascii_ci(variant, "slim") ? "slim" : "classic";
}

// A texture without metadata or without a model counts as classic, so the three tests run in this
// order before the value is read.
std::string mc_skin_variant_from_textures(const McTextureUrl& skin) {
  const bool slim =
      skin.metadata && skin.metadata->model && equals_ascii_ci(*skin.metadata->model, "slim");
  return slim ? "slim" : "classic";
}

// Unlike mc_skin_variant_to_api it trims first, as the text comes from the command's caller: "
// Slim " gives "slim".
std::string mc_upload_variant(std::string_view variant) {
  return infra::text::ascii_lower(trim(variant)) == "slim" ? "slim" : "classic";
}

// One GET of the whole profile. A 401 becomes the marker that with_refresh_once acts on; other
// refusals name the status without the body, and an answer that does not parse is an error of its
// own.
std::expected<McAuthProfile, std::string> fetch_mc_auth_profile(const std::string& token,
                                                                std::chrono::milliseconds limit) {
  const auto client = TRY(fetch_client(SKINS_USER_AGENT, limit));
  auto response = client.get(profile_url(), ACCOUNT_ANSWER, bearer(token));
  if (!response) return std::unexpected("Minecraft profile request failed: " + response.error());
  if (response->status == 401) return std::unexpected(std::string(MC_TOKEN_EXPIRED));
  if (!response->success())
    return std::unexpected("Minecraft profile bad response: HTTP " +
                           http::status_text(response->status));
  auto profile = json::read<McAuthProfile>(response->body);
  if (!profile) return std::unexpected("Failed to parse Minecraft profile: " + profile.error());
  return profile;
}

// Reads the whole profile and keeps its skins in the order received. An account without skins
// gives an empty list, not an error.
std::expected<std::vector<McSkinInfo>, std::string> fetch_mc_skins_with_token(
    const std::string& token, std::chrono::milliseconds limit) {
  std::vector<McSkinInfo> out;
  for (const auto& skin : TRY(fetch_mc_auth_profile(token, limit)).skins)
    out.push_back(map_mc_skin_info(skin));
  return out;
}

// A request of its own, even when the skins were read just before.
std::expected<std::vector<McCapeInfo>, std::string> fetch_mc_capes_with_token(
    const std::string& token, std::chrono::milliseconds limit) {
  std::vector<McCapeInfo> out;
  for (const auto& cape : TRY(fetch_mc_auth_profile(token, limit)).capes)
    out.push_back(map_mc_cape_info(cape));
  return out;
}

// The services fetch the picture from the url themselves, so no image bytes pass through here.
// Success says the change was accepted; the profile in the answer is not parsed.
std::expected<void, std::string> post_mc_skin_from_url(const std::string& token,
                                                       const std::string& url,
                                                       const std::string& variant,
                                                       std::chrono::milliseconds limit) {
  const auto client = TRY(fetch_client(SKINS_USER_AGENT, limit));
  nlohmann::ordered_json body = {{"url", url}, {"variant", variant}};
  return post_outcome(
      client.post_json(profile_url("/skins"), body.dump(), ACCOUNT_ANSWER, bearer(token)),
      "Minecraft skin change request failed", "Minecraft skin change failed");
}

std::expected<void, std::string> post_mc_skin_upload(const std::string& token,
                                                     const std::string& bytes,
                                                     const std::string& variant,
                                                     std::chrono::milliseconds limit) {
  const auto client = TRY(fetch_client(SKINS_USER_AGENT, limit));
  // The picture travels under a fixed file name, so the name on the user's disk is not sent.
  const std::vector<http::FormPart> parts = {
      {.name = "variant", .content = variant},
      {.name = "file", .content = bytes, .file_name = "skin.png", .content_type = "image/png"},
  };
  return post_outcome(
      client.post_multipart(profile_url("/skins"), parts, ACCOUNT_ANSWER, bearer(token)),
      "Minecraft skin upload request failed", "Minecraft skin upload failed");
}

namespace {

// Takes the session by reference: a renewal made here is known to the steps that follow, and they
// use the new token.
std::expected<std::vector<McSkinInfo>, std::string> skins_resilient(TokenSession& session) {
  TRY(session.resolve());
  return session.with_refresh_once(
      [&](const std::string& t) { return fetch_mc_skins_with_token(t, session.limit()); });
}

// Resolves again even on a session in use, which takes the token from the stored account once more
// while refreshed_ keeps its value.
std::expected<std::vector<McCapeInfo>, std::string> capes_resilient(TokenSession& session) {
  TRY(session.resolve());
  return session.with_refresh_once(
      [&](const std::string& t) { return fetch_mc_capes_with_token(t, session.limit()); });
}

// The PUT that wears a cape, or the DELETE that hides the worn one.
std::expected<void, std::string> send_cape_choice(const http::Client& client,
                                                  const std::string& token,
                                                  const std::optional<std::string>& cape_id) {
  // One flag decides the method, the body and the wording of errors. A cape id that is missing or
  // blank means hiding the cape.
  const bool wear = !blank(cape_id);
  http::Request request{.method = wear ? http::Method::put : http::Method::delete_,
                        .url = profile_url("/capes/active"),
                        .headers = bearer(token)};
  // The DELETE needs no body, so the content type goes along with the PUT alone.
  if (wear) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = nlohmann::ordered_json{{"capeId", std::string(trim(*cape_id))}}.dump();
  }
  auto r = client.send(request, ACCOUNT_ANSWER);
  if (!r)
    return std::unexpected(infra::fill("Minecraft cape {} request failed: {}",
                                       wear ? "activate" : "hide", r.error().message));
  // Picked out before the general failure, for the same reason as in post_outcome.
  if (r->status == 401) return std::unexpected(std::string(MC_TOKEN_EXPIRED));
  if (!r->success()) return std::unexpected("Minecraft cape update failed: " + refused(*r));
  return {};
}

}  // namespace

// A session per call, so each command starts with its renewal unused.
std::expected<std::vector<McSkinInfo>, std::string> fetch_mc_skins_resilient(
    const AccountServices& services) {
  TokenSession session(services);
  return skins_resilient(session);
}

std::expected<std::vector<McCapeInfo>, std::string> fetch_mc_capes_resilient(
    const AccountServices& services) {
  TokenSession session(services);
  return capes_resilient(session);
}

std::expected<std::vector<McCapeInfo>, std::string> set_mc_active_cape(
    const std::optional<std::string>& cape_id, const AccountServices& services) {
  TokenSession session(services);
  TRY(session.resolve());
  // Built once outside the callable, so the repeated request after a renewal uses the same client.
  const auto client = TRY(fetch_client(SKINS_USER_AGENT, services.request_limit));
  TRY(session.with_refresh_once(
      [&](const std::string& t) { return send_cape_choice(client, t, cape_id); }));
  // The list is read anew instead of being worked out from the change, and on the same session, so
  // a renewal spent on the change is not available again for the read.
  return capes_resilient(session);
}

// The library is the account's own list of skins: the id is looked up there, and the url and
// variant found are posted back as the new skin. An id that is blank fails before the account is
// touched.
std::expected<std::string, std::string> apply_mc_skin_from_library(
    std::string_view skin_id, const AccountServices& services) {
  const std::string_view id = trim(skin_id);
  if (id.empty()) return std::unexpected("Skin id is empty");
  TokenSession session(services);
  const auto skins = TRY(skins_resilient(session));
  // Ids are compared without regard to ASCII letter case.
  auto found = std::find_if(skins.begin(), skins.end(),
                            [&](const McSkinInfo& s) { return equals_ascii_ci(s.id, id); });
  if (found == skins.end()) return std::unexpected("Skin not found in library");
  const std::string variant = mc_skin_variant_to_api(found->variant);
  TRY(session.with_refresh_once([&](const std::string& t) {
    return post_mc_skin_from_url(t, found->url, variant, services.request_limit);
  }));
  // If the account's skin cannot be read back, the texture just chosen is downloaded from its own
  // url. The lambda may capture locals by reference because skin_after_change calls it before
  // returning.
  return skin_after_change(services,
                           [&] { return download_texture_png(found->url, "skin", services.wait); });
}

// Copies another player's current skin. The player is looked up before the session starts, so an
// unknown name or a player without a skin fails without using the account's token.
std::expected<std::string, std::string> apply_mc_skin_from_username(
    std::string_view name, const AccountServices& services) {
  const std::string trimmed(trim(name));
  const std::string uuid = TRY(resolve_mc_uuid_by_username(trimmed, services.wait));
  const auto textures = TRY(fetch_mc_textures_map(uuid, services.wait));
  // apply_mc_skin_by_username searches for "no skin" in this message, so the two have to change
  // together.
  if (!textures.skin) return std::unexpected(fill("Player '{}' has no skin", trimmed));
  const std::string url = textures.skin->url;
  const std::string variant = mc_skin_variant_from_textures(*textures.skin);
  TokenSession session(services);
  TRY(session.resolve());
  TRY(session.with_refresh_once([&](const std::string& t) {
    return post_mc_skin_from_url(t, url, variant, services.request_limit);
  }));
  // The head to drop is that of the signed-in account, whose skin has changed, not the head of the
  // player it was copied from.
  if (auto profile = accounts::get_profile(); profile && !blank(profile->mc_uuid))
    clear_mc_avatar_cache(*profile->mc_uuid);
  // Reads the skin under the other player's uuid, so the answer shows the source of the copy and
  // not the account's own profile.
  return fetch_mc_skin_png(uuid, services.wait);
}

std::expected<std::string, std::string> upload_mc_skin_from_file(std::string_view file_path,
                                                                 std::string_view variant,
                                                                 const AccountServices& services) {
  // The file is checked before any account or network access.
  const std::string bytes = TRY(read_skin_file(file_path));
  // Settled once before the requests, so a repeat after a renewal sends the same variant.
  const std::string api_variant = mc_upload_variant(variant);
  TokenSession session(services);
  TRY(session.resolve());
  TRY(session.with_refresh_once([&](const std::string& t) {
    return post_mc_skin_upload(t, bytes, api_variant, services.request_limit);
  }));
  // The services took the skin: it is what the file holds, whether or not it can be read back.
  return skin_after_change(services,
                           [&]() -> std::expected<std::string, std::string> { return bytes; });
}

// Wraps apply_mc_skin_from_username for callers that want a picture as a data URL. A blank name,
// an unknown player and a player without a skin give none, while other failures stay errors.
std::expected<std::optional<std::string>, std::string> apply_mc_skin_by_username(
    std::string_view name, const AccountServices& services) {
  if (trim(name).empty()) return std::nullopt;
  auto bytes = apply_mc_skin_from_username(name, services);
  if (bytes) return png_data_url(*bytes);
  // Told apart by the wording of the messages, as the error carries no code. A lookup message that
  // loses the words "was not found" would reach the caller as an error instead of none.
  if (bytes.error().find("was not found") != std::string::npos ||
      bytes.error().find("no skin") != std::string::npos)
    return std::nullopt;
  return std::unexpected(bytes.error());
}

}  // namespace services::skins
