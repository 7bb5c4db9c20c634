/*
 * Runs the step that turns an account into the identity a game starts with, and checks which
 * accounts are let through, refused or renewed first. Some tests hand a profile straight to
 * launch_account_for; others save it and call prepare_launch_account, which works on the active
 * stored account and can write renewed or removed tokens back. Replies have to be set on the
 * loopback fakes before the step is called, because it makes its requests during that call.
 * Outcomes are read from the returned value or message, from the dump in the game folder, and from
 * the account store afterwards.
 */
#include "services/game/runtime/session/launch_account.hpp"

#include <gtest/gtest.h>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/loopback_port.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/runtime/launch_prep/offline_uuid.hpp"

namespace {

namespace fs = std::filesystem;
using models::launcher_account::Profile;
using namespace services::game::runtime::session;
namespace accounts = services::game::accounts;

// Each test gets its own home, credential store and API fake. The home is declared first, so it is
// destroyed last and outlives the fakes declared after it.
class LaunchAccountStep : public ::testing::Test {
 protected:
  // The launch has created the game folder by the time this step runs.
  void SetUp() override { fs::create_directories(home / "game-dir"); }
  // The step over a profile that no stored account holds: a Microsoft renewal finds nothing to
  // renew.
  std::expected<LaunchAccount, std::string> run(const Profile& p,
                                                std::optional<std::string> server = {}) {
    // An omitted server stays an empty optional, which means a plain launch. A non-blank address
    // means joining a world and leads to other refusals and dump reasons.
    return launch_account_for({.id = "not-stored", .profile = p},
                              {home / "game-dir", "1.20.1", std::move(server)});
  }
  // Reads the file anew on each call, so a test that runs the step twice looks at it after each
  // run.
  std::string dump() const { return fakes::read_file(home / "game-dir/qrnl-last-launch-args.txt"); }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::LauncherApiFake api;  // no source serves authlib-injector unless a test says so
};

TEST_F(LaunchAccountStep, OfflineAccountPlaysAsItsNameWithTheNameDerivedUuid) {
  Profile p;
  p.nickname = "Steve";
  p.ely_access_token = "0";  // counts as no token
  // A server address of nothing but spaces counts as no address. Were it taken as one, this
  // offline account would be refused as in the next test.
  auto a = run(p, "   ");
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->identity.player_name, "Steve");
  // The expected value comes from the launch preparation's own helper, so the step has to agree
  // with it on the UUID of a name. The helper's form is compared with auth_uuid; identity.uuid is
  // the form without dashes.
  const std::string uuid =
      services::game::runtime::launch_prep::offline_uuid_from_username("Steve");
  EXPECT_EQ(a->identity.auth_uuid, uuid);
  EXPECT_EQ(a->identity.uuid.find('-'), std::string::npos);
  // Token and session carry the word "offline" instead of being empty, so code that needs to know
  // whether there is a real token has to ask has_access_token, not test the string.
  EXPECT_EQ(a->identity.access_token, "offline");
  EXPECT_EQ(a->identity.user_type, "legacy");
  EXPECT_EQ(a->identity.session, "offline");
  EXPECT_EQ(a->auth_mode, "offline");
  EXPECT_FALSE(a->has_access_token);
  EXPECT_FALSE(a->authlib_injector_jar.has_value());

  // With no nickname at all the name falls back to "Player".
  EXPECT_EQ(run(Profile{})->identity.player_name, "Player");
}

TEST_F(LaunchAccountStep, OfflineJoinIsRefusedAfterADump) {
  Profile p;
  p.nickname = "Steve";
  // The same offline account as above, now with a real address: the address alone turns a working
  // launch into a refusal.
  auto a = run(p, "play.example:25565");
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(),
            "Войти в мир друга нельзя в офлайн-режиме. Войдите через Microsoft или Ely на "
            "вкладке Аккаунты.");
  // The reason is written to the game folder even though the step returns an error and no game
  // starts.
  EXPECT_NE(dump().find("blocked_friend_world_offline"), std::string::npos) << dump();
}

