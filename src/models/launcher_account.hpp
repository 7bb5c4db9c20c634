#pragma once
// One account's identity and credentials, as profile.json holds the active account.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace models::launcher_account {

struct Profile {
  std::string nickname;  // the offline name; empty in the empty profile
  std::optional<std::string> ely_username;
  std::optional<std::string> ely_uuid;
  std::optional<std::string> ely_access_token;
  std::optional<std::string> ely_client_token;
  std::optional<std::string> ely_refresh_token;
  std::optional<std::string> ms_access_token;
  std::optional<std::string> ms_refresh_token;
  std::optional<std::string> ms_id_token;
  std::optional<std::string> mc_uuid;
  std::optional<std::string> mc_username;
  std::optional<std::string> mc_access_token;

  bool operator==(const Profile&) const = default;
  static constexpr std::string_view json_name = "struct Profile";
  static constexpr auto json_fields() {
    using P = Profile;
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

}  // namespace models::launcher_account
