/*
 * The members are built before a test's body and torn down after it, and saved accounts are read
 * back through the service's own loader.
 */
#pragma once
// What the accounts-store tests share: an isolated home with an in-memory credential store.
#include <gtest/gtest.h>

#include <string>

#include "fakes/memory_credentials.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/accounts/store_files.hpp"

namespace accounts_test {

class AccountsFixture : public ::testing::Test {
 protected:
  // A failed load is recorded as a test failure and gives an empty store, so the test runs on.
  models::launcher_account::LauncherAccountsStore store() {
    auto s = services::game::accounts::load_accounts_store();
    EXPECT_TRUE(s.has_value()) << s.error();
    return s.value_or(models::launcher_account::LauncherAccountsStore{});
  }
  static models::launcher_account::Profile named(std::string nickname) {
    models::launcher_account::Profile p;
    p.nickname = std::move(nickname);
    return p;
  }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
};

}  // namespace accounts_test