// A refresh token marks the account as one to be renewed. The renewal finds no stored account, and
// the cached Minecraft session is not used in its place, unlike in the next test, where the
// profile has no Microsoft tokens.
TEST_F(LaunchAccountStep, MicrosoftAccountWithoutASessionIsRefused) {
  Profile p;
  p.nickname = "x";
  p.ms_refresh_token = "refresh";
  p.mc_username = "Cached";
  p.mc_uuid = "0123456789abcdef0123456789abcdef";
  p.mc_access_token = "cached-token";
  const std::string message =
      "Не удалось обновить сессию Microsoft (сессия Microsoft недоступна). Войдите снова через "
      "Microsoft на вкладке Аккаунты.";
  EXPECT_EQ(run(p).error(), message);
  EXPECT_NE(dump().find("blocked_ms_session_unavailable"), std::string::npos);
  // Joining a server gives the user the same message, but the dump records a different reason, so
  // the two refusals can be told apart afterwards.
  EXPECT_EQ(run(p, "srv").error(), message);
  EXPECT_NE(dump().find("blocked_friend_world_ms_refresh_failed"), std::string::npos);
  // The dump stays on disk in the game folder, so a token must not appear in it even when the
  // launch is refused.
  EXPECT_EQ(dump().find("cached-token"), std::string::npos);
}

// Without Microsoft tokens there is nothing to renew with, so the cached session is taken as it
// stands. Its token is not a JWT, so no expiry can be read from it, and that does not stop the
// launch.
TEST_F(LaunchAccountStep, ACachedMinecraftSessionAloneIsUsedAsItIs) {
  Profile p;
  p.mc_username = "Cached";
  p.mc_uuid = "0123456789abcdef0123456789abcdef";
  p.mc_access_token = "cached-token";
  auto a = run(p);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->auth_mode, "microsoft");
  EXPECT_EQ(a->identity.user_type, "msa");
  // The 32 digits are grouped 8-4-4-4-12 for auth_uuid, while the session string below keeps them
  // without dashes.
  EXPECT_EQ(a->identity.auth_uuid, "01234567-89ab-cdef-0123-456789abcdef");
  EXPECT_EQ(a->identity.session, "token:cached-token:0123456789abcdef0123456789abcdef");
  EXPECT_FALSE(a->authlib_injector_jar.has_value());
}

TEST_F(LaunchAccountStep, ElyAccountNeedsAnAuthlibInjectorJar) {
  Profile p;
  p.nickname = "x";
  p.ely_username = "ElyName";
  // 34 digits, two too many: the trailing 99 is cut, and the checks below expect the first 32,
  // dashed in auth_uuid and plain in the session string.
  p.ely_uuid = "0123456789abcdef0123456789abcdef99";
  p.ely_access_token = "ely-token";
  p.ms_access_token = "ignored";  // an Ely.by profile wins over Microsoft tokens
  // There is no jar on disk yet and the fake serves none, so the download fails. The text in the
  // parentheses depends on the cause, hence the check of the beginning only.
  auto missing = run(p);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with(
      "Для аккаунта Ely.by нужен authlib-injector: Не удалось скачать authlib-injector ("))
      << missing.error();
  EXPECT_NE(dump().find("blocked_ely_authlib_missing"), std::string::npos);
  EXPECT_EQ(dump().find("ely-token"), std::string::npos);

  // A jar already at this path is used without a download, which is how the rest of the test gets
  // past the missing source.
  const fs::path jar = home.launcher_dir() / "authlib/authlib-injector.jar";
  // The step deletes a file that is not an archive and then fails, since no source offers a new
  // one.
  fakes::write_file(jar, "not a jar");
  EXPECT_FALSE(run(p).has_value());
  EXPECT_FALSE(fs::exists(jar));  // a broken jar is removed

  // A readable ZIP is enough here; its only entry is a text file, so the check does not look for
  // classes inside.
  fakes::write_file(jar, install_test::make_zip({{"a.txt", "a"}}));
  auto a = run(p);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->auth_mode, "ely");
  // The Ely.by name is used, not the nickname "x".
  EXPECT_EQ(a->identity.player_name, "ElyName");
  EXPECT_EQ(a->identity.auth_uuid, "01234567-89ab-cdef-0123-456789abcdef");
  EXPECT_EQ(a->identity.user_type, "mojang");
  EXPECT_EQ(a->identity.session, "token:ely-token:0123456789abcdef0123456789abcdef");
  EXPECT_EQ(a->authlib_injector_jar, jar);
}

