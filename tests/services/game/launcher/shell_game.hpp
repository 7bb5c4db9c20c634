#pragma once
// A "game" of the shell for the launch's last steps: `script` runs as the whole program, in
// `folder`, for `instance_id` when one is given.
#include <filesystem>
#include <optional>
#include <string>

#include "services/game/launcher/launch/game_start.hpp"

namespace launch_test {

inline services::game::launcher::launch::GameStart shell_game(
    const std::string& script, const std::filesystem::path& folder,
    std::optional<std::string> instance_id, services::game::launcher::process::WatchTiming watch) {
  return {.java = "/bin/sh",
          .jvm_args = {"-c", script},
          .main_class = "game",
          .game_args = {},
          .game_dir = folder,
          .client_jar = folder / "client.jar",
          .instance_id = std::move(instance_id),
          .hide_launcher = false,
          .timing = {.watch = watch}};
}

}  // namespace launch_test
