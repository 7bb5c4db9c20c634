#include "services/game/accounts/account_list.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "accounts_fixture.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace {

namespace fs = std::filesystem;
using models::launcher_account::LauncherAccountsStore;
using models::launcher_account::Profile;
using namespace services::game::accounts;

class AccountList : public accounts_test::AccountsFixture {
 protected:
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    const auto listed = list_launcher_accounts();  // kept alive for the loop
    for (const auto& s : listed.value()) out.push_back(s.label);
    return out;
  }
  // Replaces the store with these profiles, the first one active.
  void seed(const std::vector<Profile>& profiles) {
    LauncherAccountsStore s;
    for (const auto& p : profiles) s.accounts.push_back({new_account_id(), p});
    s.active_id = s.accounts.front().id;
    ASSERT_TRUE(save_accounts_store(s).has_value());
    ASSERT_TRUE(persist_profile_json(profiles.front()).has_value());
  }
};

TEST_F(AccountList, ListsMicrosoftThenElyThenOfflineByLowerCasedLabel) {
  Profile zed = named("z");
  zed.ely_uuid = "e1";
  zed.ely_username = " zed ";
  Profile max;
  max.mc_uuid = "m1";
  max.mc_username = "Max";
  max.ms_id_token = "";
  max.ely_uuid = "e2";  // both identities: Microsoft
  Profile cached;       // Minecraft data without a Microsoft token is not Microsoft
  cached.nickname = "Émile";
  cached.mc_uuid = "m2";
  seed({named("bob"), named("Alice"), zed, max, named("ALICE"), named("  "), cached});

  EXPECT_EQ(labels(),
            (std::vector<std::string>{"Max", "zed", "Alice", "ALICE", "bob", "Émile", "—"}));
  EXPECT_EQ(list_launcher_accounts()->front().kind, "microsoft");
  EXPECT_EQ(list_launcher_accounts()->at(5).kind, "offline");
}

// A name given by the launcher is one the game takes: no blank between the word and the number.
TEST_F(AccountList, AddNamesAndActivatesTheNewOfflineAccount) {
  seed({named("one"), named("two")});
  ASSERT_TRUE(add_launcher_account(std::nullopt).has_value());
  EXPECT_EQ(store().accounts.back().profile.nickname, "Player3");
  ASSERT_TRUE(add_launcher_account("   ").has_value());
  EXPECT_EQ(store().accounts.back().profile.nickname, "Player4");
  ASSERT_TRUE(add_launcher_account("  Steve ").has_value());
  const auto s = store();
  EXPECT_EQ(s.accounts.back().profile.nickname, "Steve");
  EXPECT_EQ(s.active_id, s.accounts.back().id);
  EXPECT_EQ(get_profile()->nickname, "Steve");

  // set_profile keeps the spaces; the label trims them.
  ASSERT_TRUE(set_profile(" Alex ").has_value());
  EXPECT_EQ(get_profile()->nickname, " Alex ");
  EXPECT_EQ(store().accounts.back().profile.nickname, " Alex ");
  EXPECT_EQ(launcher_account_label(store().accounts.back().profile), "Alex");
}

TEST_F(AccountList, SwitchAndRemoveKeepBothFilesInStep) {
  Profile ely = named("e");
  ely.ely_uuid = "u";
  ely.ely_access_token = "ely-token";
  seed({named("first"), named("second"), ely});
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& e : store().accounts) out.push_back(e.id);
    return out;
  }();

  EXPECT_EQ(switch_launcher_account("la_none").error(), "Аккаунт не найден.");
  ASSERT_TRUE(switch_launcher_account(ids[2]).has_value());
  EXPECT_EQ(get_profile().value(), ely);                     // the token comes back with the switch
  ASSERT_TRUE(switch_launcher_account(ids[2]).has_value());  // already active: fine

  // Removing the active account activates the first remaining one, whatever its kind.
  ASSERT_TRUE(remove_launcher_account(ids[2]).has_value());
  EXPECT_EQ(store().active_id, ids[0]);
  EXPECT_EQ(get_profile()->nickname, "first");
  ASSERT_TRUE(remove_launcher_account(ids[1]).has_value());  // not active: profile.json stays
  EXPECT_EQ(get_profile()->nickname, "first");
  EXPECT_EQ(remove_launcher_account(ids[1]).error(), "Аккаунт не найден.");

  ASSERT_TRUE(remove_launcher_account(ids[0]).has_value());
  EXPECT_TRUE(store().accounts.empty());
  EXPECT_FALSE(store().active_id.has_value());
  EXPECT_EQ(get_profile().value(), Profile{});
  const auto saved = nlohmann::json::parse(fakes::read_file(home.launcher_dir() / "accounts.json"));
  EXPECT_EQ(saved, nlohmann::json::parse(R"({"active_id": null, "accounts": []})"));
}

}  // namespace