TEST_F(LaunchAccountStep, AnExpiredElyTokenStopsTheLaunchAndIsRemoved) {
  Profile p;
  p.nickname = "x";
  p.ely_uuid = "u";
  p.ely_access_token = "expired";
  // The account has to be stored this time, because the step is expected to take the token out of
  // the store.
  ASSERT_TRUE(services::game::accounts::save_full_profile(p).has_value());
  // The profile has no Ely.by refresh token, so a 401 cannot be followed by a renewal and counts
  // as the end of the session.
  api.server.on("POST", "/auth/validate", {fakes::Reply::status_only(401)});
  auto a = prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), "Сессия истекла, войдите заново.");
  // With the token gone from the store, the next launch does not offer the expired one again.
  EXPECT_FALSE(services::game::accounts::get_profile()->ely_access_token.has_value());

  // Another refusal than an expiry stops it too, with the server's answer.
  p.ely_access_token = "valid";
  // Saved again because the first half removed the stored token; without one there would be
  // nothing to validate.
  ASSERT_TRUE(services::game::accounts::save_full_profile(p).has_value());
  api.server.on("POST", "/auth/validate", {fakes::Reply::status_only(403, "banned")});
  EXPECT_EQ(prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt}).error(),
            "Ely.by validate error 403 Forbidden: banned");
}

// value() throws when the text does not parse, so a slip in a test's JSON ends that test instead
// of giving it an empty profile.
Profile profile_of(std::string_view json_text) {
  return ::json::read<Profile>(std::string(json_text)).value();
}

// A JWT of the Minecraft services' form whose claims name `exp`.
std::string minecraft_jwt(std::chrono::system_clock::time_point exp) {
  // JWT parts use the URL-safe alphabet without padding, so '+' and '/' are replaced and the
  // trailing '=' removed. The claims with a 10-digit exp are 29 bytes, which encode to 40
  // characters ending in one '='; 39 remain.
  auto part = [](const std::string& json) {
    std::string text = infra::base64::encode(json);
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (text.ends_with('=')) text.pop_back();
    return text;
  };
  // The exp claim counts whole seconds since the Unix epoch, so the fraction of a second is
  // dropped.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(exp.time_since_epoch()).count();
  // The other claims and the third part are the same for every token, so two tokens made here
  // differ in their expiry alone.
  return part(R"({"alg":"HS256"})") + "." +
         part(R"({"xuid":"1","exp":)" + std::to_string(seconds) + "}") + ".c2lnbmF0dXJl";
}

