// Build presets saved by two quarnel-invoke tools at once, each its own process, as the window
// and the command tool save them: every save that answers success is kept.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "fakes/temp_dir.hpp"
#include "tools/invoke_tool.hpp"

namespace {

TEST(QuarnelInvokeBuildPresets, TwoToolsSavingPresetsAtOnceLoseNone) {
  fakes::IsolatedHome home;
  constexpr int EACH = 15;
  const auto save = [&](const std::string& prefix) {
    for (int i = 0; i < EACH; ++i) {
      const auto saved = invoke_tool::invoke(
          "save_build_preset",
          {{"name", prefix + std::to_string(i)}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}});
      EXPECT_TRUE(saved.ok) << saved.output << saved.errors;
    }
  };
  std::thread other([&] { save("B"); });
  save("A");
  other.join();
  const auto listed = invoke_tool::invoke("list_build_presets", nlohmann::json::object());
  ASSERT_TRUE(listed.ok) << listed.output;
  std::set<std::string> names;
  for (const auto& preset : listed.value) names.insert(preset["name"].get<std::string>());
  EXPECT_EQ(names.size(), 2u * EACH) << listed.output;
}

}  // namespace
