// The window's details a careful user meets, in English and in German: the play bar that takes
// the instance chosen on the instances screen, the instance detail's console on one row, the
// Java tab's buttons in view, the notifications panel closed by Escape and by another tab, a
// renamed account shown everywhere and a name the game cannot use refused, the tour's card
// beside the accounts step's panel instead of on it, and the room dialog's lists above the
// dialog. Screenshots of each go to the build folder as details-<language>-<what>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/fabric_services_fake.hpp"
#include "fakes/game_version_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/own_api_process.hpp"
#include "gui/page_steps.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace window_details {
namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::query;
using gui::seen;
using gui::text_of;
using nlohmann::json;

const std::string GAME = "1.20.1";
const std::string FABRIC_PROFILE = "fabric-loader-0.15.0-" + GAME;

struct LanguageCase {
  const char* code;
  const char* saved;        // the nickname editor's success
  const char* save_failed;  // and its refusal of a name with a blank and a "!"
  const char* size;         // the instance's 1.5 MiB
  const char* mods;         // the recent card's count of one mod
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase LANGUAGES[] = {
    {"en", "Changes saved!", "Nickname not saved: space, “!” not allowed.", "1.5 MB", "1 mods"},
    {"de", "Änderungen gespeichert!",
     "Spitzname nicht gespeichert, nicht erlaubt: Leerzeichen, „!“.", "1.5 MB", "Mods: 1"},
};

class WindowDetails : public testing::TestWithParam<LanguageCase> {
 protected:
  void shot(LauncherUnderTest& app, const std::string& what) {
    ASSERT_TRUE(
        gui::save_settled_screenshot(app, std::string("details-") + GetParam().code + "-" + what))
        << what;
  }
};

// A home in the test's language with an account named Alex and, unless `instance` is false, a
// Fabric instance whose loader is installed, of 1.5 MiB with one mod; no instance is selected.
void prepare_home(const fakes::IsolatedHome& home, const std::string& language,
                  bool instance = true) {
  const fs::path data = home.launcher_dir();
  gui::write_onboarded_home(data, language);
  if (!instance) return;
  gui::add_fabric_instance(data, std::string(1536 * 1024 - 200, 'x'));
  const fs::path profile = data / "game" / "versions" / FABRIC_PROFILE;
  fakes::write_file(profile / "profile.json",
                    json{{"id", FABRIC_PROFILE},
                         {"inheritsFrom", GAME},
                         {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"}}
                        .dump());
}

// Presses `key` in the element of `selector` (the window when it is empty), as the keyboard does.
bool key(LauncherUnderTest& app, const std::string& selector, const std::string& name) {
  const std::string target = selector.empty() ? "window" : query(selector);
  return app.run_async("const t = " + target +
                       "; t?.dispatchEvent(new KeyboardEvent('keydown', { key: " +
                       json(name).dump() + ", bubbles: true })); done(!!t);") == true;
}

// Whether a press at the centre of every element of `selector` reaches that element, inside the
// window: nothing covers it and nothing cuts it off.
std::string all_pressable(const std::string& selector) {
  return "(() => { const all = [...document.querySelectorAll(" + json(selector).dump() +
         ")]; return all.length > 0 && all.every((e) => { const r = e.getBoundingClientRect();"
         " const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
         " return !!at && e.contains(at) && r.top >= 0 && r.bottom <= innerHeight; }); })()";
}

// The play bar as it stands: loader, version and the primary button's state.
std::string play_bar() {
  return "[" + text_of("loader-picker") + "?.trim(), " + text_of("version-picker") + "?.trim(), " +
         query("[data-testid=primary-action]") + "?.dataset.state].join(' | ')";
}

TEST_P(WindowDetails, InstanceOnThePlayBarConsoleJavaTabAndNotifications) {
  const LanguageCase& lang = GetParam();
  fakes::GameVersionFake versions(GAME, "client bytes", "library bytes");
  fakes::FabricServicesFake fabric(versions.server, GAME);
  fabric.list_loaders({{"0.15.0", true}});
  versions.server.on_get("/fabric-meta/v2/versions/game",
                         {fakes::Reply::ok(R"([{"version":"1.20.1","stable":true}])")});
  fakes::IsolatedHome home;
  prepare_home(home, lang.code);
  LauncherUnderTest app(home.path());

  // Nothing selected: the bar shows the catalogue's first release, not installed.
  ASSERT_TRUE(seen(app, play_bar() + " === 'Vanilla | 1.20.1 | missing'"))
      << app.app_log() << gui::wait_for(app, play_bar());
  ASSERT_TRUE(seen(app, text_of("recent-card") + "?.includes(" + json(lang.mods).dump() + ")"))
      << gui::wait_for(app, text_of("recent-card"));

  // Chosen on the instances screen, the instance's version and loader come to the bar, and its
  // installed loader makes it Play.
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-modpacks]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=card-fab]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=detail-view]")));
  ASSERT_TRUE(seen(app, text_of("detail-view") + "?.includes(" + json(lang.size).dump() + ")"))
      << gui::wait_for(app, text_of("detail-view"));

