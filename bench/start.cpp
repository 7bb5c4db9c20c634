// Start to the play screen drawn: the real program under Xvfb started again and again with an
// instance on disk and services that answer nothing of use (an empty version catalogue), so
// what shows comes from storage; one home for all starts. Prints each start's times from the
// program's process start (the kernel's record): the page's navigation start (window up, web
// process running), its first contentful paint, and the play screen with the instance's name seen
// (polled every 50 ms, once the automation's session is up, so an upper bound); then the medians
// (goal: the play screen at most 1.5 s). Run through bench/start.sh; programs are the arguments (a
// build from before a change can be measured beside the current one in the same run). RUNS (default
// 7) starts each.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::system_clock;

double epoch_ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// When the process `pid` started, from the kernel's record (10 ms steps).
double process_start_epoch_ms(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  // Ticks since boot, against the boot clock now: the wall clock of the start without the
  // boot time's whole-second rounding.
  timespec boot_now{};
  clock_gettime(CLOCK_BOOTTIME, &boot_now);
  const double since_start_s = boot_now.tv_sec + boot_now.tv_nsec / 1e9 -
                               std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return epoch_ms(Clock::now()) - since_start_s * 1000;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Start {
  double navigation_s = 0, first_paint_s = 0, play_screen_s = 0;
};

void seed(const fakes::IsolatedHome& home) {
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}}.dump());
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Alex"}}.dump());
  const json config = {
      {"id", "early"},      {"name", "Early Bird"},       {"game_version", "1.20.1"},
      {"loader", "fabric"}, {"loader_version", "0.15.0"}, {"created_at", 1}};
  fakes::write_file(home.launcher_dir() / "game" / "instances" / "early" / "config.json",
                    config.dump());
  fakes::write_file(home.launcher_dir() / "selected_profile.json", json{{"id", "early"}}.dump());
}

// A session bus for the run, as a desktop has one: without it every process of the program
// starts a bus of its own through dbus-launch (about a tenth of a second each), which no user
// pays. Ended when the run ends.
struct SessionBus {
  std::string address;
  pid_t pid = 0;
  SessionBus() {
    FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!out) return;
    char line[512] = {};
    if (std::fgets(line, sizeof line, out)) address = line;
    if (std::fgets(line, sizeof line, out)) pid = std::atoi(line);
    pclose(out);
    while (!address.empty() && std::isspace(static_cast<unsigned char>(address.back())))
      address.pop_back();
  }
  ~SessionBus() {
    if (pid > 0) ::kill(pid, SIGTERM);
  }
};

Start start_once(const std::string& binary, const std::string& bus,
                 const fakes::IsolatedHome& home) {
  gui::LaunchOptions options;
  options.binary = binary;
  if (!bus.empty()) options.env["DBUS_SESSION_BUS_ADDRESS"] = bus;
  gui::LauncherUnderTest app(home.path(), options);
  if (!gui::seen(app,
                 "!!document.querySelector('[data-testid=primary-action]') && "
                 "document.body.innerText.includes('Early Bird')"))
    throw std::runtime_error("the play screen never showed the instance\n" + app.app_log());
  const double seen_ms = epoch_ms(Clock::now());
  const json page = app.run_async(
      "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
      "done({origin: performance.timeOrigin, paint: paint ? paint.startTime : null});");
  const double origin = page.value("origin", 0.0);
  const double base = process_start_epoch_ms(app.pid());
  Start out;
  out.navigation_s = (origin - base) / 1000;
  out.first_paint_s =
      page["paint"].is_number() ? (origin + page["paint"].get<double>() - base) / 1000 : 0;
  out.play_screen_s = (seen_ms - base) / 1000;
  return out;
}

void measure(const std::string& binary, int runs, const std::string& bus) {
  std::vector<double> navigation, paint, play;
  std::printf("program: %s\n", binary.c_str());
  // One home for every start, as a user starts the launcher again and again; the first start
  // (nothing the page keeps yet) is shown apart and not in the medians.
  fakes::IsolatedHome home;
  seed(home);
  for (int i = 0; i <= runs; ++i) {
    const Start s = start_once(binary, bus, home);
    std::printf("  %s %d: navigation %.2f s, first paint %.2f s, play screen %.2f s\n",
                i == 0 ? "first start" : "start", i, s.navigation_s, s.first_paint_s,
                s.play_screen_s);
    if (i == 0) continue;
    navigation.push_back(s.navigation_s);
    paint.push_back(s.first_paint_s);
    play.push_back(s.play_screen_s);
  }
  std::printf(
      "  medians: navigation %.2f s, first paint %.2f s, play screen %.2f s (goal 1.5: %s)\n\n",
      median(navigation), median(paint), median(play), median(play) <= 1.5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> programs(argv + 1, argv + argc);
  if (programs.empty()) programs.push_back(QUARNEL_BINARY);
  const char* runs_text = std::getenv("RUNS");
  const int runs = runs_text && *runs_text ? std::atoi(runs_text) : 7;
  fakes::FakeServer catalogue;
  catalogue.on_get("/mc/game/version_manifest_v2.json",
                   {fakes::Reply::ok(R"({"latest":{},"versions":[]})")});
  setenv("QUARNEL_MOJANG_META_URL", catalogue.base_url().c_str(), 1);
  const SessionBus session_bus;
  const std::string& bus = session_bus.address;
  std::printf("session bus: %s\n",
              bus.empty() ? "none (each process starts its own)" : bus.c_str());
  int status = 0;
  for (const auto& program : programs) {
    try {
      measure(program, runs, bus);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}
