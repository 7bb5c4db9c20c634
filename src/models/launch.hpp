#pragma once
// The answer of `launch_game`: which launch started. The game's exit event names the same launch,
// so a window tells its own game's end from a stopped game's late one.
#include <cstdint>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace models::launch {

struct GameLaunched {
  std::uint64_t launch_id = 0;  // numbered from 1 per run of the program

  static constexpr std::string_view json_name = "GameLaunched";
  static constexpr auto json_fields() {
    return std::tuple{json::field("launch_id", &GameLaunched::launch_id)};
  }
};

}  // namespace models::launch