  // The console beside it: its toolbar on one row (a narrow panel leaves the title out), and a
  // long line on a row of its own.
  const std::string line =
      "[Launch] Java: " + home.path().string() +
      "/xdg-data/Quarnel/runtimes/java-runtime-gamma/bin/java -Xmx4G -cp libraries/net/"
      "fabricmc/fabric-loader/0.15.0/fabric-loader-0.15.0.jar";
  for (const std::string& text : {line, std::string("[Launch] done")})
    ASSERT_EQ(
        app.invoke("plugin:event|emit", {{"event", "game-console-line"},
                                         {"payload", {{"line", text}, {"source", "stdout"}}}}),
        (json{{"ok", nullptr}}));
  ASSERT_TRUE(seen(app, text_of("manage-console-lines") + "?.includes('[Launch] done')"))
      << app.app_log();
  EXPECT_EQ(
      app.run_async(
          "const bar = " + query("[data-testid=manage-console-toolbar]") +
          ".getBoundingClientRect(); const rows = [..." +
          query("[data-testid=manage-console-lines]") +
          ".children].map((c) => Math.round(c.getBoundingClientRect().height));"
          " done({ oneRow: bar.height <= 40 && [..." +
          query("[data-testid=manage-console-toolbar]") +
          ".children].every((c) => { const r = c.getBoundingClientRect(); return r.width === 0 ||"
          " Math.abs(r.top + r.height / 2 - bar.top - bar.height / 2) <= 2"
          " && r.right <= bar.right + 1; }), sameRows: rows.length === 2 &&"
          " rows[0] === rows[1] });"),
      (json{{"oneRow", true}, {"sameRows", true}}));
  ASSERT_NO_FATAL_FAILURE(shot(app, "instance-detail"));

  ASSERT_TRUE(gui::press(app, "[data-testid=tab-play]"));
  ASSERT_TRUE(seen(app, play_bar() + " === 'Fabric | 1.20.1 | installed'"))
      << gui::wait_for(app, play_bar());
  ASSERT_NO_FATAL_FAILURE(shot(app, "play-bar"));

  // The instance's settings, Java tab with its own arguments: the settings scroll in their box,
  // 45 % of the window high, and the buttons under it take a press.
  ASSERT_TRUE(gui::press(app, "[data-testid=instance-pill-settings]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=settings-tab-java]"));
  ASSERT_TRUE(gui::press(app, "[data-testid=java-custom-args]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=java-memory]")));
  EXPECT_TRUE(seen(app, all_pressable("[data-testid=java-actions] button")));
  EXPECT_EQ(app.run_async("const box = " + query("[data-testid=java-settings-scroll]") +
                          "; done(Math.abs(box.getBoundingClientRect().height - Math.min(520,"
                          " Math.max(240, innerHeight * 0.45))) < 1 && box.scrollHeight >"
                          " box.clientHeight)"),
            true);
  ASSERT_NO_FATAL_FAILURE(shot(app, "java-tab"));
  ASSERT_TRUE(key(app, "", "Escape"));
  ASSERT_TRUE(seen(app, "!" + query("[data-testid=instance-settings-dialog]")));

  // The notifications panel: Escape closes it, and so does a tab chosen by keyboard (which
  // activates the tab's button without a press of the mouse).
  ASSERT_TRUE(gui::press(app, "[data-testid=notification-bell]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=notification-centre]")));
  ASSERT_NO_FATAL_FAILURE(shot(app, "notifications"));
  ASSERT_TRUE(key(app, "", "Escape"));
  EXPECT_TRUE(seen(app, "!" + query("[data-testid=notification-centre]")));
  ASSERT_TRUE(gui::press(app, "[data-testid=notification-bell]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=notification-centre]")));
  // The settings took the user to the instances tab; the play tab is another.
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-play]"));
  EXPECT_TRUE(seen(app, "!" + query("[data-testid=notification-centre]")));
}

