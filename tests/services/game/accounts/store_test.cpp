/*
 * Checks how accounts.json, profile.json and the credential store stay in step when accounts are
 * saved, read and cleaned up. Profiles mostly go in through save_full_profile and come back
 * through store() and get_profile(); the raw text of the files and the stored items are then
 * compared with that, since tokens belong in the credential store and the files hold null for
 * them. States that a plain run would not reach (clear-text tokens, a damaged file, a run cut
 * short, a refused store) are made by writing files by hand or by setting the fake store's history
 * and refuse. Within one test the steps share one folder, so later counts and indexes depend on
 * the earlier saves.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "accounts_fixture.hpp"
#include "fakes/lock_waiters.hpp"
#include "fakes/other_process_lock.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

namespace fs = std::filesystem;
using models::launcher_account::Profile;
using nlohmann::json;
using namespace services::game::accounts;

// Adds a view of the bytes on disk to the fixture: what the store functions return has its tokens
// put back, so a token left in a file would not show there.
class AccountsStore : public accounts_test::AccountsFixture {
 protected:
  fs::path file(const char* name) const { return home.launcher_dir() / name; }
  // Throws on text that is not JSON, so tests that plant a damaged file compare its raw text
  // instead.
  json read_json(const char* name) const { return json::parse(fakes::read_file(file(name))); }
};

TEST_F(AccountsStore, AFreshFolderGetsOneEmptyActiveEntryAndTheFirstSignInIsAddedBesideIt) {
  // Reading is enough to give a fresh folder its entry, yet it writes no profile.json.
  auto p = get_profile();
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(*p, Profile{});
  EXPECT_FALSE(fs::exists(file("profile.json")));
  auto first = store();
  ASSERT_EQ(first.accounts.size(), 1u);
  EXPECT_EQ(first.active_id, first.accounts[0].id);
  EXPECT_TRUE(first.accounts[0].id.starts_with("la_"));
  // The prefix "la_" and 16 more characters: 3 + 16 = 19.
  EXPECT_EQ(first.accounts[0].id.size(), 19u);

  // The uuid matches no entry, so the empty one stays at index 0 and Steve is added at index 1 and
  // becomes active.
  Profile ely = named("Steve");
  ely.ely_uuid = "abc";
  ely.ely_access_token = "ely-secret";
  ASSERT_TRUE(save_full_profile(ely).has_value());
  auto after = store();
  ASSERT_EQ(after.accounts.size(), 2u);
  EXPECT_EQ(after.active_id, after.accounts[1].id);
  EXPECT_EQ(after.accounts[1].profile, ely);
  EXPECT_EQ(get_profile().value(), ely);

  // Without a usable uuid the active entry is replaced.
  ASSERT_TRUE(save_full_profile(named("Alex")).has_value());
  // Alex has no uuid to match by, so he takes over the active entry at index 1, which was Steve's,
  // and the count stays at 2.
  EXPECT_EQ(store().accounts.size(), 2u);
  EXPECT_EQ(store().accounts[1].profile.nickname, "Alex");
}

// Another process holds the store (the command tool beside the window): a change here waits for
// it, then reads what that process wrote, so neither change is lost.
TEST_F(AccountsStore, AChangeWaitsForAnotherProcessesHoldOfTheStore) {
  ASSERT_TRUE(save_full_profile(named("first")).has_value());
  const fs::path lock_file = store_lock_file(home.launcher_dir());
  // Taken after the first save, which could not finish while the lock is held elsewhere.
  fakes::OtherProcessLock held(lock_file, fakes::OtherProcessLock::Kind::exclusive);
  ASSERT_TRUE(held.held()) << held.answer();
  Profile ely = named("Steve");
  ely.ely_uuid = "abc";
  std::expected<void, std::string> saved;
  // On a thread of its own because the call blocks until the other process lets go; `saved` is
  // declared before the thread and so outlives it.
  std::thread waiting([&] { saved = save_full_profile(ely); });
  // Without seeing the waiter first, the count below could be taken before the save had even begun
  // and would prove nothing.
  const bool waited = fakes::someone_waits_for_lock_of(lock_file, std::chrono::seconds(30));
  // Read from the file itself, as a read through the store would ask for the lock that is being
  // held.
  const std::size_t accounts_while_held = read_json("accounts.json")["accounts"].size();
  held.let_go();
  // Joined before any assertion on the outcome: an ASSERT that returned with the thread still
  // joinable would end the whole test program through std::terminate.
  waiting.join();
  EXPECT_TRUE(waited);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(accounts_while_held, 1u);
  EXPECT_EQ(store().accounts.size(), 2u);
}

// A store whose lock file cannot be had (here a folder in its place) is neither read nor
// changed: each operation fails naming the lock, where it once went on unguarded.
TEST_F(AccountsStore, AnOperationWhoseLockCannotBeHadFailsWithItsMessage) {
  ASSERT_TRUE(save_full_profile(named("first")).has_value());
  const std::string before = fakes::read_file(file("accounts.json"));
  const fs::path lock_file = store_lock_file(home.launcher_dir());
  fs::remove(lock_file);
  // Opening a folder as a file for writing fails with EISDIR, which gives the message below a
  // fixed reason on its end.
  fs::create_directories(lock_file);
  const std::string refused = "Не удалось заблокировать хранилище аккаунтов (" +
                              lock_file.string() + "): " + std::strerror(EISDIR);
  const auto saved = save_full_profile(named("second"));
  // A wrong success shows up as the word "saved" in the mismatch, since error() may not be asked
  // of an expected that holds a value.
  EXPECT_EQ(saved ? "saved" : saved.error(), refused);
  const auto read = get_profile();
  EXPECT_EQ(read ? "read" : read.error(), refused);
  EXPECT_EQ(fakes::read_file(file("accounts.json")), before);
}

// A usable mc_uuid decides the match, compared without case, dashes or spaces; ely_uuid counts
// when mc_uuid is blank. No match means a new entry, and the entry that got the profile becomes
// active.
TEST_F(AccountsStore, SaveFullProfileMatchesByMinecraftIdElseByElyId) {
  Profile ms = named("a");
  ms.mc_uuid = "0123-ABCD";
  ms.ely_uuid = "shared-ely";
  Profile ely = named("b");
  ely.ely_uuid = "Ely-Id";
  ASSERT_TRUE(save_full_profile(ms).has_value());
  ASSERT_TRUE(save_full_profile(ely).has_value());
  const std::size_t base = store().accounts.size();  // the empty entry, ms, ely

  struct Case {
    const char* name;
    std::optional<std::string> mc_uuid, ely_uuid;
    std::size_t entries;    // after the save
    std::size_t active_at;  // index of the entry that got the profile
  };
  // The cases run in order on one store: the second adds an entry, so the third still counts base
  // + 1 although it adds none itself. There "ely-id" finds "Ely-Id" at index 1.
  const Case cases[] = {
      {"case, dashes and spaces of mc_uuid", " 0123abcd ", "other", base, 0},
      {"an unmatched mc_uuid ignores an equal ely_uuid", "fff", "shared-ely", base + 1, base},
      {"a blank mc_uuid falls back to ely_uuid", "   ", "ely-id", base + 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p = named(c.name);
    p.mc_uuid = c.mc_uuid;
    p.ely_uuid = c.ely_uuid;
    ASSERT_TRUE(save_full_profile(p).has_value());
    auto s = store();
    ASSERT_EQ(s.accounts.size(), c.entries);
    EXPECT_EQ(s.accounts[c.active_at].profile, p);
    EXPECT_EQ(s.active_id, s.accounts[c.active_at].id);
  }

  // No usable uuid while active_id names no entry: a new entry becomes active.
  auto s = store();
  // A profile without a uuid would normally replace the active entry; with none to replace it has
  // to be appended.
  s.active_id = "la_gone";
  ASSERT_TRUE(save_accounts_store(s).has_value());
  ASSERT_TRUE(save_full_profile(named("new")).has_value());
  EXPECT_EQ(store().accounts.size(), s.accounts.size() + 1);
  EXPECT_EQ(store().active_id, store().accounts.back().id);
}

// Reading is what moves clear-text tokens out: the value is still returned, but by then it lies in
// the credential store and the file has been rewritten with null.
TEST_F(AccountsStore, FilesHoldNullTokensAndClearTextFilesAreRewrittenSafely) {
  fakes::write_file(file("profile.json"),
                    R"({"nickname": "Old", "ely_uuid": "u1", "ely_access_token": "clear-access",
                        "mc_access_token": null, "unknown": 5})");
  auto p = get_profile();  // migrates profile.json into accounts.json, then reads it
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->ely_access_token, "clear-access");

  // The migration rewrites both files, and unknown keys are lost in the process.
  for (const char* name : {"profile.json", "accounts.json"}) {
    SCOPED_TRACE(name);
    const std::string text = fakes::read_file(file(name));
    EXPECT_EQ(text.find("clear-access"), std::string::npos) << text;
    EXPECT_EQ(text.find("unknown"), std::string::npos);
    EXPECT_FALSE(text.ends_with("\n"));
  }
  const json profile = read_json("profile.json");
  ASSERT_EQ(profile.size(), 12u);  // every key, null where absent
  EXPECT_TRUE(profile["ely_access_token"].is_null());
  EXPECT_TRUE(fakes::read_file(file("profile.json")).starts_with("{\n  \"nickname\": \"Old\""));
  EXPECT_NE(credentials.store->all_text().find("clear-access"), std::string::npos);
  EXPECT_EQ(get_profile()->ely_access_token, "clear-access");  // back from the vault

  // A clear-text accounts.json is read with its value and rewritten the same way.
  auto s = store();
  json seeded = read_json("accounts.json");
  seeded["accounts"][0]["profile"]["ms_refresh_token"] = "clear-refresh";
  fakes::write_file(file("accounts.json"), seeded.dump());
  EXPECT_EQ(store().accounts[0].profile.ms_refresh_token, "clear-refresh");
  // The two tokens come from different places in one read: ms_refresh_token from the clear text,
  // ely_access_token from the credential store because the file has null for it.
  EXPECT_EQ(store().accounts[0].profile.ely_access_token, "clear-access");
  EXPECT_EQ(fakes::read_file(file("accounts.json")).find("clear-refresh"), std::string::npos);
}

TEST_F(AccountsStore, TokensOnlyReturnToTheAccountTheyWereStoredWith) {
  Profile a = named("A");
  a.ely_access_token = "token-of-a";
  Profile b = named("B");
  b.ely_access_token = "token-of-b";
  ASSERT_TRUE(persist_profile_json(a).has_value());
  const std::string text_of_a = fakes::read_file(file("profile.json"));
  // Cleared so that history.front() is the first change made by saving B, the one that files B's
  // tokens while A's are still held.
  credentials.store->history.clear();
  ASSERT_TRUE(persist_profile_json(b).has_value());
  EXPECT_EQ(read_profile_from_disk().value(), b);
  EXPECT_EQ(credentials.store->all_text().find("token-of-a"), std::string::npos);  // superseded

  // A run that ended after B's tokens were filed and before its file landed: A still reads with
  // its own token, and the next start drops B's, which no file refers to.
  ASSERT_FALSE(credentials.store->history.empty());
  // Together with A's text put back below, this rebuilds the moment between the two writes.
  credentials.store->restore(credentials.store->history.front());
  fakes::write_file(file("profile.json"), text_of_a);
  EXPECT_EQ(read_profile_from_disk().value(), a);
  ASSERT_TRUE(remove_unreferenced_tokens().has_value());
  EXPECT_EQ(credentials.store->all_text().find("token-of-b"), std::string::npos);
  EXPECT_EQ(read_profile_from_disk().value(), a);
  // A file of an account the vault never saw gets no one's tokens.
  fakes::write_file(file("profile.json"), R"({"nickname": "C"})");
  EXPECT_EQ(read_profile_from_disk().value(), named("C"));
}

// The clean-up drops tokens that no file refers to, but a file that cannot be parsed says nothing
// about what it refers to, so its tokens are kept.
TEST_F(AccountsStore, AtStartTokensOfNoFileGoAndThoseOfADamagedFileStay) {
  Profile ely = named("E");
  ely.ely_uuid = "e";
  ely.ely_access_token = "ely-secret";
  ASSERT_TRUE(save_full_profile(ely).has_value());
  ASSERT_EQ(credentials.store->items().size(), 2u);  // profile.json's and accounts.json's

  // Neither file changed: nothing to remove.
  credentials.store->history.clear();
  ASSERT_TRUE(remove_unreferenced_tokens().has_value());
  // An empty history means no write at all, not a rewrite of equal content.
  EXPECT_TRUE(credentials.store->history.empty());

  fakes::write_file(file("accounts.json"), "{\"accounts\": [");
  fs::remove(file("profile.json"));
  ASSERT_TRUE(remove_unreferenced_tokens().has_value());
  const auto items = credentials.store->items();
  EXPECT_FALSE(items.contains("profile.json"));
  ASSERT_TRUE(items.contains("accounts.json"));
  EXPECT_NE(items.at("accounts.json").find("ely-secret"), std::string::npos);

  credentials.store->refuse = true;
  EXPECT_EQ(remove_unreferenced_tokens().error(), "Ошибка чтения профиля: store refused");
}

TEST_F(AccountsStore, DamagedFilesFailWithTheirMessagesAndAreLeftAlone) {
  fakes::write_file(file("accounts.json"), "{\"accounts\": [");
  auto list = load_accounts_store();
  ASSERT_FALSE(list.has_value());
  EXPECT_TRUE(list.error().starts_with("Ошибка разбора accounts.json: ")) << list.error();
  // The list has to be read before it can be changed, so the save fails too and does not replace
  // the damaged file with a new one.
  EXPECT_FALSE(save_full_profile(named("x")).has_value());
  EXPECT_EQ(fakes::read_file(file("accounts.json")), "{\"accounts\": [");
  EXPECT_TRUE(get_profile().has_value());  // an existing accounts.json is not read

  // A missing accounts key is an empty list and no error, unlike the missing nickname below.
  fakes::write_file(file("accounts.json"), R"({"active_id": null})");
  EXPECT_TRUE(store().accounts.empty());
  EXPECT_FALSE(store().active_id.has_value());

  fakes::write_file(file("profile.json"), R"({"ely_uuid": "x"})");
  auto broken = get_profile();
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().rfind("Ошибка разбора профиля: missing field `nickname`", 0), 0u)
      << broken.error();

  credentials.store->refuse = true;
  fakes::write_file(file("profile.json"), R"({"nickname": "x"})");
  EXPECT_EQ(get_profile().error(), "Ошибка чтения профиля: store refused");
  // Fails even for a profile without tokens, and before profile.json is touched, as the unchanged
  // text below shows.
  EXPECT_EQ(persist_profile_json(named("y")).error(),
            "Не удалось сохранить профиль: store refused");
  EXPECT_EQ(fakes::read_file(file("profile.json")), R"({"nickname": "x"})");
}

}  // namespace
