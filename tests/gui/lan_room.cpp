/*
 * Sets up the players' programs and drives their pages for LAN play through a room. The API server
 * is seeded first, then each player is started signed in, opens or joins the room, and the host
 * shares its world before a guest joins it. The page steps chain with &&, so the first one that
 * fails ends the sequence and the caller gets false or 0. The port a guest's join yields is what a
 * fake game then connects to, which gives both ends of one connection through the tunnel.
 */
#include "gui/lan_room.hpp"

#include <map>
#include <regex>
#include <stdexcept>

#include "fakes/loopback_port.hpp"
#include "gui/page_steps.hpp"

namespace gui::lan_room {
namespace {

using nlohmann::json;

// The file must be in place before the program starts. active_id repeats the id of the single
// account in the list, so the two have to change together.
void write_ely_account(const fakes::IsolatedHome& home, const std::string& name) {
  const json profile = {
      {"nickname", name}, {"ely_username", name}, {"ely_uuid", "0f1e2d3c4b5a69788796a5b4c3d2e1f0"}};
  fakes::write_file(home.launcher_dir() / "accounts.json",
                    json{{"active_id", "la_aaaaaaaaaaaaaaaa"},
                         {"accounts", {{{"id", "la_aaaaaaaaaaaaaaaa"}, {"profile", profile}}}}}
                        .dump());
}

}  // namespace

// The room's name has to equal ROOM, which the page steps search for. Gus is the host's friend but
// not a member, which leaves him to join by name.
void seed(OwnApiProcess& api) {
  api.control("/seed", json::parse(R"({"users": [{"nickname": "Hostess"},
      {"nickname": "Gina"}, {"nickname": "Gus"}], "friends": [["Hostess", "Gina"],
      ["Hostess", "Gus"]], "rooms": [{"owner": "Hostess", "name": "Lan evening",
      "members": ["Gina"], "max_players": 4, "game_version": "1.0"}]})"));
}

// Settings and account are written before the launch, while the tokens go in through the running
// program, so the page is reloaded afterwards to start out signed in.
std::unique_ptr<Player> start_player(OwnApiProcess& api, const std::string& nickname, bool guest,
                                     const std::string& binary) {
  auto player = std::make_unique<Player>();
  fakes::write_file(player->home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  if (guest) write_ely_account(player->home, nickname);
  // Host candidates on loopback only; the Ely.by and skin services an Ely account may ask for
  // point at a closed port: nothing leaves 127.0.0.1.
  std::map<std::string, std::string> env = {{"QUARNEL_CREDENTIAL_STORE", "file"},
                                            {"QUARNEL_PEER_HOST_ADDRESSES", "127.0.0.1"},
                                            {"QUARNEL_LAN_ROUTE_PROBE_IP", "127.0.0.1"}};
  for (const char* name :
       {"QUARNEL_ELY_ACCOUNT_URL", "QUARNEL_ELY_AUTH_URL", "QUARNEL_ELY_SKINS_URL",
        "QUARNEL_SKIN_RENDER_URL", "QUARNEL_OPTIFINE_URL", "QUARNEL_MC_SESSION_URL",
        "QUARNEL_MOJANG_API_URL", "QUARNEL_MC_SERVICES_URL"})
    env[name] = fakes::closed_loopback_url();
  player->app = std::make_unique<LauncherUnderTest>(
      player->home.path(), LaunchOptions{.binary = binary, .args = {}, .env = env});
  const json tokens = api.control("/login", {{"nickname", nickname}});
  const json stored = player->app->invoke(
      "set_platform_tokens",
      {{"accessToken", tokens["access_token"]}, {"refreshToken", tokens["refresh_token"]}});
  if (stored != json{{"ok", nullptr}}) throw std::runtime_error("tokens: " + stored.dump());
  if (!reload_page(*player->app))
    throw std::runtime_error("no page after sign-in:\n" + player->app->app_log());
  return player;
}

// The row is found by its text, which a CSS selector can't match, so a script clicks it. Dumping
// ROOM as JSON makes it a quoted JavaScript string.
bool open_room(LauncherUnderTest& app) {
  const std::string row =
      "[...document.querySelectorAll('[data-testid=own-room]')].find((r) => "
      "r.textContent.includes(" +
      json(ROOM).dump() + "))";
  return press(app, "[data-testid=tab-rooms]") && seen(app, "!!" + row) &&
         app.run_async("const r = " + row + "; r?.click(); done(!!r);") == true &&
         seen(app, text_of("room-title") + " === " + json(ROOM).dump());
}

bool join_room_by_name(LauncherUnderTest& app) {
  return press(app, "[data-testid=tab-rooms]") && press(app, "[data-testid=rooms-join-toggle]") &&
         fill(app, "[data-testid=room-join-text]", ROOM) &&
         press(app, "[data-testid=room-join-submit]") &&
         seen(app, text_of("room-title") + " === " + json(ROOM).dump());
}

std::string link_status_is(const std::string& text) {
  return text_of("room-link-status") + " === " + json(text).dump();
}

bool share_world(LauncherUnderTest& host, std::uint16_t lan_port) {
  return fill(host, "[data-testid=room-lan-port]", std::to_string(lan_port)) &&
         press(host, "[data-testid=room-share-world]") &&
         seen(host, toast_with("Мир готов к подключению")) &&
         seen(host, text_of("room-connect-address") +
                        " === '127.0.0.1:" + std::to_string(lan_port) + "'");
}

std::uint16_t join_world(LauncherUnderTest& app) {
  if (!press(app, "[data-testid=room-join-world]")) return 0;
  const json address =
      wait_for(app, "/^127\\.0\\.0\\.1:\\d+$/.test(" + text_of("room-connect-address") +
                        " ?? '') && " + text_of("room-connect-address"));
  // The match keeps iterators into `text`, so that string must outlive the reading of port[1].
  std::smatch port;
  const std::string text = address.is_string() ? address.get<std::string>() : "";
  if (!std::regex_match(text, port, std::regex(R"(127\.0\.0\.1:(\d+))"))) return 0;
  return static_cast<std::uint16_t>(std::stoi(port[1]));
}

// The page's JSON text is dumped once more as a string, so its quotes come out escaped. Without
// the page's stats object it holds null.
std::string tunnel_stats(LauncherUnderTest& app) {
  return app.run_async("done(JSON.stringify(window.__QUARNEL_ROOMS__?.stats() ?? null))").dump();
}

// If the guest's side fails to connect, accept is skipped and `server` stays a default socket, so
// callers check both ends.
GameLink connect_game(const fakes::LoopbackListener& lan_world, std::uint16_t guest_port) {
  GameLink link{fakes::connect_loopback(guest_port), fakes::TcpSocket()};
  // The host's bridge connects only once the guest's game has asked for the tunnel.
  if (link.client.valid()) link.server = lan_world.accept();
  return link;
}

}  // namespace gui::lan_room
