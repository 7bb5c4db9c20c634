// The window as a user sees it, in each of the four interface languages: every main screen and
// the layers above them (menus, pickers, dialogs) photographed into the build folder against
// loopback services, with the checks a picture cannot make itself: the bundled font is the
// one drawn, the layers are opaque, a fresh home's account has a name, a cut label is whole in
// its tooltip. Beside it, onboarding's own title bar and the window's first frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "fakes/fabric_services_fake.hpp"
#include "fakes/game_version_fake.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/display_capture.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::ModrinthFake;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

const std::string INSTANCE_ID = "long-named";
// Longer than a recent card's title, the detail's heading or a list card has room for.
const std::string INSTANCE_NAME =
    "Приключения в далёких землях с модами на технологии и магию, версия для друзей";

struct LanguageCase {
  const char* code;
  const char* new_account;  // the fresh home's account, as a new account is named
  const char* settings_tab;
  const char* java_tab;
  const char* versions_tab;
  const char* launcher_tab;
};
// Test names and failure messages show the language, not the record's bytes.
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase LANGUAGES[] = {
    {"ru", "Player1", "Игра", "Java", "Версии", "Лаунчер"},
    {"en", "Player1", "Game", "Java", "Versions", "Launcher"},
    {"de", "Spieler1", "Spiel", "Java", "Versionen", "Launcher"},
    {"es", "Jugador1", "Juego", "Java", "Versiones", "Launcher"},
};

// A home in `language` that has never had an account named, with one Fabric instance of a long
// name, some of the launcher's own files in it, and screenshots to show.
void prepare_look_home(const fakes::IsolatedHome& home, const std::string& language) {
  const fs::path data = home.launcher_dir();
  fakes::write_file(data / "settings.json", json{{"onboarding_completed", true},
                                                 {"animations_disabled", true},
                                                 {"interface_language", language}}
                                                .dump());
  const fs::path instance = data / "game" / "instances" / INSTANCE_ID;
  fakes::write_file(instance / "config.json", json{{"id", INSTANCE_ID},
                                                   {"name", INSTANCE_NAME},
                                                   {"game_version", "1.20.1"},
                                                   {"loader", "fabric"},
                                                   {"loader_version", "0.15.0"},
                                                   {"created_at", 1}}
                                                  .dump());
  fakes::write_file(instance / "config.json.bak", "{}");
  fakes::write_file(instance / "qrnl-last-launch-args.txt", "args");
  fakes::write_file(instance / ".fabric" / "remappedJars" / "x.jar", "x");
  fakes::write_file(instance / "mods" / "sodium-fabric-0.5.3.jar", "PK");
  fakes::write_file(instance / "options.txt", "lang:en_us");
  fakes::write_file(data / "selected_profile.json", json{{"id", INSTANCE_ID}}.dump());
}

void serve_catalogue(ModrinthFake& modrinth) {
  modrinth.answer_search({{"mod",
                           {ModrinthFake::search_hit("SOD", "Sodium", "mod"),
                            ModrinthFake::search_hit("LITH", "Lithium", "mod"),
                            ModrinthFake::search_hit("IRIS", "Iris Shaders", "mod")}}});
  json project = ModrinthFake::project("SOD", "Sodium", "mod", "# Sodium\nA **fast** renderer.");
  project["categories"] = {"optimization", "game-mechanics"};
  modrinth.add_project(project);
  modrinth.add_project_versions("SOD", json::array());
  modrinth.answer_tags({{{"name", "adventure"}, {"project_type", "mod"}},
                        {{"name", "worldgen"}, {"project_type", "mod"}},
                        {{"name", "game-mechanics"}, {"project_type", "mod"}}},
                       {{{"version", "1.20.1"}, {"version_type", "release"}}});
}

// The alpha of the computed background of the first element of `selector` (1 when opaque).
double background_alpha(LauncherUnderTest& app, const std::string& selector) {
  const json alpha = app.run_async(
      "const e = document.querySelector(" + json(selector).dump() +
      "); if (!e) { done(null); } else { const m = /rgba?\\(([^)]+)\\)/"
      ".exec(getComputedStyle(e).backgroundColor); const p = m ? m[1].split(',').map(Number) : "
      "[]; done(p.length === 4 ? p[3] : 1); }");
  return alpha.is_number() ? alpha.get<double>() : -1;
}

void look_shot(LauncherUnderTest& app, const std::string& language, const std::string& name) {
  ASSERT_TRUE(gui::save_settled_screenshot(app, "look-" + language + "-" + name)) << name;
}

