// The download cancel of the real quarnel-invoke tool (--cancel-on-line) in a loader install
// that installs its base version inside itself: the cancel reaches the inner install too.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "fakes/game_version_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
namespace vr = services::game::version_remove;
using nlohmann::json;

// A NeoForge build for a game snapshot: its base is that snapshot, another id than its own game
// version, and it is installed inside the NeoForge install.
constexpr const char* NEOFORGE_ID = "26.1.0-neoforge-26.1.0.0-alpha.1+snapshot-1";
constexpr const char* BASE = "26.1-snapshot-1";
// The install's figures while it waits for the removal of its base, and once it has the base.
constexpr const char* WAITING = R"("waiting":"Ожидание: версия 26.1-snapshot-1 сейчас удаляется")";
constexpr const char* WAIT_OVER = R"("total":0,"percent":0.0}})";

// The cancel pressed the moment the install has its base held, after the manifest and before the
// base's own install begins, ends the whole install there: nothing of the base is fetched.
TEST(QuarnelInvokeCancel, ACancelBeforeALoadersInnerBaseInstallEndsItThere) {
  fakes::IsolatedHome home;
  fakes::GameVersionFake game(BASE, "client", "library");
  setenv("QUARNEL_NEOFORGE_MAVEN_URL", game.server.url("/neo").c_str(), 1);
  std::optional<invoke_tool::InBackground> installed;
  {
    // Another job removes the base, so the install waits for it and says so.
    auto removal =
        vr::hold_for_removal({BASE}, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
    ASSERT_TRUE(removal.has_value()) << removal.error();
    installed.emplace("install_neoforge", json{{"versionId", NEOFORGE_ID}},
                      home / "tool-errors.txt",
                      std::vector<std::string>{"--cancel-on-line", WAIT_OVER});
    ASSERT_TRUE(installed->printed(WAITING));
  }
  const auto answer = installed->answer();
  unsetenv("QUARNEL_NEOFORGE_MAVEN_URL");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.output, "Загрузка отменена пользователем\n") << answer.errors;
  EXPECT_NE(answer.errors.find(WAIT_OVER), std::string::npos) << answer.errors;
  EXPECT_EQ(game.server.count("GET", "/v.json"), 0u);
  EXPECT_EQ(game.server.count("GET", "/client.jar"), 0u);
  EXPECT_FALSE(
      fs::exists(invoke_tool::game_root() / "versions" / BASE / (std::string(BASE) + ".json")));
}

}  // namespace
