// LAN play with two guests, every direction at once: three real programs under Xvfb (a host and
// two guests, each in its own display and home) in one room on the fake API server; both guests
// join the host's shared world (a loopback listener) and their fake games stream checked bytes
// to the world while the world streams to them. Prints each direction's MiB/s over the measured
// seconds and the slowest direction against the fastest (goal: each at least 5 MiB/s), then what
// the host's pumps counted.
// Run through bench/peer-channel.sh; the programs are the arguments (a build from before a change
// can be measured beside the current one in the same run).
//   SECONDS_MEASURED (default 20) and WINDOW_KIB (how far each stream's writer runs ahead of what
//   arrived; default 1024, as the window test's games do) change the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "gui/lan_room.hpp"
#include "gui/page_steps.hpp"
#include "gui/version_services.hpp"

namespace {

using namespace gui::lan_room;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t MiB = 1024 * 1024;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

void require(bool ok, const std::string& step) {
  if (!ok) throw std::runtime_error(step);
}

// A guest in the room with its link to the host ready.
std::unique_ptr<Player> enter(gui::OwnApiProcess& api, const std::string& name, bool member,
                              const std::string& program) {
  auto guest = start_player(api, name, true, program);
  gui::LauncherUnderTest& app = *guest->app;
  require(member ? open_room(app) : join_room_by_name(app), name + " opens the room");
  require(gui::seen(app, link_status_is("готово · direct")), name + "'s link gets ready");
  return guest;
}

// The guest's game in the shared world.
GameLink play(gui::LauncherUnderTest& app, const fakes::LoopbackListener& world) {
  const std::uint16_t port = join_world(app);
  require(port != 0, "a guest joins the world");
  GameLink game = connect_game(world, port);
  require(game.client.valid() && game.server.valid(), "a guest's game connects");
  return game;
}

void measure(const std::string& program) {
  const int seconds = env_int("SECONDS_MEASURED", 20);
  const std::uint64_t window = static_cast<std::uint64_t>(env_int("WINDOW_KIB", 1024)) * 1024;
  fakes::TempDir logs;
  gui::VersionServices versions("not a jar", std::chrono::milliseconds(0));
  gui::OwnApiProcess api((logs.path() / "own-api.log").string());
  seed(api);
  auto host = start_player(api, "Hostess", false, program);
  require(open_room(*host->app), "the host opens the room");
  auto gina = enter(api, "Gina", true, program);
  fakes::LoopbackListener world;
  require(share_world(*host->app, world.port()), "the host shares the world");
  GameLink gina_game = play(*gina->app, world);
  auto gus = enter(api, "Gus", false, program);
  require(gui::seen(*host->app, link_status_is("готово (2/2) · direct")), "both links get ready");
  GameLink gus_game = play(*gus->app, world);

  // Every stream runs on until the end of the run; a second of warm-up, then the measure.
  constexpr std::uint64_t ENDLESS = std::uint64_t(1) << 40;
  GameTraffic gina_traffic(gina_game, 10, ENDLESS, window);
  GameTraffic gus_traffic(gus_game, 20, ENDLESS, window);
  const std::vector<std::pair<const char*, fakes::PatternFlow*>> flows = {
      {"Gina -> host", &gina_traffic.up},
      {"host -> Gina", &gina_traffic.down},
      {"Gus  -> host", &gus_traffic.up},
      {"host -> Gus ", &gus_traffic.down}};
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::vector<std::uint64_t> before;
  for (const auto& [name, flow] : flows) before.push_back(flow->received());
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("program: %s\n", program.c_str());
  std::printf("two guests, every direction at once, %.1f s measured, writers %llu KiB ahead:\n",
              elapsed, static_cast<unsigned long long>(window / 1024));
  double slowest = 1e18, fastest = 0;
  bool intact = true;
  for (std::size_t i = 0; i < flows.size(); ++i) {
    const auto& [name, flow] = flows[i];
    const double rate = static_cast<double>(flow->received() - before[i]) / MiB / elapsed;
    slowest = std::min(slowest, rate);
    fastest = std::max(fastest, rate);
    intact = intact && !flow->corrupt_at() && !flow->cut();
    std::printf("  %s  %7.2f MiB/s  (%s)\n", name, rate, flow->report().c_str());
  }
  std::printf("  slowest / fastest: %.3f; every direction at least 5 MiB/s: %s; intact: %s\n",
              fastest > 0 ? slowest / fastest : 0.0, slowest >= 5 ? "yes" : "NO",
              intact ? "yes" : "NO");
  std::printf("  host's pumps: %s\n\n", tunnel_stats(*host->app).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> programs(argv + 1, argv + argc);
  if (programs.empty()) programs.push_back(QUARNEL_BINARY);
  int status = 0;
  for (const auto& program : programs) {
    try {
      measure(program);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}
