// A launcher left open for hours, compressed: the real window under Xvfb against a loopback
// Modrinth with hundreds of projects (icons, long descriptions, version lists). Idle on the play
// screen, browsing rounds (search, scroll through three result pages, open a project and its
// versions), rounds of every tab, then idle again; each screen is also left alone for a while.
// Prints PSS and CPU of the program and its web processes per phase, the growth per 100 rounds
// after warm-up (least squares), CPU per round and the requests asked more than once.
// Run through bench/soak.sh; the binary is the first argument (a build from before a change can
// be measured beside the current one).
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "infra/png.hpp"

namespace {

using fakes::ModrinthFake;
using fakes::Reply;
using gui::LauncherUnderTest;
using nlohmann::json;

constexpr int PROJECTS = 600;
constexpr int PAGE = 30;
constexpr int VERSIONS_PER_PROJECT = 40;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// --- The program's processes -------------------------------------------------------------------

struct ProcessFigures {
  double pss_mib = 0;      // the program and every process it started
  double web_pss_mib = 0;  // its WebKit processes alone
  // The WebKit processes' PSS (the web process and the network process together) by what holds
  // it: their own heaps (anonymous, brk heap and stacks, what the allocators keep) and mapped
  // files (libraries' code and data, which the kernel may drop and read again; their pages are
  // split between the processes sharing them).
  double web_heap_mib = 0;
  double web_files_mib = 0;
  std::map<int, double> cpu_s;  // user + system seconds of each live process
  std::set<int> web;
};

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<int> descendants(int root) {
  std::map<int, std::vector<int>> children;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
      const auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state;
      int ppid;
      rest >> state >> ppid;
      children[ppid].push_back(pid);
    }
    closedir(d);
  }
  std::vector<int> out{root};
  for (std::size_t i = 0; i < out.size(); ++i)
    for (int c : children[out[i]]) out.push_back(c);
  return out;
}

// A mapping's line in smaps: "start-end perms offset dev inode [path]".
std::string mapping_path(const std::string& line) {
  std::istringstream fields(line);
  std::string field, path;
  for (int i = 0; i < 5; ++i) fields >> field;
  std::getline(fields >> std::ws, path);
  return path;
}

// Adds one process's PSS from its smaps; a web process's also by what holds it.
void add_process(ProcessFigures& f, const std::string& smaps, bool is_web) {
  std::istringstream lines(smaps);
  bool own = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      const std::string path = mapping_path(line);
      own = path.empty() || path == "[heap]" || path.starts_with("[stack");
      continue;
    }
    if (!line.starts_with("Pss:")) continue;
    const double mib = std::stod(line.substr(4)) / 1024.0;
    f.pss_mib += mib;
    if (!is_web) continue;
    f.web_pss_mib += mib;
    (own ? f.web_heap_mib : f.web_files_mib) += mib;
  }
}

ProcessFigures sample(int root) {
  ProcessFigures f;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int pid : descendants(root)) {
    const std::string base = "/proc/" + std::to_string(pid);
    const std::string stat = read_text(base + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string x; rest >> x;) fields.push_back(x);
    // utime and stime are the 14th and 15th fields; the state is the 3rd.
    if (fields.size() < 13) continue;
    f.cpu_s[pid] = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
    const bool is_web = read_text(base + "/comm").starts_with("WebKit");
    if (is_web) f.web.insert(pid);
    add_process(f, read_text(base + "/smaps"), is_web);
  }
  return f;
}

