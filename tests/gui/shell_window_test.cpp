// The real program in a virtual display: its page, bridge, second start and window closing.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/news_feed_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "infra/png.hpp"

namespace {

using gui::LauncherUnderTest;
using nlohmann::json;

void write_settings(const fakes::IsolatedHome& home, bool minimize_to_tray) {
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"minimize_to_tray_on_close", minimize_to_tray}}.dump());
}

// Asks the page until `predicate` holds for the answer (a minute at most); the last answer.
template <class Predicate>
json poll(LauncherUnderTest& app, const std::string& command, Predicate predicate) {
  json answer;
  gui::eventually([&] { return predicate(answer = app.invoke(command)); });
  return answer;
}

TEST(ShellWindow, PageAnswersThroughItsBridge) {
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path());

  const json settings = app.invoke("get_settings");
  ASSERT_TRUE(settings.contains("ok")) << settings.dump();
  EXPECT_EQ(settings["ok"]["ram_mb"], 4096);
  EXPECT_EQ(settings["ok"]["interface_language"], "ru");
  EXPECT_EQ(settings["ok"]["minimize_to_tray_on_close"], false);

  EXPECT_EQ(app.invoke("Launch_game"), (json{{"error", "Command Launch_game not found"}}));
  EXPECT_EQ(app.invoke("plugin:window|hide"),
            (json{{"error", "Command plugin:window|hide not allowed by ACL"}}));
  EXPECT_EQ(app.invoke("plugin:opener|open_path", {{"path", "/etc/passwd"}}),
            (json{{"error", "Command plugin:opener|open_path not allowed by ACL"}}));
  // "main" may not retitle itself; only the console window may.
  EXPECT_EQ(app.invoke("plugin:window|set_title", {{"value", "x"}}),
            (json{{"error", "Command plugin:window|set_title not allowed by ACL"}}));
  EXPECT_EQ(app.invoke("plugin:app|version"), (json{{"ok", "3.2.12"}}));
  EXPECT_EQ(app.invoke("plugin:window|inner_size"),
            (json{{"ok", {{"width", 1280}, {"height", 720}}}}));

  // The page runs under the built-in security policy: no string evaluation.
  EXPECT_EQ(app.run_async("try { eval('1'); done('allowed'); } catch (e) { done('blocked'); }"),
            "blocked");
}

// What a page drops is freed only by a collection of its script heap, which the engine can put
// off for minutes after browsing; the page asks for one when it goes idle.
TEST(ShellWindow, ThePageHasItsScriptHeapCollectedOnRequest) {
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path());
  // A dropped tree of elements, watched through a weak reference that only a collection clears.
  ASSERT_EQ(
      app.run_async("let list = document.createElement('ul');"
                    "for (let i = 0; i < 2000; i++) list.append(document.createElement('li'));"
                    "window.dropped = new WeakRef(list); list = null; done(true);"),
      true);
  EXPECT_EQ(app.invoke("plugin:webview|collect_garbage"), (json{{"ok", nullptr}}));
  EXPECT_EQ(app.run_async("done(window.dropped.deref() === undefined)"), true);
}

// The anonymous memory of the program's web process, in MiB.
double web_process_anon_mib(pid_t program) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat"), comm(entry.path() / "comm");
    std::string line, name;
    std::getline(stat, line);
    std::getline(comm, name);
    const auto close = line.rfind(')');
    if (close == std::string::npos || !name.starts_with("WebKitWebProces")) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent != program) continue;
    std::ifstream rollup(entry.path() / "smaps_rollup");
    for (std::string field; std::getline(rollup, field);)
      if (field.starts_with("Anonymous:")) return std::stod(field.substr(10)) / 1024;
  }
  return -1;
}

// The page's request also lets the web process go of what the use left beside script garbage:
// a picture no longer shown kept its decoded pixels until a periodic measurement of the
// process's memory found it past a threshold.
TEST(ShellWindow, ThePageHasPicturesItLeftReleasedOnRequest) {
  fakes::NewsFeedFake feed;
  // 2,400 by 2,400 pixels of stripes: a small file, 22 MiB decoded.
  infra::png::Rgba picture{2400, 2400, std::vector<unsigned char>(2400 * 2400 * 4)};
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
    picture.pixels[i] = (i / 4 % 2400) / 100 % 2 ? 255 : 0, picture.pixels[i + 3] = 255;
  feed.serve("art/big.png", infra::png::encode_rgba(picture).value(), "image/png");
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path(), {.env = {{"QUARNEL_NEWS_FEED_URL", feed.base_url()}}});
  ASSERT_EQ(app.run_async("const img = new Image(); img.src = " +
                          json(feed.base_url() + "/art/big.png").dump() +
                          "; img.style.cssText = 'position:fixed;left:0;top:0;width:600px';"
                          " document.body.append(img); img.decode().then(() =>"
                          " requestAnimationFrame(() => requestAnimationFrame(() => {"
                          " img.remove(); done(true); })), (e) => done(String(e)));"),
            true);
  const double before = web_process_anon_mib(app.pid());
  EXPECT_EQ(app.invoke("plugin:webview|collect_garbage"), (json{{"ok", nullptr}}));
  const double after = web_process_anon_mib(app.pid());
  EXPECT_LT(after, before - 11) << "before " << before << " MiB, after " << after << " MiB";
}

