#pragma once
// A fresh instance with its mods folder, for tests of content inside one instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/game/profiles/lifecycle.hpp"

namespace modrinth_test {

struct TestInstance {
  std::string id;
  std::filesystem::path dir;
  std::filesystem::path mods;
};

// Fails the test when the instance cannot be made.
inline TestInstance make_instance(const std::string& game_version, const std::string& loader) {
  auto made = services::game::profiles::create_profile_impl({.name = "Pack",
                                                             .game_version = game_version,
                                                             .loader = loader,
                                                             .loader_version = {},
                                                             .icon_source_path = {},
                                                             .initial_settings = {}});
  EXPECT_TRUE(made) << made.error();
  if (!made) return {};
  const std::filesystem::path dir = made->directory;
  return {made->id, dir, dir / "mods"};
}

}  // namespace modrinth_test