// CPU seconds spent between two samples: all processes, and the web processes alone.
std::pair<double, double> cpu_between(const ProcessFigures& a, const ProcessFigures& b) {
  double all = 0, web = 0;
  for (const auto& [pid, s] : b.cpu_s) {
    const auto before = a.cpu_s.find(pid);
    const double d = s - (before == a.cpu_s.end() ? 0 : before->second);
    all += d;
    if (b.web.count(pid)) web += d;
  }
  return {all, web};
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Leaves the program alone for `seconds` and prints its PSS and CPU share over that time; with a
// `step`, also each step's figures on the way (how fast memory comes back, what idling costs).
void idle(LauncherUnderTest& app, const std::string& label, int seconds, int step = 0) {
  struct Mark {
    ProcessFigures figures;
    Clock::time_point at;
  };
  auto mark = [&] { return Mark{sample(app.pid()), Clock::now()}; };
  auto print = [](const std::string& name, const Mark& from, const Mark& to, const char* moving) {
    const double wall = std::chrono::duration<double>(to.at - from.at).count();
    const auto [all, web] = cpu_between(from.figures, to.figures);
    const ProcessFigures& b = to.figures;
    std::printf(
        "%-34s PSS %6.1f MiB (web %6.1f: heaps %5.1f, files %5.1f)  CPU %6.2f %% of a core "
        "(web %6.2f %%)%s%s\n",
        name.c_str(), b.pss_mib, b.web_pss_mib, b.web_heap_mib, b.web_files_mib, 100 * all / wall,
        100 * web / wall, *moving ? "  animating: " : "", moving);
    std::fflush(stdout);
  };
  const Mark start = mark();
  Mark last = start;
  for (int at = step; step > 0 && at < seconds; at += step) {
    std::this_thread::sleep_until(start.at + std::chrono::seconds(at));
    const Mark now = mark();
    print("  " + std::to_string(at) + " s", last, now, "");
    last = now;
  }
  std::this_thread::sleep_until(start.at + std::chrono::seconds(seconds));
  // What moves on the page by itself: its running animations, by name.
  const json moving = app.run_async(
      "done(document.getAnimations().filter((a) => a.playState === 'running')"
      ".map((a) => a.animationName || a.transitionProperty || 'script').join(' '))");
  print(label, start, mark(), moving.is_string() ? moving.get<std::string>().c_str() : "");
}

// Least-squares slope of y over x, per 100 x.
double slope_per_100(const std::vector<double>& y, std::size_t from) {
  const std::size_t n = y.size() - std::min(from, y.size());
  if (n < 2) return 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = from; i < y.size(); ++i) {
    const double x = static_cast<double>(i);
    sx += x, sy += y[i], sxx += x * x, sxy += x * y[i];
  }
  const double d = static_cast<double>(n) * sxx - sx * sx;
  return d == 0 ? 0 : 100 * (static_cast<double>(n) * sxy - sx * sy) / d;
}

// --- Modrinth with many projects ---------------------------------------------------------------

std::string project_id(int i) { return "P" + std::to_string(i % PROJECTS); }

// A 96x96 icon of its own colour per project, so each card decodes a picture of its own.
std::string icon_png(int i) {
  infra::png::Rgba image{96, 96, std::vector<unsigned char>(96 * 96 * 4)};
  for (int p = 0; p < 96 * 96; ++p) {
    image.pixels[p * 4] = static_cast<unsigned char>(i * 37 + p % 96);
    image.pixels[p * 4 + 1] = static_cast<unsigned char>(i * 11 + p / 96);
    image.pixels[p * 4 + 2] = static_cast<unsigned char>(i * 5);
    image.pixels[p * 4 + 3] = 255;
  }
  return infra::png::encode_rgba(image).value_or("");
}

Reply page_json(const json& body) {
  Reply reply = Reply::ok(body.dump()).with_header("Access-Control-Allow-Origin", "*");
  reply.content_type = "application/json";
  return reply;
}

std::string long_body(int i) {
  std::string body = "# Project " + std::to_string(i) + "\n\n";
  for (int p = 0; p < 60; ++p)
    body += "A **long** paragraph " + std::to_string(p) +
            " of the description, with a [link](https://example.invalid/" + std::to_string(p) +
            ") and some words to wrap across the page's width.\n\n- one\n- two\n\n";
  return body;
}

