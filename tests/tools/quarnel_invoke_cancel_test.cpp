// The download cancel of the real quarnel-invoke tool: --cancel-on-line in a loader install that
// installs its base version inside itself, where the cancel reaches the inner install too; and
// the cancel of one job of several run side by side (--run, --cancel-job-on-line), which ends
// that job alone.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "app/instance_lock.hpp"
#include "fakes/game_version_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/file_lock.hpp"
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

// Two backups run side by side in one process, as the window runs them, each waiting for its
// instance, which another writer holds: the cancel of the first one's job ends it alone, and the
// second makes its backup once its instance is let go. Each answer comes with its label.
TEST(QuarnelInvokeCancel, TheCancelOfOneOfSeveralJobsEndsItAlone) {
  fakes::IsolatedHome home;
  std::string ids[2];
  std::optional<infra::UniqueFd> writers[2];
  for (int i = 0; i < 2; ++i) {
    auto made = invoke_tool::invoke("create_profile", {{"name", "Survival " + std::to_string(i)},
                                                       {"gameVersion", "1.20.1"},
                                                       {"loader", "vanilla"}});
    ASSERT_TRUE(made.ok) << made.output << made.errors;
    ids[i] = made.value["id"];
    const fs::path lock = app::instance_lock::lock_file(invoke_tool::game_root(), ids[i]);
    fs::create_directories(lock.parent_path());
    auto held = infra::file_lock::lock(lock, infra::file_lock::Kind::exclusive);
    ASSERT_TRUE(held) << held.error();
    writers[i] = std::move(*held);
  }
  invoke_tool::InBackground both(
      {"--timeout", "100", "--cancel-job-on-line", R"(first="job_id":"first")", "--run", "first",
       "create_profile_backup", json{{"profileId", ids[0]}}.dump(), "--run", "second",
       "create_profile_backup", json{{"profileId", ids[1]}}.dump()},
      home / "tool-errors.txt");
  ASSERT_TRUE(both.printed(R"("waiting":null,"job_id":"first")"));
  EXPECT_TRUE(both.printed(
      R"("waiting":"Ожидание: сборка сейчас занята другой операцией","job_id":"second")"));
  writers[1].reset();
  const auto answer = both.answer();
  EXPECT_FALSE(answer.ok) << "one of the two failed";
  std::map<std::string, json> by_label;
  std::istringstream lines(answer.output);
  for (std::string line; std::getline(lines, line);) {
    json parsed = json::parse(line);
    by_label[parsed["label"]] = parsed;
  }
  ASSERT_EQ(by_label.size(), 2u) << answer.output;
  EXPECT_EQ(
      by_label["first"],
      (json{{"label", "first"}, {"ok", false}, {"error", "Загрузка отменена пользователем"}}));
  ASSERT_EQ(by_label["second"]["ok"], true) << answer.output << answer.errors;
  EXPECT_TRUE(fs::is_regular_file(by_label["second"]["value"]["path"].get<std::string>()));
}

}  // namespace
