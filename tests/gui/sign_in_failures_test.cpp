// Sign-ins that do not end in an account, in the real program against loopback fakes, in
// Russian and in English: a Microsoft account without the game (the stand-in browser follows
// the sign-in address to the listener) is said as such at once, in onboarding's step and on the
// accounts screen, and no account is added; onboarding's Ely.by password sign-in asks for the
// one-time code of an account with two-factor protection and sends it after the password.
// Screenshots of each state go to the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/loopback_port.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/stand_in_browser.hpp"
#include "services/auth/microsoft/oauth_url.hpp"

namespace {

using fakes::MicrosoftServicesFake;
using fakes::Reply;
using gui::LauncherUnderTest;
using gui::onboarding_at;
using gui::press_id;
using nlohmann::json;

// The page's words for an account without the game, by interface language.
std::string no_game(const std::string& language) {
  return language == "en" ? "This Microsoft account has no Minecraft: Java Edition"
                          : "У этого аккаунта Microsoft нет Minecraft: Java Edition";
}

std::string shown_text(const std::string& test_id, const std::string& part) {
  return gui::text_of(test_id) + "?.includes(" + json(part).dump() + ")";
}

// Microsoft's services for a player who owns no game: the sign-in page sends the browser back
// to the listener with a code, which is exchanged, and the profile lookup answers 404.
struct AccountWithoutTheGame {
  MicrosoftServicesFake services;
  int listener = fakes::reserve_loopback_port();
  AccountWithoutTheGame() {
    setenv("QUARNEL_MS_REDIRECT_PORT", std::to_string(listener).c_str(), 1);
    services.server.on("GET", "/oauth20_authorize.srf", [this](const fakes::RecordedRequest& r) {
      const std::string state =
          services::auth::microsoft::parse_param(r.query, "state").value_or("");
      return Reply::status_only(302).with_header(
          "Location",
          "http://127.0.0.1:" + std::to_string(listener) + "/?code=gui-code&state=" + state);
    });
    services.server.on("POST", MicrosoftServicesFake::TOKEN_PATH,
                       {MicrosoftServicesFake::token_reply("ms-access", "ms-refresh")});
    services.server.on_get(MicrosoftServicesFake::PROFILE_PATH,
                           {Reply::status_only(404, R"({"errorType":"NOT_FOUND"})")});
  }
  ~AccountWithoutTheGame() { unsetenv("QUARNEL_MS_REDIRECT_PORT"); }
};

// Ely.by's authentication server for an account with two-factor protection: a password alone
// is refused as such, the password followed by ":" and a code signs in.
void answer_second_factor(fakes::LauncherApiFake& api) {
  api.server.on("POST", "/auth/authenticate", [](const fakes::RecordedRequest& r) {
    if (json::parse(r.body).value("password", "").find(':') == std::string::npos)
      return Reply::status_only(401,
                                R"({"error":"ForbiddenOperationException",)"
                                R"("errorMessage":"Account protected with two factor auth."})");
    return Reply::ok(R"({"accessToken":"ely-access","clientToken":"ely-client",)"
                     R"("selectedProfile":{"id":"ely-id","name":"Steve"}})");
  });
}

// The Microsoft step: the sign-in fails, says why, and adds no account.
void microsoft_fails(LauncherUnderTest& app, const std::string& language) {
  press_id(app, "onboarding-choose-microsoft");
  ASSERT_TRUE(gui::seen(app, onboarding_at("account-microsoft")));
  press_id(app, "ms-login");
  ASSERT_TRUE(gui::seen(app, shown_text("onboarding-error", no_game(language)))) << app.app_log();
  ASSERT_TRUE(gui::seen(app, "!document.querySelector('[data-testid=ms-login]').disabled"));
  ASSERT_TRUE(gui::save_settled_screenshot(app, "sign-in-microsoft-no-game-" + language));
  for (const auto& account : gui::invoke_outside(app, "list_launcher_accounts"))
    EXPECT_NE(account.value("kind", ""), "microsoft") << account.dump();
  EXPECT_TRUE(gui::invoke_outside(app, "get_profile")["mc_uuid"].is_null());
  press_id(app, "onboarding-back");
  ASSERT_TRUE(gui::seen(app, onboarding_at("account-select")));
}

// The Ely.by step as far as the code field; the step asks for the code again at once when it
// has learnt that this login needs one.
void ely_asks_for_the_code(LauncherUnderTest& app, const std::string& hint, const std::string& shot,
                           bool known) {
  press_id(app, "onboarding-choose-ely");
  ASSERT_TRUE(gui::seen(app, onboarding_at("account-ely")));
  ASSERT_TRUE(gui::fill(app, "[data-testid=ely-login]", "steve"));
  ASSERT_TRUE(gui::fill(app, "[data-testid=ely-password]", "hunter2"));
  if (!known) press_id(app, "ely-submit");
  ASSERT_TRUE(gui::seen(app, shown_text("ely-code-hint", hint))) << app.app_log();
  EXPECT_TRUE(gui::seen(app, "!document.querySelector('[data-testid=onboarding-error]')"));
  ASSERT_TRUE(gui::fill(app, "[data-testid=ely-code]", "123456"));
  ASSERT_TRUE(gui::save_settled_screenshot(app, shot));
}

TEST(SignInFailures, OnboardingSaysWhyAMicrosoftSignInFailedAndAsksForTheElyCode) {
  gui::EmptyCatalogue catalogue;
  fakes::IsolatedHome home;
  gui::StandInBrowser browser(home);
  AccountWithoutTheGame microsoft;
  fakes::LauncherApiFake api;
  answer_second_factor(api);
  LauncherUnderTest app(home.path());

  ASSERT_TRUE(gui::seen(app, onboarding_at("welcome"))) << app.app_log();
  press_id(app, "onboarding-start");
  press_id(app, "onboarding-next");
  ASSERT_TRUE(gui::seen(app, onboarding_at("account-select")));
  ASSERT_NO_FATAL_FAILURE(microsoft_fails(app, "ru"));
  EXPECT_NE(browser.opened().find("/oauth20_authorize.srf?"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(
      ely_asks_for_the_code(app, "двухфакторная защита", "sign-in-ely-code-ru", false));
  EXPECT_EQ(api.bodies("/auth/authenticate").size(), 1u);

  // The same in English.
  press_id(app, "onboarding-back");
  press_id(app, "onboarding-back");
  ASSERT_TRUE(gui::seen(app, onboarding_at("language")));
  press_id(app, "onboarding-language-en");
  ASSERT_TRUE(gui::seen(app, gui::text_of("onboarding-next") + " === 'Next'"));
  press_id(app, "onboarding-next");
  ASSERT_TRUE(gui::seen(app, onboarding_at("account-select")));
  ASSERT_NO_FATAL_FAILURE(microsoft_fails(app, "en"));
  ASSERT_NO_FATAL_FAILURE(
      ely_asks_for_the_code(app, "two-factor protection", "sign-in-ely-code-en", true));

  // The code goes after the password, and the account is signed in.
  press_id(app, "ely-submit");
  ASSERT_TRUE(gui::seen(app, onboarding_at("import-migration"))) << app.app_log();
  const auto sent = api.bodies("/auth/authenticate");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(json::parse(sent.back())["password"], "hunter2:123456");
  EXPECT_EQ(gui::invoke_outside(app, "get_profile").value("ely_username", ""), "Steve");
}

// The accounts screen's notice of the same failure, in each language; the list stays as it was.
class SignInFailuresOnTheAccountsScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(SignInFailuresOnTheAccountsScreen, TheNoticeSaysWhyAndNoAccountIsAdded) {
  const std::string language = GetParam();
  gui::EmptyCatalogue catalogue;
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json", json{{"onboarding_completed", true},
                                                                {"animations_disabled", true},
                                                                {"interface_language", language}}
                                                               .dump());
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Bob"}}.dump());
  gui::StandInBrowser browser(home);
  AccountWithoutTheGame microsoft;
  LauncherUnderTest app(home.path());

  press_id(app, "tab-accounts");
  ASSERT_TRUE(gui::seen(app, gui::text_of("nickname-shown") + " === 'Bob'")) << app.app_log();
  press_id(app, "ms-button");
  // The page's words lead, the reason beneath them (the toast's text holds both, one after the
  // other).
  const std::string notice = std::string(language == "en" ? "Failed to sign in with Microsoft."
                                                          : "Не удалось войти через Microsoft.") +
                             no_game(language);
  ASSERT_TRUE(gui::seen(app, gui::toast_with(notice))) << gui::toasts_shown(app) << app.app_log();
  ASSERT_TRUE(gui::save_screenshot(app, "sign-in-accounts-no-game-" + language));
  const json list = gui::invoke_outside(app, "list_launcher_accounts");
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0].value("label", ""), "Bob");
  EXPECT_EQ(list[0].value("kind", ""), "offline");
  EXPECT_TRUE(gui::invoke_outside(app, "get_profile")["has_ms_access_token"] == false);
}

INSTANTIATE_TEST_SUITE_P(Languages, SignInFailuresOnTheAccountsScreen,
                         ::testing::Values("ru", "en"));

}  // namespace
