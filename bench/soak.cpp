// A launcher left open for hours, compressed: the real window under Xvfb against loopback fakes,
// as a user with mods and news has it (bench/soak_services.hpp). First a blank WebKit window with
// the launcher's settings, the floor; then the launcher idle on its play screen (two news banners
// turning), each screen left alone for a while, browsing rounds (search, three result pages
// scrolled, a project page and its versions), rounds of every tab, and idle again. Prints memory
// and CPU of the program and its web processes per phase, the growth per 100 rounds after warm-up
// (least squares), CPU and requests per round and the addresses asked again.
// Run through bench/soak.sh; the binary is the first argument (a build from before a change can
// be measured beside the current one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "soak_processes.hpp"
#include "soak_services.hpp"

namespace {

using gui::LauncherUnderTest;
using nlohmann::json;
using soak::PAGE;
using soak::ProcessFigures;
using soak::project_id;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A second in which the program's processes ran at least one clock tick (10 ms) counts as busy.
constexpr double BUSY_SECOND_CPU_S = 0.0099;

struct Mark {
  ProcessFigures figures;
  Clock::time_point at;
  int busy_s = 0;  // busy seconds since the phase began
  int seconds = 0;
};

void print_figures(const std::string& name, const Mark& from, const Mark& to,
                   const std::string& activity) {
  const double wall = std::chrono::duration<double>(to.at - from.at).count();
  const auto cpu = soak::cpu_between(from.figures, to.figures);
  const ProcessFigures& b = to.figures;
  std::printf(
      "%-34s PSS %6.1f MiB (web %6.1f: heaps %5.1f, files %5.1f), anon %6.1f (web %5.1f, ui %5.1f) "
      " "
      "CPU %5.2f %% of a core (web %5.2f, ui %5.2f), busy %d of %d s%s\n",
      name.c_str(), b.pss_mib, b.web_pss_mib, b.web_heap_mib, b.web_files_mib, b.anon_mib,
      b.web_anon_mib, b.ui_anon_mib, 100 * cpu.all / wall, 100 * cpu.web / wall,
      100 * cpu.ui / wall, to.busy_s - from.busy_s, to.seconds - from.seconds, activity.c_str());
  std::fflush(stdout);
}

// Leaves the processes of `root` alone for `seconds`, reading their CPU every second, and gives
// the figures at the start and at the end; with a `step`, also prints each step's on the way.
std::pair<Mark, Mark> watch(int root, int seconds, int step) {
  const Mark start{soak::sample(root), Clock::now()};
  Mark last = start;
  ProcessFigures second = start.figures;
  int busy = 0;
  for (int at = 1; at <= seconds; ++at) {
    std::this_thread::sleep_until(start.at + std::chrono::seconds(at));
    ProcessFigures now = soak::sample_cpu(root);
    if (soak::cpu_between(second, now).all >= BUSY_SECOND_CPU_S) ++busy;
    second = std::move(now);
    if (step > 0 && at % step == 0 && at < seconds) {
      const Mark mark{soak::sample(root), Clock::now(), busy, at};
      print_figures("  " + std::to_string(at) + " s", last, mark, "");
      last = mark;
    }
  }
  return {start, Mark{soak::sample(root), Clock::now(), busy, seconds}};
}

// What runs in the page by itself, counted from now on: timer and animation-frame callbacks
// (by where they were asked for) and changes of the document. Code that took the timer functions
// before this ran is not seen, but its changes of the document are.
void watch_page(LauncherUnderTest& app) {
  app.run_async(R"(
    const probe = { timers: 0, frames: 0, changes: 0, sites: new Map() };
    // The first frame of the page's own code (the probe's frames have no address of the page).
    const site = () => ((new Error().stack || '').split('\n').find((l) => l.includes('quarnel://')) || '?')
      .replace(/quarnel:\/\/localhost\/assets\//, '');
    const counted = (kind, run) => { const at = site(); return function __soak(...a) {
      probe[kind]++; probe.sites.set(at, (probe.sites.get(at) || 0) + 1);
      return run.apply(this, a); }; };
    const wrap = (name, kind) => { const real = window[name].bind(window);
      window[name] = (run, ...rest) => real(typeof run === 'function' ? counted(kind, run) : run, ...rest); };
    wrap('setTimeout', 'timers'); wrap('setInterval', 'timers'); wrap('requestAnimationFrame', 'frames');
    new MutationObserver((records) => { probe.changes += records.length; })
      .observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    window.__soakProbe = () => {
      const sites = [...probe.sites].sort((a, b) => b[1] - a[1]).slice(0, 3).map(([at, n]) => n + ' ' + at);
      const out = { timers: probe.timers, frames: probe.frames, changes: probe.changes, sites };
      probe.timers = probe.frames = probe.changes = 0; probe.sites.clear();
      return out;
    };
    done(true);)");
}

// What ran in the page since the last reading, and what moves on it by itself (its running
// animations, by name).
std::string page_activity(LauncherUnderTest& app) {
  const json a = app.run_async(
      "const p = window.__soakProbe ? window.__soakProbe() : null;"
      "done({ ran: p, moving: document.getAnimations().filter((a) => a.playState === 'running')"
      ".map((a) => a.animationName || a.transitionProperty || 'script').join(' ') })");
  std::string out;
  if (a.contains("ran") && a["ran"].is_object()) {
    const json& p = a["ran"];
    out = "  ran: " + std::to_string(p.value("timers", 0)) + " timers, " +
          std::to_string(p.value("frames", 0)) + " frames, " +
          std::to_string(p.value("changes", 0)) + " document changes";
    for (const auto& at : p.value("sites", json::array())) out += "; " + at.get<std::string>();
  }
  const std::string moving = a.value("moving", "");
  if (!moving.empty()) out += "  animating: " + moving;
  return out;
}

void idle(LauncherUnderTest& app, const std::string& label, int seconds, int step = 0) {
  page_activity(app);
  const auto [start, end] = watch(app.pid(), seconds, step);
  print_figures(label, start, end, page_activity(app));
}

// The floor: a blank WebKit window with the program's settings, on a display and in a home of
// its own, settled and then left idle as the program is.
void floor(int settle, int seconds) {
  fakes::IsolatedHome home;
  auto display = gui::start_virtual_display(home.path() / "xvfb.log");
  gui::ChildProcess window({QUARNEL_BLANK_WINDOW},
                           gui::program_environment(home.path(), display.name),
                           (home.path() / "blank.log").string());
  std::this_thread::sleep_for(std::chrono::seconds(settle));
  const auto [start, end] = watch(window.pid(), seconds, 0);
  print_figures("floor: a blank WebKit window", start, end, "");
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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

// Types `text` over the search field's as a user does, a key every 120 ms (the field's value
// setter and an input event per key, as React follows them).
void type_search(LauncherUnderTest& app, const std::string& text) {
  app.run_async(
      "const el = document.querySelector('[data-testid=mods-search]');"
      " const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;"
      " const text = " +
      json(text).dump() +
      "; let n = 0; const key = () => { n++; set.call(el, text.slice(0, n));"
      " el.dispatchEvent(new Event('input', { bubbles: true }));"
      " if (n < text.length) setTimeout(key, 120); else done(true); }; key();");
}

void browse_round(LauncherUnderTest& app, int round) {
  const std::string text = "q" + std::to_string(round);
  const int start = soak::search_start(text);
  must(gui::seen(app, "!!document.querySelector('[data-testid=mods-search]')"), "search", app);
  type_search(app, text);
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

void print_requests(const char* label, const soak::RequestCounts& c, double rounds) {
  std::printf(
      "%s: %.1f searches, %.1f project pages, %.1f version lists (%.1f filtered), %.1f icons "
      "(%.1f asked twice in a round), %.1f gallery pictures; %.1f addresses asked again, %.1f "
      "version lists within a minute of the last\n",
      label, c.searches / rounds, c.projects / rounds, c.version_lists / rounds,
      c.filtered_versions / rounds, c.icons / rounds, c.icons_again_in_round / rounds,
      c.gallery / rounds, c.again / rounds, c.version_lists_again_within_minute / rounds);
}

}  // namespace

int soak_run(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : QUARNEL_BINARY;
  const int rounds = env_int("ROUNDS", 30);
  const int tab_rounds = env_int("TAB_ROUNDS", 20);
  const int screen_idle = env_int("IDLE_SECONDS", 15);
  const int start_idle = env_int("START_IDLE_SECONDS", 30);
  const int final_idle = env_int("FINAL_IDLE_SECONDS", 60);
  const int settle = env_int("SETTLE_SECONDS", 20);
  const std::vector<std::string> screens = idle_screens();

  std::printf("soak of %s: %d browsing rounds, %d tab rounds (the machine's load: %s)\n",
              binary.c_str(), rounds, tab_rounds, soak::read_text("/proc/loadavg").c_str());
  std::fflush(stdout);
  if (env_int("FLOOR", 1)) floor(settle, start_idle);

  fakes::ModrinthFake modrinth;
  soak::stock_modrinth(modrinth);
  fakes::NewsFeedFake news;
  soak::stock_news(news);
  fakes::FakeServer catalogue;
  catalogue.on_get("/mc/game/version_manifest_v2.json",
                   {fakes::Reply::ok(R"({"latest":{},"versions":[]})")});
  setenv("QUARNEL_MOJANG_META_URL", catalogue.base_url().c_str(), 1);
  fakes::IsolatedHome home;
  soak::seed_home(home);

  gui::LaunchOptions options;
  options.binary = binary;
  options.env = {{"QUARNEL_NEWS_FEED_URL", news.base_url()},
                 {"QUARNEL_NEWS_MIRROR_URL", news.base_url()}};
  LauncherUnderTest app(home.path(), options);
  must(gui::seen(app, "document.querySelectorAll('[data-testid=banner-slide] img').length > 0"),
       "play screen with its banners", app);
  watch_page(app);
  std::this_thread::sleep_for(std::chrono::seconds(settle));
  idle(app, "idle, play screen, at start", start_idle);
  const ProcessFigures at_start = soak::sample(app.pid());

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
  std::vector<double> pss, round_cpu, round_web_cpu, round_ui_cpu;
  std::size_t requests_before = modrinth.server.requests().size();
  soak::RequestLedger ledger;
  auto before = soak::sample(app.pid());
  const auto browse_start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    browse_round(app, r);
    const auto after = soak::sample(app.pid());
    const auto cpu = soak::cpu_between(before, after);
    round_cpu.push_back(cpu.all);
    round_web_cpu.push_back(cpu.web);
    round_ui_cpu.push_back(cpu.ui);
    pss.push_back(after.pss_mib);
    before = after;
    const auto requests = modrinth.server.requests();
    ledger.add({requests.begin() + static_cast<std::ptrdiff_t>(requests_before), requests.end()},
               seconds_since(browse_start));
    requests_before = requests.size();
    if ((r + 1) % 10 == 0) {
      std::printf("  round %4d  PSS %6.1f MiB (web %6.1f), anon %6.1f\n", r + 1, after.pss_mib,
                  after.web_pss_mib, after.anon_mib);
      std::fflush(stdout);
    }
  }
  std::printf(
      "browsing: %d rounds in %.0f s, PSS at the end %.1f MiB, peak %.1f MiB, growth after "
      "warm-up %.1f MiB per 100 rounds\n",
      rounds, seconds_since(browse_start), pss.empty() ? 0 : pss.back(),
      pss.empty() ? 0 : *std::max_element(pss.begin(), pss.end()),
      slope_per_100(pss, pss.size() / 5));
  std::printf("browsing: CPU of one round, median %.2f s (web %.2f s, ui %.2f s)\n",
              median(round_cpu), median(round_web_cpu), median(round_ui_cpu));
  if (rounds > 0) print_requests("browsing: requests of one round", ledger.total(), rounds);
  for (const auto& [count, target] : ledger.most_asked(5))
    std::printf("  asked %d times: %.160s\n", count, target.c_str());

  std::printf("-- tab rounds\n");
  std::vector<double> tab_anon;
  const auto tabs_start = Clock::now();
  auto tabs_before = soak::sample(app.pid());
  ProcessFigures tabs_after = tabs_before;
  for (int r = 0; r < tab_rounds; ++r) {
    for (const auto& tab : TABS) open_tab(app, tab);
    tabs_after = soak::sample(app.pid());
    tab_anon.push_back(tabs_after.anon_mib);
  }
  std::printf(
      "tabs: %d rounds in %.0f s, CPU %.1f s, PSS at the end %.1f MiB, anon %.1f MiB, anon "
      "growth after warm-up %.1f MiB per 100 rounds\n",
      tab_rounds, seconds_since(tabs_start), soak::cpu_between(tabs_before, tabs_after).all,
      tabs_after.pss_mib, tabs_after.anon_mib, slope_per_100(tab_anon, tab_anon.size() / 5));

  open_tab(app, "play");
  idle(app, "idle, play screen, after the rounds", final_idle, 15);
  const ProcessFigures at_end = soak::sample(app.pid());
  std::printf(
      "after the rounds and %d s idle: PSS %.1f MiB (%+.1f against the start), anon %.1f MiB "
      "(%+.1f; web heaps %+.1f, web files %+.1f)\n",
      final_idle, at_end.pss_mib, at_end.pss_mib - at_start.pss_mib, at_end.anon_mib,
      at_end.anon_mib - at_start.anon_mib, at_end.web_heap_mib - at_start.web_heap_mib,
      at_end.web_files_mib - at_start.web_files_mib);
  return 0;
}

int main(int argc, char** argv) {
  try {
    return soak_run(argc, argv);
  } catch (const StepFailed& failed) {
    std::fprintf(stderr, "%s\n", failed.what());
    return 1;
  }
}