// On a train: the services that check a session are out of reach (no connection, or their own
// trouble), so the game starts with the stored session and the note says it was not checked;
// a refusal of the token still stops the launch and asks to sign in again.
TEST_F(LaunchAccountStep, ASessionThatCannotBeCheckedStartsWithTheStoredOne) {
  using fakes::MicrosoftServicesFake;
  using fakes::Reply;
  const auto now = std::chrono::system_clock::now();
  // Two hours past its end, so the stored session cannot pass as a live one and the step has to
  // turn to the services.
  const std::string expired = minecraft_jwt(now - std::chrono::hours(2));
  // Unlike the profile of the expired-token test, this one has a refresh token, so a 401 leads to
  // a renewal attempt before the session is given up.
  const Profile ely = profile_of(R"({"nickname": "x", "ely_username": "ElyName",
      "ely_uuid": "0123456789abcdef0123456789abcdef", "ely_access_token": "ely-token",
      "ely_refresh_token": "ely-refresh"})");
  // Microsoft tokens but no Minecraft session: when the services are out of reach there is nothing
  // to start with.
  const Profile never_played = profile_of(
      R"({"nickname": "x", "ms_access_token": "ms-access", "ms_refresh_token": "ms-refresh"})");
  Profile microsoft = never_played;
  microsoft.mc_uuid = MicrosoftServicesFake::PLAYER_ID;
  microsoft.mc_username = "Cached";
  microsoft.mc_access_token = expired;
  // invalid_grant is the OAuth answer for a grant that no longer holds. It is a verdict on the
  // sign-in, not trouble at the service, so it must not lead to an unchecked start.
  const Reply revoked = Reply::status_only(400, R"({"error":"invalid_grant"})");

  struct Case {
    const char* name;
    Profile profile;
    // Runs after the case's own fakes are built and its profile is stored, so what it sets
    // replaces the replies and addresses in place by then.
    std::function<void(fakes::LauncherApiFake&, MicrosoftServicesFake&)> services;
    std::string token;  // the session the game starts with; empty: the launch stops
    std::string said;   // in the note, or in the launch's message
  };
  // The last argument 1 makes setenv overwrite a value that is already there; with 0 the variable
  // would keep pointing at its earlier address.
  const auto closed = [](const char* variable) {
    setenv(variable, fakes::closed_loopback_url().c_str(), 1);
  };
  const Case cases[] = {
      {"Ely.by's server unreachable", ely, [&](auto&, auto&) { closed("QUARNEL_ELY_AUTH_URL"); },
       "ely-token", "Сессия Ely.by не проверена"},
      {"Ely.by's server answers 503", ely,
       [](auto& api, auto&) { api.server.on("POST", "/auth/validate", {Reply::status_only(503)}); },
       "ely-token", "503 Service Unavailable"},
      {"an expired Ely.by token whose renewal finds the API server in trouble", ely,
       [](auto& api, auto&) {
         // The 401 alone would end the session, but the renewal then meets a 502, which says
         // nothing about the refresh token. The stored token is therefore kept and used.
         api.server.on("POST", "/auth/validate", {Reply::status_only(401)});
         api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH, {Reply::status_only(502)});
       },
       "ely-token", "Сессия Ely.by не проверена"},
      {"Microsoft's services unreachable, the stored token expired", microsoft,
       [&](auto&, auto&) {
         for (const char* v : {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL", "QUARNEL_XSTS_URL",
                               "QUARNEL_MC_SERVICES_URL"})
           closed(v);
       },
       expired, "Сессия Microsoft не проверена"},
      {"Xbox Live answers 503", microsoft,
       [](auto&, auto& ms) {
         // The refresh succeeds and the failure comes one stage later, at Xbox Live. The game
         // still starts with the old Minecraft token, since the new Microsoft token could not be
         // exchanged for another.
         ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH,
                      {MicrosoftServicesFake::token_reply("ms-access-2")});
         ms.server.on("POST", MicrosoftServicesFake::XBL_PATH, {Reply::status_only(503)});
       },
       expired, "Сессия Microsoft не проверена"},
      {"a revoked Microsoft sign-in whose stored token is refused too", microsoft,
       [&](auto&, auto& ms) {
         // The refresh, Xbox Live and the profile request all answer with a refusal, not an
         // outage, so no stored session is left to start with and the user has to sign in again.
         ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH, {revoked});
         ms.server.on("POST", MicrosoftServicesFake::XBL_PATH, {Reply::status_only(401)});
         ms.server.on_get(MicrosoftServicesFake::PROFILE_PATH, {Reply::status_only(401)});
       },
       "", "Войдите снова через Microsoft"},
      {"Microsoft's services unreachable and no session stored", never_played,
       [&](auto&, auto&) {
         // An outage stops the launch when no session is stored, but the message points to the
         // connection: signing in again would not help.
         for (const char* v : {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL"}) closed(v);
       },
       "", "Проверьте подключение к сети"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New fakes for each case, so replies set by the case before cannot answer this one. The
    // Ely.by cases change this fake, not the fixture's api.
    fakes::LauncherApiFake ely_services;
    MicrosoftServicesFake ms;
    // The Ely.by cases need a jar in place, or they would stop for the missing authlib-injector
    // before showing what becomes of the session.
    fakes::write_file(home.launcher_dir() / "authlib/authlib-injector.jar",
                      install_test::make_zip({{"a.txt", "a"}}));
    // Both files go, because without the list profile.json counts as the account and would bring
    // back the previous case's profile.
    std::filesystem::remove(home.launcher_dir() / "accounts.json");
    std::filesystem::remove(home.launcher_dir() / "profile.json");
    ASSERT_TRUE(accounts::save_full_profile(c.profile).has_value());
    c.services(ely_services, ms);
    // The lines arrive as string views, so each is copied into a string that outlives the call.
    std::vector<std::string> notes;
    auto launched =
        prepare_launch_account({.game_dir = home / "game-dir",
                                .version_id = "1.20.1",
                                .raw_server_address = std::nullopt,
                                .note = [&](std::string_view line) { notes.emplace_back(line); }});
    if (c.token.empty()) {
      ASSERT_FALSE(launched.has_value());
      EXPECT_NE(launched.error().find(c.said), std::string::npos) << launched.error();
      // Only a refusal asks to sign in again, and once.
      const bool refused = c.said == "Войдите снова через Microsoft";
      // Counts every occurrence by resuming the search one byte past the last hit. A message that
      // repeated the request, once in the cause and once around it, would give 2.
      std::size_t asked = 0;
      for (std::size_t at = launched.error().find("Войдите снова"); at != std::string::npos;
           at = launched.error().find("Войдите снова", at + 1))
        ++asked;
      EXPECT_EQ(asked, refused ? 1u : 0u) << launched.error();
      continue;
    }
    // A failure is recorded and the loop goes on, so one broken case does not hide the ones after
    // it.
    if (!launched) {
      ADD_FAILURE() << launched.error();
      continue;
    }
    EXPECT_EQ(launched->identity.access_token, c.token);
    // Exactly one note, and an ASSERT because the lines below index it.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(c.said), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("с сохранённой сессией"), std::string::npos) << notes[0];
    // An outage must not cost the user the stored Ely.by token, whereas an expiry removes it. For
    // the Microsoft cases both sides are empty.
    EXPECT_EQ(accounts::get_profile().value().ely_access_token, c.profile.ely_access_token);
  }
}

// A Minecraft session well within its lifetime needs no network at all.
TEST_F(LaunchAccountStep, ALiveMinecraftSessionStartsWithoutARequest) {
  fakes::MicrosoftServicesFake ms;
  Profile p = profile_of(R"({"nickname": "", "ms_access_token": "ms-access",
      "ms_refresh_token": "ms-refresh", "mc_username": "Cached",
      "mc_uuid": "0123456789abcdef0123456789abcdef"})");
  p.mc_access_token = minecraft_jwt(std::chrono::system_clock::now() + std::chrono::hours(20));
  ASSERT_TRUE(accounts::save_full_profile(p).has_value());
  auto launched = prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  ASSERT_TRUE(launched.has_value()) << launched.error();
  EXPECT_EQ(launched->auth_mode, "microsoft");
  EXPECT_EQ(launched->identity.player_name, "Cached");
  EXPECT_EQ(launched->identity.access_token, *p.mc_access_token);
  // The profile holds tokens a renewal could have used, so an empty request list shows that the
  // expiry inside the Minecraft token settled the matter.
  EXPECT_TRUE(ms.server.requests().empty());

  // Close to its end it is renewed first.
  p.mc_access_token = minecraft_jwt(std::chrono::system_clock::now() + std::chrono::minutes(20));
  // The token is still valid for 20 minutes and yet is renewed, while 20 hours were enough above,
  // so the margin lies somewhere between the two.
  ASSERT_TRUE(accounts::save_full_profile(p).has_value());
  ms.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
               {fakes::MicrosoftServicesFake::token_reply("ms-access-2")});
  launched = prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  ASSERT_TRUE(launched.has_value()) << launched.error();
  EXPECT_EQ(launched->identity.access_token, "mc-token");
}

