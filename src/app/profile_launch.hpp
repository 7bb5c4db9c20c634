#pragma once
// "--launch-profile ID" on the command line (the desktop shortcuts use it): start that instance
// once the page is up.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "app/pending_slot.hpp"
#include "json/record.hpp"

namespace app::profile_launch {

inline constexpr std::string_view option = "--launch-profile";

struct ProfileLaunchEventPayload {
  std::string profile_id;

  static constexpr std::string_view event_name = "profile-launch-request";
  static constexpr std::string_view json_name = "ProfileLaunchEventPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("profile_id", &ProfileLaunchEventPayload::profile_id)};
  }
};

// The id of one argument of the forms "--launch-profile=ID" and "--launch-profileID" (spaces
// around the id allowed); none for the bare option or an empty id.
std::optional<std::string> profile_id_from_cli_arg(std::string_view argument);

// The first id of `arguments` (walked from the first element): a one-argument form, or the bare
// option followed by an argument that is not blank and not an option.
std::optional<std::string> extract_profile_launch_from_os_args(
    std::span<const std::string> arguments);

// Stores the id of this process's command line (`arguments`, program path first), if any.
void stash_argv_profile_launch_if_any(PendingProfileLaunch& slot,
                                      std::span<const std::string> arguments);

// The waiting id, leaving the slot empty.
std::optional<std::string> take_pending_profile_launch(PendingProfileLaunch& slot);

}  // namespace app::profile_launch
