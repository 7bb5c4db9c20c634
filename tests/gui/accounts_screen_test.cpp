// The accounts screen in the real program: offline accounts added, renamed, switched and
// removed (read back through quarnel-invoke); a Microsoft sign-in whose browser is a stand-in
// on PATH that follows the sign-in address to the listener; the served skin in the 3D viewer; a
// chosen cape reaching the services; and the panel without WebGL. Screenshots of each state go
// to the build folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fakes/fake_server.hpp"
#include "fakes/loopback_port.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/skins_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/child_process.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/stand_in_browser.hpp"
#include "gui/viewer_picture.hpp"
#include "infra/png.hpp"
#include "services/auth/microsoft/oauth_url.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::MicrosoftServicesFake;
using gui::LauncherUnderTest;
using gui::query;
using nlohmann::json;

// ASSERT returns from this helper only: the failure is recorded, and the calling test goes on to
// its next step.
void accounts_shot(LauncherUnderTest& app, const std::string& name) {
  ASSERT_TRUE(gui::save_screenshot(app, name)) << name;
}

void accounts_click(LauncherUnderTest& app, const std::string& selector) {
  ASSERT_TRUE(gui::press(app, selector)) << selector << "\n" << app.app_log();
}

// Types into a field the way React sees a user type, then presses `key` in it.
void accounts_type(LauncherUnderTest& app, const std::string& selector, const std::string& text,
                   const std::string& key) {
  // The text goes in first, so the key acts on the new value. The event must bubble, since React
  // listens at the root of its tree and not on the field itself; `json(key).dump()` turns the key
  // into a quoted script literal.
  ASSERT_TRUE(gui::fill(app, selector, text)) << selector;
  ASSERT_EQ(app.run_async(query(selector) + ".dispatchEvent(new KeyboardEvent('keydown', { key: " +
                          json(key).dump() + ", bubbles: true })); done(true);"),
            true)
      << selector;
}

// Gives a script expression, not an answer: the page evaluates it, and it turns true once a viewer
// in that mode is in the document.
std::string viewer_in(const std::string& mode) {
  return query("[data-testid=skin-viewer][data-mode=" + mode + "]") + " !== null";
}

// The saved accounts as the program keeps them: label and whether active.
std::vector<std::pair<std::string, bool>> saved(LauncherUnderTest& app) {
  // The program's own order is kept, so comparisons with this list check the order too. A missing
  // field becomes an empty label or false and shows up as a difference.
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& a : gui::invoke_outside(app, "list_launcher_accounts"))
    out.emplace_back(a.value("label", ""), a.value("is_active", false));
  return out;
}

// Empty when no account is active. Ids are compared across a removal to show that another account
// has taken over.
std::string active_id(LauncherUnderTest& app) {
  for (const auto& a : gui::invoke_outside(app, "list_launcher_accounts"))
    if (a.value("is_active", false)) return a.value("id", "");
  return "";
}

// Must run before LauncherUnderTest is constructed, so that the program finds both files when it
// starts. The nickname Alex is the one the offline test then looks for in the panel and in the
// saved accounts.
void prepare_home(const fakes::IsolatedHome& home) {
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Alex"}}.dump());
}

// The share of the viewer's pixels that are of the served skin's green.
double green_share(const infra::png::Rgba& area) {
  long green = 0;
  // Four bytes a pixel; the `i + 3` bound leaves out an incomplete last pixel.
  for (std::size_t i = 0; i + 3 < area.pixels.size(); i += 4) {
    const unsigned char* p = &area.pixels[i];
    // The limits leave room for the model's shading: the skin's (30, 200, 40) at 60% is (18, 120,
    // 24) and still counts, while at half brightness its green is 100 and it does not.
    if (p[1] > 110 && p[0] < 90 && p[2] < 90) ++green;
  }
  const long all = static_cast<long>(area.width) * area.height;
  // An empty picture has a share of 0, not a division by zero.
  return all ? static_cast<double>(green) / all : 0;
}

