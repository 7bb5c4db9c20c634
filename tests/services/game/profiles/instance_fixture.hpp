/*
 * Gives the profile tests two ways to get an instance. Instances::add with config_json writes a
 * config.json straight to disk, for tests that need an exact layout, while created_instance goes
 * through the same creation call as the application. Both work under an isolated home, which the
 * first way owns and the second expects its caller to have set up.
 */
#pragma once
// An isolated home with helpers to lay out instance folders by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fakes/temp_dir.hpp"
#include "services/game/profiles/lifecycle.hpp"

namespace profiles_test {

// loader_version goes in without quotes, so the default becomes a JSON null and a caller who wants
// a version must pass the quotes too. The other texts are not escaped: a quote or backslash in
// them would break the JSON.
inline std::string config_json(const std::string& id, const std::string& name = "N",
                               std::uint64_t created_at = 1, const std::string& loader = "vanilla",
                               const std::string& loader_version = "null") {
  return R"({"id": ")" + id + R"(", "name": ")" + name +
         R"(", "game_version": "1.20.1", "loader": ")" + loader + R"(", "loader_version": )" +
         loader_version + R"(, "created_at": )" + std::to_string(created_at) + "}";
}

// A vanilla 1.20.1 instance named `name` made as the create command makes it.
inline models::profile::InstanceProfileSummary created_instance_summary(const std::string& name) {
  auto made = services::game::profiles::create_profile_impl({.name = name,
                                                             .game_version = "1.20.1",
                                                             .loader = "vanilla",
                                                             .loader_version = std::nullopt,
                                                             .icon_source_path = std::nullopt,
                                                             .initial_settings = std::nullopt});
  // A failed creation is recorded without stopping the test, and the caller then gets a default
  // summary.
  EXPECT_TRUE(made) << made.error();
  return made ? *made : models::profile::InstanceProfileSummary{};
}

// The same, its id.
inline std::string created_instance(const std::string& name) {
  return created_instance_summary(name).id;
}

// Has to outlive the use of its paths, as it owns the home they lie in.
struct Instances {
  fakes::IsolatedHome home;
  // Computes the path and creates nothing; add makes folders as it writes, and a test that wants a
  // folder without a config makes it itself.
  std::filesystem::path root() const { return home.launcher_dir() / "game" / "instances"; }
  // Writes folder/config.json and returns the folder.
  std::filesystem::path add(const std::string& folder, const std::string& config) const {
    // The folder name and the id inside config are given separately; keeping them equal is up to
    // the caller.
    fakes::write_file(root() / folder / "config.json", config);
    return root() / folder;
  }
};

}  // namespace profiles_test
