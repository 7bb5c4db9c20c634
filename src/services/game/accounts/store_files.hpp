#pragma once
// The two files of the accounts store in the launcher data folder: accounts.json (every
// account and the active id) and profile.json (a copy of the active account). Both are replaced
// whole through a temporary file, with null in every token key; the tokens go to the
// credential store. A file that still holds tokens in clear is rewritten in the safe form as
// soon as it is read. accounts.json is the record: every change writes it first and profile.json
// after it, so a process killed between the two leaves a list that is whole and a copy that is
// only behind, and the active account is read from the list (save_accounts).
#include <expected>
#include <filesystem>
#include <string>

#include "models/launcher_account.hpp"

namespace services::game::accounts {

// The lock of the store; every operation holds it for its whole run, so concurrent sign-ins,
// renewals and commands never interleave their reads and writes. The thread that holds it may
// take it again; the first hold of a thread also takes a lock file of the data folder (made
// when missing), so that another process (the command tool beside the window) waits its turn
// too. A lock file that cannot be had fails the operation.
class StoreLock {
 public:
  StoreLock(StoreLock&& other) noexcept : held_(other.held_) { other.held_ = false; }
  StoreLock& operator=(StoreLock&&) = delete;
  StoreLock(const StoreLock&) = delete;
  ~StoreLock();

 private:
  friend std::expected<StoreLock, std::string> lock_store();
  StoreLock() = default;
  bool held_ = true;
};
std::expected<StoreLock, std::string> lock_store();

// The file whose lock the store's holders of every process take.
std::filesystem::path store_lock_file(const std::filesystem::path& data_dir);

// The content of profile.json; the empty profile when the file does not exist.
std::expected<models::launcher_account::Profile, std::string> read_profile_from_disk();
std::expected<void, std::string> persist_profile_json(const models::launcher_account::Profile& p);

// The content of accounts.json; when it does not exist, profile.json becomes its only entry.
std::expected<models::launcher_account::LauncherAccountsStore, std::string> load_accounts_store();
std::expected<void, std::string> save_accounts_store(
    const models::launcher_account::LauncherAccountsStore& store);

// A change of the store as one unit: accounts.json, then profile.json as the copy of its active
// entry (the empty profile when none is active).
std::expected<void, std::string> save_accounts(
    const models::launcher_account::LauncherAccountsStore& store);

// The entry `active_id` names, if any.
const models::launcher_account::LauncherAccountEntry* active_entry(
    const models::launcher_account::LauncherAccountsStore& store);

// Removes the stored tokens that neither file refers to, such as those a write cut short left
// beside the file on disk; run at start.
std::expected<void, std::string> remove_unreferenced_tokens();

// "la_" followed by 16 random letters and digits.
std::string new_account_id();

}  // namespace services::game::accounts