// The account checked first is the one that plays, though the user switches to another while
// its Ely.by token is being validated.
TEST_F(LaunchAccountStep, ASwitchDuringTheStepLeavesTheLaunchWithTheCheckedAccount) {
  fakes::MicrosoftServicesFake ms;
  // The name goes into every value, so a token that ends up with the wrong account is recognised.
  // The differing mc_uuid values keep the two saves in separate entries.
  auto microsoft = [](const std::string& name) {
    Profile p;
    p.nickname = name;
    p.mc_uuid = "uuid-" + name;
    p.ms_access_token = "access-" + name;
    p.ms_refresh_token = "refresh-" + name;
    return p;
  };
  Profile a = microsoft("A");
  a.ely_access_token = "0";  // checked with Ely.by, then counted as no token
  ASSERT_TRUE(accounts::save_full_profile(a).has_value());
  ASSERT_TRUE(accounts::save_full_profile(microsoft("B")).has_value());
  const auto two = accounts::load_accounts_store().value();
  ASSERT_EQ(two.accounts.size(), 2u);
  const std::string first = two.accounts[0].id, second = two.accounts[1].id;
  // The step takes the active account, so A has to be active when it begins.
  ASSERT_TRUE(accounts::switch_launcher_account(first).has_value());
  // The handler runs while the step waits for its reply, which puts the switch between the choice
  // of account and the use of the answer. It uses EXPECT because ASSERT cannot stand in a function
  // that returns a value.
  api.server.on("POST", "/auth/validate", [second](const fakes::RecordedRequest&) {
    EXPECT_TRUE(accounts::switch_launcher_account(second).has_value());
    return fakes::Reply::ok("");
  });
  ms.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
               {fakes::MicrosoftServicesFake::token_reply("access-A2")});

  auto launched = prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  ASSERT_TRUE(launched.has_value()) << launched.error();
  // The refresh sent was A's, although B was already active by then.
  EXPECT_EQ(ms.token_field(0, "refresh_token"), "refresh-A");
  EXPECT_EQ(launched->auth_mode, "microsoft");
  EXPECT_EQ(launched->identity.access_token, "mc-token");
  const auto store = accounts::load_accounts_store().value();
  EXPECT_EQ(store.active_id, second);
  // The renewed tokens are written to the entry they were asked for, not to the active one;
  // written to the active one, they would overwrite B's sign-in with A's.
  EXPECT_EQ(store.accounts[0].profile.ms_access_token, "access-A2");
  EXPECT_EQ(store.accounts[0].profile.mc_access_token, "mc-token");
  EXPECT_EQ(store.accounts[1].profile, microsoft("B"));
}

TEST_F(LaunchAccountStep, ActiveProfileIsReadFromProfileJson) {
  // A new home has no account files, which gives an empty profile and not an error.
  EXPECT_EQ(services::game::accounts::get_profile()->nickname, "");
  // Without the list, profile.json is the account.
  fs::remove(home.launcher_dir() / "accounts.json");
  // The unknown key does not keep the profile from being read.
  fakes::write_file(home.launcher_dir() / "profile.json", R"({"nickname": "Alex", "extra": 1})");
  EXPECT_EQ(services::game::accounts::get_profile()->nickname, "Alex");
  // Removed again so that the profile.json written next is what gets read, not a list.
  fs::remove(home.launcher_dir() / "accounts.json");
  // Valid JSON but not a valid profile: get_profile reports it instead of passing it off as an
  // empty account.
  fakes::write_file(home.launcher_dir() / "profile.json", R"({"ely_uuid": null})");
  auto broken = services::game::accounts::get_profile();
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("Ошибка разбора профиля: ")) << broken.error();
  // The launch treats an unreadable profile as the empty one.
  auto a = prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->identity.player_name, "Player");
}

}  // namespace
