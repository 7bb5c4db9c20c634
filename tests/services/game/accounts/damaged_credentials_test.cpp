// A credential file whose content is damaged: what needs no token (an offline account, the list
// of accounts) goes on, a token-bearing account's launch says why it cannot play, and nothing
// is written over the file, so that a repaired one gives every token back.
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/runtime/session/launch_account.hpp"

namespace {

namespace fs = std::filesystem;
namespace accounts = services::game::accounts;
namespace session = services::game::runtime::session;
using models::launcher_account::Profile;

class DamagedCredentials : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUARNEL_CREDENTIAL_STORE", "file", 1);
    fs::create_directories(home / "game-dir");
  }
  void TearDown() override { unsetenv("QUARNEL_CREDENTIAL_STORE"); }
  std::expected<session::LaunchAccount, std::string> launch() {
    return session::prepare_launch_account({home / "game-dir", "1.20.1", std::nullopt});
  }
  std::string id_of(const std::string& label) {
    const auto listed = accounts::list_launcher_accounts().value();
    for (const auto& a : listed)
      if (a.label == label) return a.id;
    return {};
  }
  fakes::IsolatedHome home;
  fs::path file = home.launcher_dir() / "credentials/credentials.json";
};

TEST_F(DamagedCredentials, OfflineAccountsPlayAndTokenBearingOnesSayWhy) {
  const Profile microsoft = ::json::read<Profile>(std::string(R"({"nickname": "",
      "ms_access_token": "ms-access", "ms_refresh_token": "ms-refresh", "mc_username": "Steve",
      "mc_uuid": "0123456789abcdef0123456789abcdef", "mc_access_token": "mc-token"})"))
                                .value();
  ASSERT_TRUE(accounts::save_full_profile(microsoft).has_value());
  ASSERT_TRUE(accounts::add_launcher_account("Alex").has_value());
  const std::string intact = fakes::read_file(file);
  const std::string damaged = intact.substr(0, intact.size() / 2);
  fakes::write_file(file, damaged);

  // The offline account is listed, read and played as itself.
  const auto listed = accounts::list_launcher_accounts();
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->size(), 2u);
  const auto offline = launch();
  ASSERT_TRUE(offline.has_value()) << offline.error();
  EXPECT_EQ(offline->identity.player_name, "Alex");
  EXPECT_EQ(offline->auth_mode, "offline");
  ASSERT_TRUE(accounts::set_profile("Alex2").has_value());

  // The Microsoft account cannot play without its tokens, and says so.
  const auto switched = accounts::switch_launcher_account(id_of("Steve"));
  ASSERT_TRUE(switched.has_value()) << switched.error();
  const auto refused = launch();
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find(file.string()), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("повреждён"), std::string::npos) << refused.error();

  // A token to store is refused rather than written over the damaged file.
  Profile signed_in = microsoft;
  signed_in.mc_access_token = "mc-token-2";
  const auto stored = accounts::save_full_profile(signed_in);
  ASSERT_FALSE(stored.has_value());
  EXPECT_NE(stored.error().find("повреждён"), std::string::npos) << stored.error();
  EXPECT_EQ(fakes::read_file(file), damaged);

  // Repaired, the file gives the account its tokens back.
  fakes::write_file(file, intact);
  const auto store = accounts::load_accounts_store().value();
  bool found = false;
  for (const auto& entry : store.accounts)
    if (entry.profile.mc_uuid == microsoft.mc_uuid) {
      found = true;
      EXPECT_EQ(entry.profile.ms_refresh_token, "ms-refresh");
      EXPECT_EQ(entry.profile.mc_access_token, "mc-token");
    }
  EXPECT_TRUE(found);
}

}  // namespace
