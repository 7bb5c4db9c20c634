/*
 * Finds an instance id on the command line and keeps it in the slot until it is taken. Each
 * argument is tried as a one-argument form first, and only the bare option looks at its neighbour.
 */
#include "app/profile_launch.hpp"

#include "infra/text.hpp"
#include "infra/utf8.hpp"

namespace app::profile_launch {

std::optional<std::string> profile_id_from_cli_arg(std::string_view argument) {
  const std::string_view text = infra::text::trim(argument);
  if (!text.starts_with(option)) return std::nullopt;
  std::string_view rest = text.substr(option.size());
  // "--launch-profile=abc" leaves "=abc" and then "abc"; "--launch-profileabc" leaves "abc" at
  // once. Only one "=" is dropped.
  if (rest.starts_with('=')) rest.remove_prefix(1);
  rest = infra::text::trim(rest);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

std::optional<std::string> extract_profile_launch_from_os_args(
    std::span<const std::string> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string argument = infra::utf8::to_lossy(arguments[i]);
    if (auto id = profile_id_from_cli_arg(argument)) return id;
    // When the next argument is itself an option, the walk goes on and reaches it in turn:
    // "--launch-profile" followed by "--launch-profile=x" gives "x".
    if (argument == option && i + 1 < arguments.size()) {
      const std::string next = infra::utf8::to_lossy(arguments[i + 1]);
      const std::string_view id = infra::text::trim(next);
      if (!id.empty() && !id.starts_with('-')) return std::string(id);
    }
  }
  return std::nullopt;
}

void stash_argv_profile_launch_if_any(PendingProfileLaunch& slot,
                                      std::span<const std::string> arguments) {
  auto id = extract_profile_launch_from_os_args(arguments);
  if (id && !infra::utf8::is_blank(*id)) slot.stash(std::move(*id));
}

std::optional<std::string> take_pending_profile_launch(PendingProfileLaunch& slot) {
  return slot.take();
}

}  // namespace app::profile_launch