// One session in which each step builds on the state left by the one before: Alex from the
// prepared profile, Player2 added and active, Player2 renamed to Steve, Alex active again, Alex
// removed, then Steve removed. A step moved or left out changes what the later ones find.
TEST(AccountsScreen, OfflineAccountsAddedRenamedSwitchedAndRemoved) {
  gui::EmptyCatalogue catalogue;
  fakes::IsolatedHome home;
  prepare_home(home);
  // Constructed after the catalogue and the home, so it is destroyed before them and the program
  // never outlives what it was started with.
  LauncherUnderTest app(home.path());
  accounts_click(app, "[data-testid=tab-accounts]");
  // The viewer runs in the real window: WebGL is there and the page shows the model.
  ASSERT_EQ(gui::wait_for(app, viewer_in("model")), true) << app.app_log();
  // With `?.` an absent field gives undefined, which is not 'Alex', so the condition is false
  // instead of throwing.
  ASSERT_EQ(gui::wait_for(app, query("[data-testid=nickname-shown]") + "?.textContent === 'Alex'"),
            true);
  accounts_shot(app, "accounts-offline");

  accounts_click(app, "[data-testid=add-account]");
  ASSERT_EQ(gui::wait_for(app, gui::toast_with("Создан новый аккаунт и выбран.")), true);
  // Adding puts the new account after Alex and moves the active mark to it.
  EXPECT_EQ(saved(app),
            (std::vector<std::pair<std::string, bool>>{{"Alex", false}, {"Player2", true}}));

  accounts_click(app, "[data-testid=nickname-edit]");
  // The spaces around the name are deliberate: the profile read back below must hold "Steve"
  // without them.
  accounts_type(app, "[data-testid=nickname-input]", "  Steve ", "Enter");
  ASSERT_EQ(gui::wait_for(app, gui::toast_with("Изменения сохранены!")), true);
  EXPECT_EQ(gui::invoke_outside(app, "get_profile").value("nickname", ""), "Steve");

  // A script expression that finds Alex's row by its text. It is pasted into each script and
  // evaluated anew there, so it does not hold on to a row the page has since replaced.
  const std::string alex = "[...document.querySelectorAll('[data-testid=account-row]')].find(" +
                           std::string("(r) => r.textContent.includes('Alex'))");
  // `done(!!r)` reports whether the row was found; without it a missing row would pass as a click
  // that did nothing.
  ASSERT_EQ(app.run_async("const r = " + alex + "; r?.click(); done(!!r);"), true);
  ASSERT_EQ(gui::wait_for(app, query("[data-testid=nickname-shown]") + "?.textContent === 'Alex'"),
            true);
  EXPECT_EQ(gui::invoke_outside(app, "get_profile").value("nickname", ""), "Alex");
  // Read while Alex is active, so that the check after the removal can tell that the active id has
  // changed.
  const std::string alex_id = active_id(app);

  // Removing asks first; the active account goes and the other becomes active.
  ASSERT_EQ(app.run_async("const r = " + alex +
                          "; r?.querySelector('[data-testid=remove-account]').click(); done(!!r);"),
            true);
  accounts_click(app, "[data-testid=remove-account-confirm]");
  ASSERT_EQ(gui::wait_for(app, gui::toast_with("Аккаунт удалён из списка.")), true);
  const auto left = saved(app);
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].second);
  EXPECT_NE(active_id(app), alex_id);

  // The notice comes before the list is read again: the row pressed is the one left.
  ASSERT_EQ(
      gui::wait_for(app, "document.querySelectorAll('[data-testid=account-row]').length === 1"),
      true);
  accounts_click(app, "[data-testid=remove-account]");
  accounts_click(app, "[data-testid=remove-account-confirm]");
  // The awaited expression gives an element and not a boolean, so the check is for anything but
  // null.
  ASSERT_NE(gui::wait_for(app, query("[data-testid=accounts-empty]")), nullptr);
  EXPECT_TRUE(saved(app).empty());
  accounts_shot(app, "accounts-empty");
}

