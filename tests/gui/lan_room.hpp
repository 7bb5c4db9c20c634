#pragma once
// LAN play through a room, as the window tests and the LAN benchmark take it: players' programs
// signed in to the fake API server, the room opened or joined by its name, the host's world
// shared, a guest joining it, and a fake game's connection through the tunnel with checked byte
// streams both ways.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fakes/loopback_tcp.hpp"
#include "fakes/pattern_flow.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/own_api_process.hpp"

namespace gui::lan_room {

// The room of these players: "Hostess" owns it, "Gina" is a member, "Gus" joins it by its name.
inline constexpr const char* ROOM = "Lan evening";
void seed(OwnApiProcess& api);

// One player's program in its own home, signed in to the fake API server.
struct Player {
  fakes::IsolatedHome home;
  std::unique_ptr<LauncherUnderTest> app;
};

// A guest plays with an Ely.by account (joining a world needs an online one); `binary` is the
// program to run. Throws when the program or its sign-in does not come up.
std::unique_ptr<Player> start_player(OwnApiProcess& api, const std::string& nickname, bool guest,
                                     const std::string& binary = QUARNEL_BINARY);

// The rooms screen with the room open, from the player's own rooms.
bool open_room(LauncherUnderTest& app);
// The rooms screen with the room joined by its name.
bool join_room_by_name(LauncherUnderTest& app);
// The page expression that is true while the room's link status reads `text`.
std::string link_status_is(const std::string& text);
// The host shares the world its game opened to LAN on `lan_port`.
bool share_world(LauncherUnderTest& host, std::uint16_t lan_port);
// Joins the shared world as the guest's user would: the local port its screen then shows, or 0.
std::uint16_t join_world(LauncherUnderTest& app);
// The tunnel's pumps as the page counts them (automation only), for failure messages.
std::string tunnel_stats(LauncherUnderTest& app);

// A game's connection through the tunnel: the client on the guest's address and the server's
// end of it at the host's LAN port.
struct GameLink {
  fakes::TcpSocket client;
  fakes::TcpSocket server;
};
GameLink connect_game(const fakes::LoopbackListener& lan_world, std::uint16_t guest_port);

// Both directions of one game connection, each with a stream of its own; each writer stays at
// most `window` bytes ahead of what arrived.
struct GameTraffic {
  GameTraffic(const GameLink& link, std::uint32_t seed, std::uint64_t total,
              std::uint64_t window = 1024 * 1024)
      : up(link.client, link.server, seed, total, window),
        down(link.server, link.client, seed + 1, total, window) {}
  fakes::PatternFlow up;    // the guest's game to the world
  fakes::PatternFlow down;  // the world to the guest's game
};

}  // namespace gui::lan_room