TEST(ShellWindow, ScreenshotShowsThePage) {
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path());
  // The page is up once the title bar shows the product's name.
  ASSERT_EQ(gui::wait_for(app,
                          "[...document.querySelectorAll('span')]"
                          ".find((s) => s.textContent === 'Quarnel')?.textContent"),
            "Quarnel");

  const std::string png = app.screenshot_png();
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels =
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                            static_cast<int>(png.size()), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "the screenshot is not a PNG";
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  // A blank or failed page is one colour; the shell has a dark backdrop and a light title.
  long light = 0, dark = 0;
  for (int i = 0; i < width * height; ++i) {
    const int luma =
        (pixels[3 * i] * 299 + pixels[3 * i + 1] * 587 + pixels[3 * i + 2] * 114) / 1000;
    if (luma > 200) ++light;
    if (luma < 60) ++dark;
  }
  stbi_image_free(pixels);
  EXPECT_GT(light, 200) << "no light pixels: the page's text is missing";
  EXPECT_GT(dark, width * height / 2) << "the backdrop is missing";
  // GLib reports a refused setting (a web context's memory thresholds, say) only in the log.
  EXPECT_EQ(app.app_log().find("CRITICAL"), std::string::npos) << app.app_log();
}

TEST(ShellWindow, SecondStartHandsItsMrpackToTheRunningPage) {
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path());
  ASSERT_EQ(app.run_async("window.__QUARNEL_BRIDGE__.listen('mrpack-open-request', (e) => { "
                          "window.__opened = e.payload; })"
                          ".then(() => done('listening'));"),
            "listening");

  const std::string pack = (home.path() / "packs" / "Big Pack.mrpack").string();
  EXPECT_EQ(app.second_start({pack}), 0);

  const json opened = gui::wait_for(app, "window.__opened");
  EXPECT_EQ(opened, (json{{"path", pack}}));
  // The hand-over reached the page as an event only: the pending slot stays empty.
  EXPECT_EQ(app.invoke("take_pending_mrpack_open"), (json{{"ok", nullptr}}));
  EXPECT_TRUE(app.running());
}

// The arguments a running process was started with, program first.
std::vector<std::string> command_line(pid_t pid) {
  const std::string raw = fakes::read_file("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> args;
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t end = raw.find('\0', at);
    args.push_back(raw.substr(at, end - at));
    at = end == std::string::npos ? raw.size() : end + 1;
  }
  return args;
}

TEST(ShellWindow, ARestartIsNotHandedWhatTheFirstStartWasToOpen) {
  fakes::IsolatedHome home;
  const std::string pack = (home.path() / "packs" / "First.mrpack").string();
  LauncherUnderTest app(home.path(), {.args = {pack, "--launch-profile", "abc"}, .restarts = true});
  // The page has taken what the first start named.
  ASSERT_TRUE(gui::eventually([&] {
    return app.invoke("take_pending_mrpack_open") == json{{"ok", nullptr}} &&
           app.invoke("take_pending_profile_launch") == json{{"ok", nullptr}};
  }));

  app.run_async("window.__QUARNEL_BRIDGE__.invoke('plugin:process|restart'); done(null);");
  app.follow_restart();
  const std::string program = std::filesystem::canonical(QUARNEL_BINARY).string();
  EXPECT_EQ(command_line(app.pid()), (std::vector<std::string>{program, "--automation"}));
}

TEST(ShellWindow, ClosingMainWithTraySettingHidesIt) {
  fakes::IsolatedHome home;
  write_settings(home, true);
  LauncherUnderTest app(home.path());
  ASSERT_EQ(app.invoke("plugin:window|is_visible"), (json{{"ok", true}}));

  EXPECT_EQ(app.invoke("plugin:window|close"), (json{{"ok", nullptr}}));
  EXPECT_EQ(poll(app, "plugin:window|is_visible",
                 [](const json& a) {
                   return a == json{{"ok", false}};
                 }),
            (json{{"ok", false}}));
  EXPECT_TRUE(app.running());

  app.run_async("window.__QUARNEL_BRIDGE__.process.exit(0); done(null);");
  EXPECT_EQ(app.wait_for_exit(), 0);
}

TEST(ShellWindow, ClosingMainWithoutTraySettingEndsTheProgram) {
  fakes::IsolatedHome home;
  write_settings(home, false);
  LauncherUnderTest app(home.path());
  app.run_async("window.__QUARNEL_BRIDGE__.window.getCurrentWindow().close(); done(null);");
  EXPECT_EQ(app.wait_for_exit(), 0);
}

// A page whose page-hide work takes a while (a busy machine, a starved web process): the calls
// it makes at the end still go out, and the window leaves the screen meanwhile.
TEST(ShellWindow, AClosedWindowsSlowPageHideCallsStillGoOut) {
  fakes::IsolatedHome home;
  write_settings(home, false);
  LauncherUnderTest app(home.path());
  const json settings = app.invoke("get_settings");
  ASSERT_TRUE(settings.contains("ok")) << settings;
  json changed = settings["ok"];
  ASSERT_NE(changed.value("animations_disabled", false), true);
  changed["animations_disabled"] = true;
  ASSERT_EQ(app.run_async("const settings = " + changed.dump() +
                          "; window.addEventListener('pagehide', () => {"
                          " const until = Date.now() + 3000; while (Date.now() < until) {}"
                          " window.__QUARNEL_BRIDGE__.invoke('set_settings', { settings }); });"
                          " done(true);"),
            true);
  app.run_async("window.__QUARNEL_BRIDGE__.window.getCurrentWindow().close(); done(null);");
  EXPECT_EQ(app.wait_for_exit(), 0);
  const json saved = json::parse(fakes::read_file(home.launcher_dir() / "settings.json"));
  EXPECT_EQ(saved.value("animations_disabled", false), true) << saved.dump();
}

}  // namespace
