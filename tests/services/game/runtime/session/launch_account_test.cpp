#include "services/game/runtime/session/launch_account.hpp"

#include <gtest/gtest.h>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/runtime/launch_prep/offline_uuid.hpp"

namespace {

namespace fs = std::filesystem;
using models::launcher_account::Profile;
using namespace services::game::runtime::session;
namespace accounts = services::game::accounts;

class LaunchAccountStep : public ::testing::Test {
 protected:
  // The launch has created the game folder by the time this step runs.
  void SetUp() override { fs::create_directories(home / "game-dir"); }
  // The step over a profile that no stored account holds: a Microsoft renewal finds nothing to
  // renew.
  std::expected<LaunchAccount, std::string> run(const Profile& p,
                                                std::optional<std::string> server = {}) {
    return launch_account_for({.id = "not-stored", .profile = p},
                              {home / "game-dir", "1.20.1", std::move(server)});
  }
  std::string dump() const { return fakes::read_file(home / "game-dir/qrnl-last-launch-args.txt"); }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::LauncherApiFake api;  // no source serves authlib-injector unless a test says so
};

TEST_F(LaunchAccountStep, OfflineAccountPlaysAsItsNameWithTheNameDerivedUuid) {
  Profile p;
  p.nickname = "Steve";
  p.ely_access_token = "0";  // counts as no token
  auto a = run(p, "   ");
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->identity.player_name, "Steve");
  const std::string uuid =
      services::game::runtime::launch_prep::offline_uuid_from_username("Steve");
  EXPECT_EQ(a->identity.auth_uuid, uuid);
  EXPECT_EQ(a->identity.uuid.find('-'), std::string::npos);
  EXPECT_EQ(a->identity.access_token, "offline");
  EXPECT_EQ(a->identity.user_type, "legacy");
  EXPECT_EQ(a->identity.session, "offline");
  EXPECT_EQ(a->auth_mode, "offline");
  EXPECT_FALSE(a->has_access_token);
  EXPECT_FALSE(a->authlib_injector_jar.has_value());

  EXPECT_EQ(run(Profile{})->identity.player_name, "Player");
}

TEST_F(LaunchAccountStep, OfflineJoinIsRefusedAfterADump) {
  Profile p;
  p.nickname = "Steve";
  auto a = run(p, "play.example:25565");
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(),
            "Войти в мир друга нельзя в офлайн-режиме. Войдите через Microsoft или Ely на "
            "вкладке Аккаунты.");
  EXPECT_NE(dump().find("blocked_friend_world_offline"), std::string::npos) << dump();
}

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
  EXPECT_EQ(run(p, "srv").error(), message);
  EXPECT_NE(dump().find("blocked_friend_world_ms_refresh_failed"), std::string::npos);
  EXPECT_EQ(dump().find("cached-token"), std::string::npos);
}

TEST_F(LaunchAccountStep, ACachedMinecraftSessionAloneIsUsedAsItIs) {
  Profile p;
  p.mc_username = "Cached";
  p.mc_uuid = "0123456789abcdef0123456789abcdef";
  p.mc_access_token = "cached-token";
  auto a = run(p);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->auth_mode, "microsoft");
  EXPECT_EQ(a->identity.user_type, "msa");
  EXPECT_EQ(a->identity.auth_uuid, "01234567-89ab-cdef-0123-456789abcdef");
  EXPECT_EQ(a->identity.session, "token:cached-token:0123456789abcdef0123456789abcdef");
  EXPECT_FALSE(a->authlib_injector_jar.has_value());
}

TEST_F(LaunchAccountStep, ElyAccountNeedsAnAuthlibInjectorJar) {
  Profile p;
  p.nickname = "x";
  p.ely_username = "ElyName";
  p.ely_uuid = "0123456789abcdef0123456789abcdef99";
  p.ely_access_token = "ely-token";
  p.ms_access_token = "ignored";  // an Ely.by profile wins over Microsoft tokens
  auto missing = run(p);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with(
      "Для аккаунта Ely.by нужен authlib-injector: Не удалось скачать authlib-injector ("))
      << missing.error();
  EXPECT_NE(dump().find("blocked_ely_authlib_missing"), std::string::npos);
  EXPECT_EQ(dump().find("ely-token"), std::string::npos);

  const fs::path jar = home.launcher_dir() / "authlib/authlib-injector.jar";
  fakes::write_file(jar, "not a jar");
  EXPECT_FALSE(run(p).has_value());
  EXPECT_FALSE(fs::exists(jar));  // a broken jar is removed

  fakes::write_file(jar, install_test::make_zip({{"a.txt", "a"}}));
  auto a = run(p);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->auth_mode, "ely");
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
  ASSERT_TRUE(services::game::accounts::save_full_profile(p).has_value());
  api.server.on("POST", "/auth/validate", {fakes::Reply::status_only(401)});
  auto a = prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), "Сессия истекла, войдите заново.");
  EXPECT_FALSE(services::game::accounts::get_profile()->ely_access_token.has_value());

  p.ely_access_token = "valid";
  ASSERT_TRUE(services::game::accounts::save_full_profile(p).has_value());
  api.server.on("POST", "/auth/validate", {fakes::Reply::status_only(500, "down")});
  EXPECT_EQ(prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt}).error(),
            "Ely.by validate error 500 Internal Server Error: down");
}

// The account checked first is the one that plays, though the user switches to another while
// its Ely.by token is being validated.
TEST_F(LaunchAccountStep, ASwitchDuringTheStepLeavesTheLaunchWithTheCheckedAccount) {
  fakes::MicrosoftServicesFake ms;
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
  ASSERT_TRUE(accounts::switch_launcher_account(first).has_value());
  api.server.on("POST", "/auth/validate", [second](const fakes::RecordedRequest&) {
    EXPECT_TRUE(accounts::switch_launcher_account(second).has_value());
    return fakes::Reply::ok("");
  });
  ms.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
               {fakes::MicrosoftServicesFake::token_reply("access-A2")});

  auto launched = prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  ASSERT_TRUE(launched.has_value()) << launched.error();
  EXPECT_EQ(ms.token_field(0, "refresh_token"), "refresh-A");
  EXPECT_EQ(launched->auth_mode, "microsoft");
  EXPECT_EQ(launched->identity.access_token, "mc-token");
  const auto store = accounts::load_accounts_store().value();
  EXPECT_EQ(store.active_id, second);
  EXPECT_EQ(store.accounts[0].profile.ms_access_token, "access-A2");
  EXPECT_EQ(store.accounts[0].profile.mc_access_token, "mc-token");
  EXPECT_EQ(store.accounts[1].profile, microsoft("B"));
}

TEST_F(LaunchAccountStep, ActiveProfileIsReadFromProfileJson) {
  EXPECT_EQ(services::game::accounts::get_profile()->nickname, "");
  // Without the list, profile.json is the account.
  fs::remove(home.launcher_dir() / "accounts.json");
  fakes::write_file(home.launcher_dir() / "profile.json", R"({"nickname": "Alex", "extra": 1})");
  EXPECT_EQ(services::game::accounts::get_profile()->nickname, "Alex");
  fs::remove(home.launcher_dir() / "accounts.json");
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