TEST(AccountsScreen, MicrosoftSignInShowsTheServedSkinAndSetsACape) {
  gui::EmptyCatalogue catalogue;
  fakes::IsolatedHome home;
  prepare_home(home);
  gui::StandInBrowser browser(home);
  fakes::SkinsFake skins;
  // This green is within the limits of green_share: 200 is above 110, and 30 and 40 are below 90.
  const std::string green =
      fakes::skin_png(64, 64, {30, 200, 40, 255}, {0, 0, 0, 0}, {30, 200, 40, 255});
  skins.serve_player(MicrosoftServicesFake::PLAYER_ID, green);
  skins.server.on_get(
      "/textures/cape.png",
      {fakes::Reply::ok(fakes::skin_png(64, 32, {200, 20, 20, 255}, {200, 20, 20, 255}))});
  // Constructed last, it answers the Minecraft services: the sign-in, the skins and the capes.
  MicrosoftServicesFake services;
  const int listener = fakes::reserve_loopback_port();
  setenv("QUARNEL_MS_REDIRECT_PORT", std::to_string(listener).c_str(), 1);
  // Stands for the sign-in page: it redirects straight to the listener with a fixed code and the
  // state taken from the request. A request with `state=abc` is sent on to
  // `/?code=gui-code&state=abc` on the listener's port. The state has to come back as it was sent,
  // because OAuth uses it to match the answer to the request.
  services.server.on("GET", "/oauth20_authorize.srf", [listener](const fakes::RecordedRequest& r) {
    const std::string state = services::auth::microsoft::parse_param(r.query, "state").value_or("");
    return fakes::Reply::status_only(302).with_header(
        "Location",
        "http://127.0.0.1:" + std::to_string(listener) + "/?code=gui-code&state=" + state);
  });
  services.server.on("POST", MicrosoftServicesFake::TOKEN_PATH,
                     {fakes::Reply::ok(json{{"access_token", "ms-access"},
                                            {"refresh_token", "ms-refresh"},
                                            {"id_token", "ms-id"},
                                            {"expires_in", 3600}}
                                           .dump())});
  // The profile lists the cape as active once it has been put on.
  auto worn = std::make_shared<std::atomic<bool>>(false);
  const std::string skin_url =
      skins.server.url("/textures/" + std::string(MicrosoftServicesFake::PLAYER_ID) + "/skin.png");
  const std::string cape_url = skins.server.url("/textures/cape.png");
  // Both handlers hold the flag by shared pointer, so it lives as long as either of them, and it
  // is atomic because they may run outside the test's thread. The answer is built anew for each
  // request, so a profile read after the PUT shows the cape as ACTIVE.
  services.server.on("GET", MicrosoftServicesFake::PROFILE_PATH,
                     [worn, skin_url, cape_url](const fakes::RecordedRequest&) {
                       const json cape = {{"id", "cape-1"},
                                          {"url", cape_url},
                                          {"state", *worn ? "ACTIVE" : "INACTIVE"},
                                          {"alias", "Migrator"}};
                       const json skin = {{"id", "s1"},
                                          {"url", skin_url},
                                          {"state", "ACTIVE"},
                                          {"variant", "CLASSIC"},
                                          {"alias", "Green"}};
                       // `{skin}` and `{cape}` are lists of one, as the profile carries arrays.
                       return fakes::Reply::ok(json{
                           {"id", MicrosoftServicesFake::PLAYER_ID},
                           {"name", "Steve"},
                           {"skins", {skin}},
                           {"capes", {cape}}}.dump());
                     });
  // The flag is set before the reply goes out, so a profile request made after that reply already
  // sees the cape worn. The body is checked further down, from the recorded requests.
  services.server.on("PUT", "/minecraft/profile/capes/active",
                     [worn](const fakes::RecordedRequest&) {
                       *worn = true;
                       return fakes::Reply::ok("{}");
                     });
  // Started once the routes for the sign-in, the skin and the cape are in place and the redirect
  // port is in the environment.
  LauncherUnderTest app(home.path());
  // The program took its copy of the environment when it started. Left set, the variable would
  // reach programs that later tests start from this process.
  unsetenv("QUARNEL_MS_REDIRECT_PORT");

  accounts_click(app, "[data-testid=tab-accounts]");
  ASSERT_EQ(gui::wait_for(app, viewer_in("model")), true) << app.app_log();
  accounts_click(app, "[data-testid=ms-button]");
  ASSERT_EQ(gui::wait_for(app, gui::toast_with("Вход через Microsoft выполнен.")), true)
      << app.app_log() << browser.opened();
  // The prefix ends at the question mark, so the parameters and their order are left open.
  EXPECT_TRUE(browser.opened().starts_with(services.server.url("/oauth20_authorize.srf?")));
  // The first token request carries the code from the redirect, which shows that the listener
  // received it and passed it on.
  EXPECT_EQ(services.token_field(0, "code"), "gui-code");
  EXPECT_EQ(gui::invoke_outside(app, "get_profile").value("mc_username", ""), "Steve");
  ASSERT_EQ(gui::wait_for(app, query("[data-testid=nickname-shown]") + "?.textContent === 'Steve'"),
            true);

  // The viewer is rebuilt for the signed-in account and wears the skin the services serve.
  ASSERT_NE(gui::wait_for(app, query("[data-testid=cape-button]")), nullptr) << app.app_log();
  ASSERT_EQ(gui::wait_for(app, viewer_in("model")), true);
  // Kept outside the lambda, so that the check after the wait reports the last share measured. The
  // 0.02 asks for 2% of the picture: 2400 green pixels in one of 300 by 400.
  double share = 0;
  EXPECT_EQ(gui::wait_for_viewer_picture(app, "accounts-microsoft-failed",
                                         [&](const infra::png::Rgba& area) {
                                           share = green_share(area);
                                           return share >= 0.02;
                                         }),
            "")
      << app.app_log();
  EXPECT_GE(share, 0.02);
  accounts_shot(app, "accounts-microsoft");

  accounts_click(app, "[data-testid=cape-button]");
  // Finds the option by the alias that the profile handler above gives the cape.
  const std::string cape = "[...document.querySelectorAll('[data-testid=cape-option]')].find(" +
                           std::string("(o) => o.textContent.includes('Migrator'))");
  ASSERT_NE(gui::wait_for(app, cape), nullptr);
  ASSERT_EQ(app.run_async("const o = " + cape + "; o?.click(); done(!!o);"), true);
  ASSERT_NE(gui::wait_for(app, query("[data-testid=cape-dot]")), nullptr) << app.app_log();
  const auto puts = services.server.count("PUT", "/minecraft/profile/capes/active");
  // With exactly one such PUT, the loop below is sure to compare at least one body.
  ASSERT_EQ(puts, 1u);
  for (const auto& r : services.server.requests()) {
    if (r.method == "PUT") {
      EXPECT_EQ(json::parse(r.body), (json{{"capeId", "cape-1"}}));
    }
  }
  accounts_shot(app, "accounts-microsoft-cape");

  // A name the services turn away for too many requests, which the legacy API then answers with
  // nothing: the player is not called unknown, the tool says to try again later.
  services.server.on_get("/minecraft/profile/lookup/name/Busy", {fakes::Reply::status_only(429)});
  skins.server.on_get("/users/profiles/minecraft/Busy", {fakes::Reply::status_only(204)});
  // Opens each tool in turn for its screenshot; only the username and library tools have steps of
  // their own before it.
  for (const char* tool : {"username", "upload", "library"}) {
    SCOPED_TRACE(tool);
    accounts_click(app, std::string("[data-testid=tool-") + tool + "]");
    ASSERT_NE(gui::wait_for(app, query("[data-testid=tool-popover]")), nullptr);
    // Compared as a std::string, since == on two `const char*` would compare addresses.
    if (std::string(tool) == "username") {
      ASSERT_TRUE(gui::fill(app, "[data-testid=skin-username]", "Busy"));
      ASSERT_TRUE(gui::click_button_text(app, "[data-testid=tool-popover]", "Применить"));
      EXPECT_EQ(gui::wait_for(app, gui::text_of("tool-error") +
                                       " === 'Слишком много запросов, попробуйте позже.'"),
                true)
          << app.app_log();
    }
    if (std::string(tool) == "library") {
      // Waits for a picture in the library, so that the screenshot does not catch the list before
      // it is filled.
      ASSERT_NE(gui::wait_for(app, query("[data-testid=library-skin] img")), nullptr);
    }
    accounts_shot(app, std::string("accounts-microsoft-") + tool);
  }
}

// The switch is in the environment only while the program starts, so the tests after this one get
// WebGL again.
TEST(AccountsScreen, WithoutWebGLThePanelShowsTheHead) {
  gui::EmptyCatalogue catalogue;
  fakes::IsolatedHome home;
  prepare_home(home);
  setenv("QUARNEL_TEST_DISABLE_WEBGL", "1", 1);
  LauncherUnderTest app(home.path());
  unsetenv("QUARNEL_TEST_DISABLE_WEBGL");
  // Asks the page itself first: getContext gives null when WebGL is missing. If the switch had no
  // effect, this check says so, apart from the question of what the panel shows.
  EXPECT_EQ(app.run_async("done(document.createElement('canvas').getContext('webgl') === null)"),
            true);
  accounts_click(app, "[data-testid=tab-accounts]");
  ASSERT_EQ(gui::wait_for(app, viewer_in("head")), true) << app.app_log();
  ASSERT_NE(gui::wait_for(app, query("[data-testid=skin-viewer-head]")), nullptr);
  accounts_shot(app, "accounts-no-webgl");
}

}  // namespace