TEST_P(WindowDetails, RenamedAccountRefusedNameAndTheTourBesideItsPanel) {
  const LanguageCase& lang = GetParam();
  fakes::IsolatedHome home;
  prepare_home(home, lang.code, false);
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-accounts]")) << app.app_log();
  ASSERT_TRUE(seen(app, text_of("nickname-shown") + " === 'Alex'"));

  // A saved name shows in the saved list and the title bar's switcher at once.
  ASSERT_TRUE(gui::press(app, "[data-testid=nickname-edit]"));
  ASSERT_TRUE(gui::fill(app, "[data-testid=nickname-input]", "Steve_2"));
  ASSERT_TRUE(key(app, "[data-testid=nickname-input]", "Enter"));
  ASSERT_TRUE(seen(app, gui::toast_with(lang.saved))) << gui::toasts_shown(app);
  EXPECT_TRUE(seen(app, text_of("account-row") + "?.includes('Steve_2')"))
      << gui::wait_for(app, text_of("account-row"));
  EXPECT_TRUE(seen(app, text_of("account-switcher") + "?.includes('Steve_2')"))
      << gui::wait_for(app, text_of("account-switcher"));

  // A name the game cannot use is refused, saying why; the account keeps its name.
  ASSERT_TRUE(gui::press(app, "[data-testid=nickname-edit]"));
  ASSERT_TRUE(gui::fill(app, "[data-testid=nickname-input]", "ab cd!"));
  ASSERT_TRUE(key(app, "[data-testid=nickname-input]", "Enter"));
  ASSERT_TRUE(seen(app, gui::toast_with(lang.save_failed))) << gui::toasts_shown(app);
  EXPECT_TRUE(seen(app, text_of("nickname-shown") + " === 'Steve_2'"));
  EXPECT_EQ(gui::invoke_outside(app, "get_profile").value("nickname", ""), "Steve_2");
  ASSERT_NO_FATAL_FAILURE(shot(app, "accounts-refused"));

  // The tour, asked for again: at the accounts step its card stays clear of the panel it shows.
  app.run_async("localStorage.setItem('quarnelapp:force_product_tour', '1'); done(true);");
  ASSERT_TRUE(gui::reload_page(app)) << app.app_log();
  for (int step = 0; step < 8; ++step) {
    ASSERT_TRUE(seen(app, "!!" + query("[data-testid=product-tour][data-positioned=true]")))
        << step << "\n"
        << app.app_log();
    ASSERT_TRUE(gui::press(app, "[data-testid=tour-next]"));
  }
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=product-tour][data-step=platform]"
                                     "[data-positioned=true]")));
  const std::string apart =
      "(() => { const a = " + query("[data-testid=tour-card]") +
      "?.getBoundingClientRect(); const b = " + query("[data-testid=tour-highlight]") +
      "?.getBoundingClientRect(); return !!a && !!b && (a.right <= b.left || b.right <= a.left"
      " || a.bottom <= b.top || b.bottom <= a.top); })()";
  EXPECT_TRUE(seen(app, apart)) << app.run_async(
      "done([" + query("[data-testid=tour-card]") + ", " + query("[data-testid=tour-highlight]") +
      "].map((e) => JSON.stringify(e?.getBoundingClientRect())))");
  ASSERT_NO_FATAL_FAILURE(shot(app, "tour-platform"));
}

TEST_P(WindowDetails, RoomDialogListsStandAboveTheDialog) {
  const LanguageCase& lang = GetParam();
  fakes::GameVersionFake versions(GAME, "client bytes", "library bytes");
  fakes::IsolatedHome home;
  prepare_home(home, lang.code, false);
  gui::OwnApiProcess api((home.path() / "own-api.log").string());
  api.control("/seed", json::parse(R"({"users": [{"nickname": "Hostess"}]})"));
  const json tokens = api.control("/login", {{"nickname", "Hostess"}});
  LauncherUnderTest app(home.path(), {.env = {{"QUARNEL_CREDENTIAL_STORE", "file"}}});
  ASSERT_EQ(app.invoke("set_platform_tokens", {{"accessToken", tokens["access_token"]},
                                               {"refreshToken", tokens["refresh_token"]}}),
            (json{{"ok", nullptr}}));
  ASSERT_TRUE(gui::reload_page(app)) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-rooms]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=rooms-create]"));
  ASSERT_TRUE(seen(app, text_of("room-create-version") + " === " + json(GAME).dump()))
      << app.app_log();
  for (const std::string picker : {"loader", "version", "visibility"}) {
    ASSERT_TRUE(gui::press(app, "[data-testid=room-create-" + picker + "]"));
    EXPECT_TRUE(seen(app, all_pressable("[role=listbox] [role=option]"))) << picker;
    if (picker == "visibility") {
      ASSERT_NO_FATAL_FAILURE(shot(app, "room-visibility"));
    }
    ASSERT_TRUE(key(app, "[role=listbox] [role=option]", "Escape"));
    ASSERT_TRUE(seen(app, "!" + query("[role=listbox]")));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowDetails, testing::ValuesIn(LANGUAGES),
                         [](const testing::TestParamInfo<LanguageCase>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace
}  // namespace window_details
