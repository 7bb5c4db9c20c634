#pragma once
// A fresh instance with its mods folder, for tests of content inside one instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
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

// An instance (game version 1.20.1 and the loader given) in an isolated home, with Modrinth and
// the launcher's API server on loopback.
class InstanceWithServices : public testing::Test {
 protected:
  explicit InstanceWithServices(std::string loader) : loader_(std::move(loader)) {}
  void SetUp() override {
    const TestInstance made = make_instance("1.20.1", loader_);
    ASSERT_FALSE(made.id.empty());
    id = made.id;
    dir = made.dir;
    mods = made.mods;
  }

  fakes::IsolatedHome home;
  fakes::ModrinthFake modrinth;
  fakes::LauncherApiFake api;
  std::string id;
  std::filesystem::path dir;
  std::filesystem::path mods;

 private:
  std::string loader_;
};

}  // namespace modrinth_test
