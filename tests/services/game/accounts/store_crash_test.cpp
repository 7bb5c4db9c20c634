// The accounts store killed in the middle of a change (SIGKILL after each of its file changes,
// as a crash or a power cut would end it), with the tokens on the private credentials file:
// afterwards the list and the selected account agree, and no listed account has lost a token,
// neither at the next start nor through a switch back to the account that was active before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "fakes/killed_after_change.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

namespace fs = std::filesystem;
using models::launcher_account::Profile;
using namespace services::game::accounts;

class AccountsStoreCrash : public ::testing::Test {
 protected:
  void SetUp() override { setenv("QUARNEL_CREDENTIAL_STORE", "file", 1); }
  void TearDown() override { unsetenv("QUARNEL_CREDENTIAL_STORE"); }

  // Bob (offline) active beside Eve (Ely.by, with her tokens); the folder as it is then is kept
  // to start every run from.
  void prepare() {
    Profile eve;
    eve.nickname = "eve";
    eve.ely_username = "Eve";
    eve.ely_uuid = "eve-uuid";
    eve.ely_access_token = "eve-access";
    eve.ely_client_token = "eve-client";
    ASSERT_TRUE(save_full_profile(eve).has_value());
    ASSERT_TRUE(add_launcher_account("Bob").has_value());
    fs::copy(home.launcher_dir(), before, fs::copy_options::recursive);
  }
  void restore() {
    fs::remove_all(home.launcher_dir());
    fs::copy(before, home.launcher_dir(), fs::copy_options::recursive);
  }
  std::string id_of(const std::string& label) {
    const auto list = list_launcher_accounts().value();
    for (const auto& a : list)
      if (a.label == label) return a.id;
    return "";
  }
  // Every listed account with the token it was given.
  void expect_tokens_kept() {
    const auto store = load_accounts_store();
    ASSERT_TRUE(store.has_value()) << store.error();
    for (const auto& entry : store->accounts) {
      SCOPED_TRACE(launcher_account_label(entry.profile));
      if (entry.profile.ely_uuid) {
        EXPECT_EQ(entry.profile.ely_access_token, "eve-access");
      }
      if (entry.profile.mc_uuid) {
        EXPECT_EQ(entry.profile.mc_access_token, "mc-access");
      }
    }
  }
  void expect_list_and_selection_agree() {
    const auto list = list_launcher_accounts();
    ASSERT_TRUE(list.has_value()) << list.error();
    std::string active = "<none>";
    for (const auto& a : *list)
      if (a.is_active) active = a.label;
    const auto selected = get_profile();
    ASSERT_TRUE(selected.has_value()) << selected.error();
    EXPECT_EQ(launcher_account_label(*selected), active);
  }

  // Runs `change` killed after its 1st, 2nd … file change until it finishes; after each kill
  // the store is checked as the next start finds it. The number of points killed at.
  int kill_at_every_point(const std::function<void()>& change) {
    int step = 1;
    for (;; ++step) {
      SCOPED_TRACE("killed after change " + std::to_string(step));
      restore();
      const auto end = fakes::run_killed_after_change(step, change);
      EXPECT_TRUE(remove_unreferenced_tokens().has_value());  // the next start's clean-up
      expect_list_and_selection_agree();
      expect_tokens_kept();
      const auto switched = switch_launcher_account(id_of("Bob"));
      EXPECT_TRUE(switched.has_value()) << switched.error();
      expect_list_and_selection_agree();
      expect_tokens_kept();
      if (end == fakes::TracedEnd::finished || HasFailure()) break;
    }
    return step - 1;
  }

  fakes::IsolatedHome home;
  fs::path before = home.path() / "before";
};

TEST_F(AccountsStoreCrash, ASignInKilledAtAnyPointLeavesTheListAndTheSelectionAgreeing) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  Profile steve;
  steve.nickname = "Bob";  // a sign-in keeps the nickname of the account that was active
  steve.ms_access_token = "ms-access";
  steve.ms_refresh_token = "ms-refresh";
  steve.mc_uuid = "0123abcd";
  steve.mc_username = "Steve";
  steve.mc_access_token = "mc-access";
  const int points = kill_at_every_point([&] { (void)save_full_profile(steve); });
  EXPECT_GT(points, 4);  // both files and their tokens were each a point to die at

  // Run to its end, the sign-in leaves Steve active with his tokens.
  restore();
  ASSERT_TRUE(save_full_profile(steve).has_value());
  EXPECT_EQ(get_profile().value(), steve);
  expect_tokens_kept();
}

TEST_F(AccountsStoreCrash, ASwitchKilledAtAnyPointLeavesTheListAndTheSelectionAgreeing) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  const std::string eve = id_of("Eve");
  EXPECT_GT(kill_at_every_point([&] { (void)switch_launcher_account(eve); }), 2);
}

}  // namespace