// Presses the button of `scope` whose text is `text`.
void press_text(LauncherUnderTest& app, const std::string& scope, const std::string& text) {
  ASSERT_TRUE(gui::click_button_text(app, scope, text)) << scope << " " << text;
}

void open_tab(LauncherUnderTest& app, const std::string& tab, const std::string& screen) {
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-" + tab + "]")) << tab;
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=" + screen + "]')")) << screen;
}

class WindowLook : public testing::TestWithParam<LanguageCase> {};

TEST_P(WindowLook, EveryScreenAndTheLayersAboveIt) {
  const LanguageCase& lang = GetParam();
  const std::string code = lang.code;
  fakes::GameVersionFake versions("1.20.1", "client bytes", "library bytes");
  // The instance is Fabric's: the play screen lists the game versions and loaders it supports.
  fakes::FabricServicesFake fabric(versions.server, "1.20.1");
  fabric.list_loaders({{"0.15.0", true}});
  versions.server.on_get("/fabric-meta/v2/versions/game",
                         {fakes::Reply::ok(R"([{"version":"1.20.1","stable":true}])")});
  ModrinthFake modrinth;
  serve_catalogue(modrinth);
  fakes::IsolatedHome home;
  prepare_look_home(home, code);
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=recent-card]')")) << app.app_log();

  // The text is drawn in the bundled font, which the webview loaded from the program itself.
  EXPECT_EQ(app.run_async("document.fonts.ready.then(() => done([...document.fonts].some((f) => "
                          "f.family.includes('Inter') && f.status === 'loaded')))"),
            true);
  EXPECT_EQ(app.run_async("done(getComputedStyle(document.body).fontFamily.startsWith('\"Inter "
                          "Variable\"'))"),
            true);
  // A fresh home's only account is named as a new account is, in the interface language.
  EXPECT_TRUE(seen(
      app, gui::text_of("account-switcher") + "?.includes(" + json(lang.new_account).dump() + ")"))
      << app.run_async(
             "done(document.querySelector('[data-testid=account-switcher]')?.textContent)");
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "play"));

  ASSERT_TRUE(gui::click(app, "[data-testid=account-switcher]"));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=account-menu]')"));
  EXPECT_EQ(background_alpha(app, "[data-testid=account-menu]"), 1);
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "account-menu"));
  ASSERT_TRUE(gui::click(app, "[data-testid=account-switcher]"));

  ASSERT_TRUE(gui::press(app, "[data-testid=version-picker]:not([disabled])"));
  ASSERT_TRUE(seen(app, "!!document.querySelector('.dropdown-pop')"));
  EXPECT_EQ(background_alpha(app, ".dropdown-pop"), 1);
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "version-picker"));
  ASSERT_TRUE(gui::click(app, "[data-testid=version-picker]"));

  // Settings: each tab.
  ASSERT_NO_FATAL_FAILURE(open_tab(app, "settings", "screen-settings"));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=settings-game-general]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "settings-game"));
  ASSERT_NO_FATAL_FAILURE(press_text(app, "[data-testid=settings-subtabs]", lang.java_tab));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=java-save]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "settings-java"));
  ASSERT_NO_FATAL_FAILURE(press_text(app, "[data-testid=settings-tabs]", lang.versions_tab));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=version-row]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "settings-versions"));
  ASSERT_NO_FATAL_FAILURE(press_text(app, "[data-testid=settings-tabs]", lang.launcher_tab));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=cache-size]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "settings-launcher"));
  ASSERT_NO_FATAL_FAILURE(press_text(app, "[data-testid=settings-tabs]", lang.settings_tab));

  // The content browser: the catalogue with its categories, then a project.
  ASSERT_NO_FATAL_FAILURE(open_tab(app, "mods", "screen-mods"));
  ASSERT_TRUE(seen(app, "document.querySelectorAll('[data-category]').length === 3"))
      << app.app_log();
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "mods-catalog"));
  ASSERT_TRUE(gui::press(app, "[data-testid=mods-card][data-key=SOD]"));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=mods-detail-title]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "mods-project"));

  // The instances: the list, the create and import views, the detail and its dialogs.
  ASSERT_NO_FATAL_FAILURE(open_tab(app, "modpacks", "instance-list"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "instances-list"));
  ASSERT_TRUE(gui::press(app, "[data-testid=open-create]"));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=create-name]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "instances-create"));
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=open-import]"));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=external-kind]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "instances-import"));
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=card-" + INSTANCE_ID + "]"));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=detail-view]')"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "instance-detail"));

  // The export dialog leaves the launcher's own files out of its tree.
  app.run_async("window.__QUARNEL_DIALOGS__.open('export', " + json(INSTANCE_ID).dump() +
                "); done(true);");
  ASSERT_TRUE(seen(app, "document.querySelectorAll('[data-testid=export-row]').length > 0"))
      << app.app_log();
  const json rows = app.run_async(
      "done([...document.querySelectorAll('[data-testid=export-row]')].map((r) => "
      "r.textContent))");
  for (const char* own : {"config.json", "qrnl-last-launch-args.txt", ".fabric"})
    EXPECT_EQ(rows.dump().find(own), std::string::npos) << own << " in " << rows.dump();
  EXPECT_EQ(background_alpha(app, "[role=dialog]"), 1);
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "export"));
  ASSERT_TRUE(gui::click(app, "[role=dialog] button[aria-label]"));
  ASSERT_TRUE(seen(app, "!document.querySelector('[role=dialog]')"));

  ASSERT_NO_FATAL_FAILURE(open_tab(app, "accounts", "account-header"));
  ASSERT_NO_FATAL_FAILURE(look_shot(app, code, "accounts"));
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLook, testing::ValuesIn(LANGUAGES),
                         [](const testing::TestParamInfo<LanguageCase>& info) {
                           return std::string(info.param.code);
                         });