std::size_t text_hash(const std::string& s) {
  std::size_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

std::string query_text(const std::string& raw) {
  const auto at = raw.find("query=");
  if (at == std::string::npos) return "";
  return raw.substr(at + 6, raw.find('&', at) - at - 6);
}

int query_offset(const std::string& raw) {
  const auto at = raw.find("offset=");
  return at == std::string::npos ? 0 : std::atoi(raw.c_str() + at + 7);
}

void stock(ModrinthFake& modrinth) {
  auto& server = modrinth.server;
  const std::string base = server.base_url();
  for (int i = 0; i < PROJECTS; ++i) {
    const std::string id = project_id(i);
    server.on_get("/icons/" + id + ".png", {Reply::ok(icon_png(i))});
    json project = ModrinthFake::project(id, "Project " + std::to_string(i), "mod", long_body(i));
    project["icon_url"] = base + "/icons/" + id + ".png";
    modrinth.add_project(project);
    json versions = json::array();
    for (int v = 0; v < VERSIONS_PER_PROJECT; ++v)
      versions.push_back({{"id", id + "-v" + std::to_string(v)},
                          {"project_id", id},
                          {"version_number", "1." + std::to_string(v)},
                          {"game_versions", {"1.20.1", "1.20", "1.19.4"}},
                          {"loaders", {"fabric", "forge"}},
                          {"files",
                           {{{"url", base + "/files/" + id + ".jar"},
                             {"filename", id + "-" + std::to_string(v) + ".jar"},
                             {"primary", true}}}}});
    modrinth.add_project_versions(id, versions);
  }
  // Each search text starts at a place of its own in the catalogue and pages through it.
  server.on("GET", "/v2/search", [base](const fakes::RecordedRequest& request) {
    const int start = static_cast<int>(text_hash(query_text(request.query)) % PROJECTS) +
                      query_offset(request.query);
    json hits = json::array();
    for (int k = 0; k < PAGE; ++k) {
      json hit = ModrinthFake::search_hit(
          project_id(start + k), "Project " + std::to_string((start + k) % PROJECTS), "mod");
      hit["icon_url"] = base + "/icons/" + project_id(start + k) + ".png";
      hit["description"] = std::string("A project that does many things. ") + std::string(200, 'x');
      hits.push_back(hit);
    }
    return page_json({{"hits", hits}, {"total_hits", PROJECTS}});
  });
  modrinth.answer_tags(json::array({{{"name", "optimization"}, {"project_type", "mod"}}}),
                       json::array({{{"version", "1.20.1"}, {"version_type", "release"}}}));
}

// --- Steps in the page -------------------------------------------------------------------------

// A failed step unwinds to main, so the program, its display and its home are taken down with it
// instead of being left running.
struct StepFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool must(bool ok, const std::string& what, LauncherUnderTest& app) {
  if (!ok) throw StepFailed("soak: " + what + " failed\n" + app.app_log());
  return ok;
}

std::string first_card_is(const std::string& id) {
  return "document.querySelectorAll('[data-testid=mods-card]').length === " + std::to_string(PAGE) +
         " && document.querySelector('[data-testid=mods-card]')" + "?.dataset.key === '" + id + "'";
}

void scroll_results(LauncherUnderTest& app) {
  app.run_async(
      "const cards = document.querySelectorAll('[data-testid=mods-card]');"
      " let i = 0; const step = () => { if (i >= cards.length) { done(true); return; }"
      " cards[i].scrollIntoView({ block: 'end' }); i += 6; requestAnimationFrame(step); }; "
      "step();");
}

void browse_round(LauncherUnderTest& app, int round) {
  const std::string text = "q" + std::to_string(round);
  const int start = static_cast<int>(text_hash(text) % PROJECTS);
  must(gui::fill(app, "[data-testid=mods-search]", text), "search", app);
  must(gui::seen(app, first_card_is(project_id(start))), "first page of " + text, app);
  for (int page = 1; page < 3; ++page) {
    scroll_results(app);
    must(gui::click(app, "[data-testid=mods-next]"), "next page", app);
    must(gui::seen(app, first_card_is(project_id(start + page * PAGE))), "next page shown", app);
  }
  scroll_results(app);
  const std::string card =
      "[data-testid=mods-card][data-key=\"" + project_id(start + 2 * PAGE + 3) + "\"]";
  must(gui::press(app, card), "open project", app);
  must(gui::seen(app,
                 "document.querySelector('[data-testid=mods-description]')?.textContent"
                 ".includes('paragraph 59')"),
       "description", app);
  must(gui::click(app, "[data-testid=mods-tab-versions]"), "versions tab", app);
  must(gui::seen(app, "document.querySelectorAll('[data-testid=mods-version-row]').length > 0"),
       "versions", app);
  must(gui::click(app, "[data-testid=mods-back]"), "back", app);
  must(gui::seen(app, "!!document.querySelector('[data-testid=mods-search]')"), "list again", app);
}

const std::vector<std::string> TABS = {"play",  "accounts", "mods",    "modpacks",
                                       "rooms", "friends",  "settings"};

// The screens left idle one by one: SCREENS names them ("accounts,mods"; "none"), all by default.
std::vector<std::string> idle_screens() {
  const char* names = std::getenv("SCREENS");
  if (!names || !*names) return TABS;
  std::vector<std::string> out;
  std::stringstream list(names);
  for (std::string name; std::getline(list, name, ',');)
    if (std::find(TABS.begin(), TABS.end(), name) != TABS.end()) {
      out.push_back(name);
    } else if (name != "none") {
      std::fprintf(stderr, "SCREENS: no screen \"%s\"\n", name.c_str());
      std::exit(2);
    }
  return out;
}

void open_tab(LauncherUnderTest& app, const std::string& tab) {
  must(gui::press(app, "[data-testid=tab-" + tab + "]"), "tab " + tab, app);
  must(gui::seen(app, "document.querySelector('[data-testid=tab-" + tab +
                          "]')?.getAttribute('aria-current') === 'page'"),
       "tab " + tab + " shown", app);
}

}  // namespace

