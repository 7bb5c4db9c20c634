/*
 * Holds account data in two shapes: Profile with the raw token strings, and ProfileView with a
 * boolean in place of each token. LauncherAccountsStore contains LauncherAccountEntry items, each
 * wrapping a Profile, so serializing the store or an entry writes the tokens out. ProfileView::of
 * is the step from the first shape to the second, and LauncherAccountSummary is a shorter listing
 * without token members. The structs give the generic JSON code their keys through json_fields().
 */
#pragma once
// The accounts store's records: one account's identity and credentials (profile.json holds the
// active one), the stored accounts (accounts.json) and the page's view of one account.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace models::launcher_account {

struct Profile {
  std::string nickname;  // the offline name; empty in the empty profile
  std::optional<std::string> ely_username;
  std::optional<std::string> ely_uuid;
  // The tokens are optional, so none and an empty string are distinct here; ProfileView::of treats
  // both as absent.
  std::optional<std::string> ely_access_token;
  std::optional<std::string> ely_client_token;
  std::optional<std::string> ely_refresh_token;
  std::optional<std::string> ms_access_token;
  std::optional<std::string> ms_refresh_token;
  std::optional<std::string> ms_id_token;
  std::optional<std::string> mc_uuid;
  std::optional<std::string> mc_username;
  std::optional<std::string> mc_access_token;

  // Compares the tokens too, so two profiles with the same identity are unequal once one token
  // differs.
  bool operator==(const Profile&) const = default;
  static constexpr std::string_view json_name = "Profile";
  static constexpr auto json_fields() {
    using P = Profile;
    // This tuple includes the raw tokens, so JSON made from a Profile carries credentials; use
    // ProfileView for output that goes to the page.
    return std::tuple{json::field("nickname", &P::nickname),
                      json::field("ely_username", &P::ely_username),
                      json::field("ely_uuid", &P::ely_uuid),
                      json::field("ely_access_token", &P::ely_access_token),
                      json::field("ely_client_token", &P::ely_client_token),
                      json::field("ely_refresh_token", &P::ely_refresh_token),
                      json::field("ms_access_token", &P::ms_access_token),
                      json::field("ms_refresh_token", &P::ms_refresh_token),
                      json::field("ms_id_token", &P::ms_id_token),
                      json::field("mc_uuid", &P::mc_uuid),
                      json::field("mc_username", &P::mc_username),
                      json::field("mc_access_token", &P::mc_access_token)};
  }
};

// An account as the page sees it: the identity fields, and for each token only whether the
// account holds one (a non-blank value). The tokens themselves never leave the native side:
// whatever needs one reads it from the accounts store.
struct ProfileView {
  std::string nickname;
  std::optional<std::string> ely_username;
  std::optional<std::string> ely_uuid;
  // The flags say that a token is stored, not that it is still valid: ProfileView::of checks only
  // for non-blank text.
  bool has_ely_access_token = false;
  bool has_ely_client_token = false;
  bool has_ely_refresh_token = false;
  bool has_ms_access_token = false;
  bool has_ms_refresh_token = false;
  bool has_ms_id_token = false;
  std::optional<std::string> mc_uuid;
  std::optional<std::string> mc_username;
  bool has_mc_access_token = false;

  // Keep this in step with Profile: a new token needs a flag here, a json_fields() entry and a
  // line in of().
  static ProfileView of(const Profile& p);

  // Sees a token only as present or absent, so replacing one non-blank token with another leaves
  // the views equal.
  bool operator==(const ProfileView&) const = default;
  static constexpr std::string_view json_name = "ProfileView";
  static constexpr auto json_fields() {
    using V = ProfileView;
    return std::tuple{json::field("nickname", &V::nickname),
                      json::field("ely_username", &V::ely_username),
                      json::field("ely_uuid", &V::ely_uuid),
                      json::field("has_ely_access_token", &V::has_ely_access_token),
                      json::field("has_ely_client_token", &V::has_ely_client_token),
                      json::field("has_ely_refresh_token", &V::has_ely_refresh_token),
                      json::field("has_ms_access_token", &V::has_ms_access_token),
                      json::field("has_ms_refresh_token", &V::has_ms_refresh_token),
                      json::field("has_ms_id_token", &V::has_ms_id_token),
                      json::field("mc_uuid", &V::mc_uuid),
                      json::field("mc_username", &V::mc_username),
                      json::field("has_mc_access_token", &V::has_mc_access_token)};
  }
};

// One stored account: "la_" and 16 letters or digits, and its profile.
struct LauncherAccountEntry {
  std::string id;
  // Held by value, so copying an entry copies its tokens as well.
  Profile profile;

  bool operator==(const LauncherAccountEntry&) const = default;
  static constexpr std::string_view json_name = "LauncherAccountEntry";
  static constexpr auto json_fields() {
    using E = LauncherAccountEntry;
    return std::tuple{json::field("id", &E::id), json::field("profile", &E::profile)};
  }
};

struct LauncherAccountsStore {
  // Refers to an account by id rather than by position, so reordering accounts does not affect it.
  // The struct itself does not check that a matching entry exists.
  std::optional<std::string> active_id;
  std::vector<LauncherAccountEntry> accounts;

  static constexpr std::string_view json_name = "LauncherAccountsStore";
  static constexpr auto json_fields() {
    using S = LauncherAccountsStore;
    // A missing accounts key gives an empty list.
    return std::tuple{json::field("active_id", &S::active_id),
                      json::defaulted("accounts", &S::accounts)};
  }
};

struct LauncherAccountSummary {
  std::string id;
  std::string label;
  std::string kind;  // "microsoft", "ely" or "offline"
  // A plain copy of the state when the summary was built; it does not follow later changes of
  // active_id.
  bool is_active = false;

  static constexpr std::string_view json_name = "LauncherAccountSummary";
  static constexpr auto json_fields() {
    using S = LauncherAccountSummary;
    return std::tuple{json::field("id", &S::id), json::field("label", &S::label),
                      json::field("kind", &S::kind), json::field("is_active", &S::is_active)};
  }
};

}  // namespace models::launcher_account