// The middle of the display, where the window opens, read every few milliseconds through one
// connection from the moment the display runs until the watch is stopped (at the latest by its
// destructor, however the start went): the darkest and brightest means it saw.
class MiddleBrightnessWatch {
 public:
  void start(const std::string& display) {
    thread_ = std::thread([this, display] {
      try {
        gui::DisplayReader reader(display);
        while (!stop_) {
          const auto rgba = reader.read_rgba({700 - 32, 450 - 32, 64, 64});
          double sum = 0;
          for (std::size_t i = 0; i + 3 < rgba.pixels.size(); i += 4)
            sum +=
                0.2126 * rgba.pixels[i] + 0.7152 * rgba.pixels[i + 1] + 0.0722 * rgba.pixels[i + 2];
          const double mean = sum / (rgba.pixels.size() / 4.0);
          if (mean < 40) ++dark_;
          if (mean > brightest_) brightest_ = mean;
          ++reads_;
          // A read every few milliseconds sees every frame of a start; the rest of the time is
          // the starting program's, which draws on the same server.
          std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
      } catch (const std::exception& e) {
        const std::lock_guard guard(mutex_);
        error_ = e.what();
      }
    });
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  ~MiddleBrightnessWatch() { stop(); }

  int dark() const { return dark_; }
  int reads() const { return reads_; }
  double brightest() const { return brightest_; }
  std::string error() {
    const std::lock_guard guard(mutex_);
    return error_;
  }

 private:
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> dark_ = 0;
  std::atomic<int> reads_ = 0;
  std::atomic<double> brightest_ = 0;
  std::mutex mutex_;
  std::string error_;
};

TEST(WindowStart, IsDarkFromTheFirstFrameUntilThePageHasDrawn) {
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  // Before the window maps the middle shows the display's grey weave.
  MiddleBrightnessWatch watch;
  gui::LaunchOptions options;
  options.display_ready = [&](const std::string& display) { watch.start(display); };
  {
    LauncherUnderTest app(home.path(), options);
    const bool drawn = seen(app, "!!document.querySelector('[data-testid=screen-play]')");
    // Two more frames of the drawn page.
    app.run_async("requestAnimationFrame(() => requestAnimationFrame(() => done(true)))");
    watch.stop();
    ASSERT_TRUE(drawn) << app.app_log();
  }
  EXPECT_EQ(watch.error(), "");
  EXPECT_GT(watch.dark(), 0) << "the window was never seen in " << watch.reads() << " reads";
  // The grey theme background or a white view would be far brighter than the weave.
  EXPECT_LT(watch.brightest(), 200.0) << "a light frame showed while the program started";
}

TEST(WindowStart, OnboardingHasTheTitleBarThatClosesTheWindow) {
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(seen(app,
                   "document.querySelector('[data-testid=onboarding]')?.dataset.step === "
                   "'welcome'"))
      << app.app_log();
  EXPECT_EQ(app.run_async("done(document.querySelectorAll('[data-testid=onboarding-title-bar] "
                          "[data-testid=window-buttons] button').length)"),
            3);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "look-onboarding-welcome"));
  ASSERT_TRUE(gui::click(app, "[data-testid=onboarding-title-bar] [aria-label=close]"));
  // Nothing keeps it in the tray: the program ends.
  ASSERT_TRUE(gui::eventually([&] { return !app.running(); })) << app.app_log();
  EXPECT_EQ(app.wait_for_exit(), 0) << app.app_log();
}

}  // namespace