int soak(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : QUARNEL_BINARY;
  const int rounds = env_int("ROUNDS", 30);
  const int tab_rounds = env_int("TAB_ROUNDS", 20);
  const int screen_idle = env_int("IDLE_SECONDS", 15);
  const int final_idle = env_int("FINAL_IDLE_SECONDS", 60);
  const int settle = env_int("SETTLE_SECONDS", 20);
  const std::vector<std::string> screens = idle_screens();

  ModrinthFake modrinth;
  stock(modrinth);
  fakes::FakeServer catalogue;
  catalogue.on_get("/mc/game/version_manifest_v2.json",
                   {Reply::ok(R"({"latest":{},"versions":[]})")});
  setenv("QUARNEL_MOJANG_META_URL", catalogue.base_url().c_str(), 1);

  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}}.dump());
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Alex"}}.dump());
  const json config = {{"id", "soak"},
                       {"name", "Soak"},
                       {"game_version", "1.20.1"},
                       {"loader", "fabric"},
                       {"loader_version", "0.15.0"},
                       {"created_at", 1}};
  fakes::write_file(home.launcher_dir() / "game" / "instances" / "soak" / "config.json",
                    config.dump());
  fakes::write_file(home.launcher_dir() / "selected_profile.json", json{{"id", "soak"}}.dump());
  // One installed mod, so the browser checks the installed state of every card it shows.
  fakes::write_file(home.launcher_dir() / "game" / "instances" / "soak" / "mods" / "P5-0.jar",
                    "jar");

  std::printf("soak of %s: %d browsing rounds, %d tab rounds (the machine's load: %s)\n",
              binary.c_str(), rounds, tab_rounds, read_text("/proc/loadavg").c_str());
  gui::LaunchOptions options;
  options.binary = binary;
  LauncherUnderTest app(home.path(), options);
  must(gui::seen(app, "!!document.querySelector('[data-testid=tab-play]')"), "play screen", app);
  std::this_thread::sleep_for(std::chrono::seconds(settle));
  idle(app, "idle, play screen, at start", screen_idle);
  const ProcessFigures at_start = sample(app.pid());

  std::printf("-- each screen left idle for %d s\n", screen_idle);
  for (const auto& tab : screens) {
    open_tab(app, tab);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    idle(app, "idle, " + tab, screen_idle);
  }

  std::printf("-- browsing rounds\n");
  open_tab(app, "mods");
  must(gui::seen(app, "document.querySelectorAll('[data-testid=mods-card]').length > 0"),
       "catalogue", app);
  std::vector<double> pss;
  std::vector<double> round_cpu, round_web_cpu;
  std::size_t requests_before = modrinth.server.requests().size();
  std::map<std::string, int> asked;
  int repeated = 0, version_lists = 0, searches = 0;
  auto before = sample(app.pid());
  const auto browse_start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    browse_round(app, r);
    const auto after = sample(app.pid());
    const auto [all, web] = cpu_between(before, after);
    round_cpu.push_back(all);
    round_web_cpu.push_back(web);
    pss.push_back(after.pss_mib);
    before = after;
    const auto requests = modrinth.server.requests();
    for (std::size_t i = requests_before; i < requests.size(); ++i) {
      const auto& q = requests[i];
      if (q.path.starts_with("/icons/")) continue;
      if (asked[q.target]++ > 0) ++repeated;
      if (q.path.ends_with("/version")) ++version_lists;
      if (q.path == "/v2/search") ++searches;
    }
    requests_before = requests.size();
    if ((r + 1) % 10 == 0) {
      std::printf("  round %4d  PSS %6.1f MiB (web %6.1f)\n", r + 1, after.pss_mib,
                  after.web_pss_mib);
      std::fflush(stdout);
    }
  }
  const std::size_t warm = pss.size() / 5;
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  };
  std::printf(
      "browsing: %d rounds in %.0f s, PSS at the end %.1f MiB, peak %.1f MiB, growth after "
      "warm-up %.1f MiB per 100 rounds\n",
      rounds, seconds_since(browse_start), pss.empty() ? 0 : pss.back(),
      pss.empty() ? 0 : *std::max_element(pss.begin(), pss.end()), slope_per_100(pss, warm));
  std::printf(
      "browsing: CPU of one round, median %.2f s (web %.2f s); requests: %d searches, %.1f "
      "version lists a round, %d repeated (the same address asked again)\n",
      median(round_cpu), median(round_web_cpu), searches,
      rounds ? static_cast<double>(version_lists) / rounds : 0, repeated);
  std::vector<std::pair<int, std::string>> most;
  for (const auto& [target, count] : asked)
    if (count > 1) most.emplace_back(count, target);
  std::sort(most.rbegin(), most.rend());
  for (std::size_t i = 0; i < most.size() && i < 5; ++i)
    std::printf("  asked %d times: %.160s\n", most[i].first, most[i].second.c_str());

  std::printf("-- tab rounds\n");
  std::vector<double> tab_pss;
  const auto tabs_start = Clock::now();
  auto tabs_before = sample(app.pid());
  for (int r = 0; r < tab_rounds; ++r) {
    for (const auto& tab : TABS) open_tab(app, tab);
    tab_pss.push_back(sample(app.pid()).pss_mib);
  }
  const auto tabs_after = sample(app.pid());
  std::printf(
      "tabs: %d rounds in %.0f s, CPU %.1f s, PSS at the end %.1f MiB, growth after warm-up "
      "%.1f MiB per 100 rounds\n",
      tab_rounds, seconds_since(tabs_start), cpu_between(tabs_before, tabs_after).first,
      tab_pss.empty() ? 0 : tab_pss.back(), slope_per_100(tab_pss, tab_pss.size() / 5));

  open_tab(app, "play");
  idle(app, "idle, play screen, after the rounds", final_idle, 15);
  const ProcessFigures at_end = sample(app.pid());
  std::printf(
      "PSS after the rounds and %d s idle: %.1f MiB, %+.1f MiB against the start (web heaps "
      "%+.1f, web files %+.1f)\n",
      final_idle, at_end.pss_mib, at_end.pss_mib - at_start.pss_mib,
      at_end.web_heap_mib - at_start.web_heap_mib, at_end.web_files_mib - at_start.web_files_mib);
  return 0;
}

int main(int argc, char** argv) {
  try {
    return soak(argc, argv);
  } catch (const StepFailed& failed) {
    std::fprintf(stderr, "%s\n", failed.what());
    return 1;
  }
}
