/*
 * Derives a label and a kind from a stored profile, and carries out the account commands on the
 * whole store. A command that changes something takes the store lock before it loads and keeps it
 * until the save has returned, so no other holder can write between the two. The loads and saves
 * it calls take the same lock again, which the holding thread may do. Listing goes through one
 * load and sorts the summaries it builds from it.
 */
#include "services/game/accounts/account_list.hpp"

#include <algorithm>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::game::accounts {
namespace {

using models::launcher_account::LauncherAccountSummary;
using models::launcher_account::Profile;

// Blank text counts as absent: a name of spaces lets the label fall through to the next field.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view t = infra::text::trim(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

int kind_rank(std::string_view kind) {
  if (kind == "microsoft") return 0;
  if (kind == "ely") return 1;
  return 2;
}

}  // namespace

std::string launcher_account_label(const Profile& p) {
  if (auto name = trimmed(p.mc_username)) return *name;
  if (auto name = trimmed(p.ely_username)) return *name;
  if (auto name = trimmed(p.nickname)) return *name;
  return "—";
}

std::string launcher_account_kind(const Profile& p) {
  // A Minecraft id alone does not make the kind "microsoft". With neither token present the
  // profile goes on to the Ely.by check, and without an id there it is "offline".
  if (trimmed(p.mc_uuid) && (p.ms_access_token || p.ms_id_token)) return "microsoft";
  if (trimmed(p.ely_uuid)) return "ely";
  return "offline";
}

std::expected<void, std::string> set_profile(const std::string& nickname) {
  const auto lock = TRY(lock_store());
  // Starts from the complete active profile because the save replaces an entry whole; a fresh
  // Profile holding just the nickname would drop the ids and tokens.
  Profile p = TRY(get_profile());
  p.nickname = nickname;
  return save_full_profile(p);
}

std::expected<std::vector<LauncherAccountSummary>, std::string> list_launcher_accounts() {
  const auto store = TRY(load_accounts_store());
  std::vector<LauncherAccountSummary> out;
  for (const auto& entry : store.accounts)
    out.push_back({entry.id, launcher_account_label(entry.profile),
                   launcher_account_kind(entry.profile),
                   store.active_id && *store.active_id == entry.id});
  // Stable, so "Bob" and "bob" of the same kind, equal once lower-cased, keep their order in the
  // store.
  std::ranges::stable_sort(out, [](const auto& a, const auto& b) {
    if (kind_rank(a.kind) != kind_rank(b.kind)) return kind_rank(a.kind) < kind_rank(b.kind);
    return infra::text::unicode_lower(a.label) < infra::text::unicode_lower(b.label);
  });
  return out;
}

std::expected<void, std::string> add_launcher_account(const std::optional<std::string>& nickname) {
  const auto lock = TRY(lock_store());
  auto store = TRY(load_accounts_store());
  Profile p;
  // A missing or blank nickname is replaced by one built from the count: with two accounts stored
  // the new one is "Player3".
  if (auto name = trimmed(nickname))
    p.nickname = *name;
  else
    // No blank in it: the game and its servers take only letters, digits and underscores.
    p.nickname = "Player" + std::to_string(store.accounts.size() + 1);
  // The new account becomes the active one at once, so the save also copies it to profile.json.
  store.active_id = new_account_id();
  store.accounts.push_back({*store.active_id, p});
  return save_accounts(store);
}

std::expected<void, std::string> switch_launcher_account(const std::string& account_id) {
  const auto lock = TRY(lock_store());
  auto store = TRY(load_accounts_store());
  auto entry =
      std::ranges::find_if(store.accounts, [&](const auto& e) { return e.id == account_id; });
  // Leaves before the save, so an unknown id does not change the active account.
  if (entry == store.accounts.end()) return std::unexpected(std::string(ACCOUNT_NOT_FOUND));
  store.active_id = account_id;
  return save_accounts(store);
}

std::expected<void, std::string> remove_launcher_account(const std::string& account_id) {
  const auto lock = TRY(lock_store());
  auto store = TRY(load_accounts_store());
  const auto removed =
      std::erase_if(store.accounts, [&](const auto& e) { return e.id == account_id; });
  if (removed == 0) return std::unexpected(std::string(ACCOUNT_NOT_FOUND));
  // Removing an inactive account keeps the active one. Otherwise the first remaining entry takes
  // over, or none does when the list is empty, and the save then writes an empty profile to
  // profile.json.
  if (store.active_id == account_id) {
    if (store.accounts.empty())
      store.active_id.reset();
    else
      store.active_id = store.accounts.front().id;
  }
  return save_accounts(store);
}

}  // namespace services::game::accounts
