// Jobs of the real quarnel-invoke tool that meet another process's hold: this test process holds
// an instance as a long writer would (a copy being made of it, a clean-up), moves the game root
// or removes a version, as the window would. A job that can show its wait says so at once with
// a job-waiting event and ends with the download cancel; a quick command is refused with a
// message instead of waiting without end; none of them goes on under the hold.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/game_root_lock.hpp"
#include "app/instance_lock.hpp"
#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/file_lock.hpp"
#include "services/game/version_remove/version_lock_files.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using invoke_tool::invoke;
using nlohmann::json;

constexpr const char* CANCELLED = "Загрузка отменена пользователем\n";
constexpr const char* INSTANCE_BUSY =
    "Не выполнено: сборка сейчас занята другой операцией. Повторите, когда это закончится.\n";
constexpr const char* ROOT_MOVING =
    "Не выполнено: папка игры сейчас переносится. Повторите, когда это закончится.\n";

using invoke_tool::game_root;

// The lock file taken as another process's job would take it, through the lock call of the
// file system itself.
std::shared_ptr<void> held_exclusively(const fs::path& file) {
  fs::create_directories(file.parent_path());
  auto held = infra::file_lock::lock(file, infra::file_lock::Kind::exclusive);
  EXPECT_TRUE(held.has_value()) << held.error();
  return held ? std::make_shared<infra::UniqueFd>(std::move(*held)) : nullptr;
}

std::string event_line(const std::string& job, const std::string& subject, const json& waiting) {
  return json{{"event", "job-waiting"},
              {"payload", {{"job", job}, {"subject", subject}, {"waiting", waiting}}}}
      .dump();
}

std::string waiting_line(const std::string& job, const std::string& subject,
                         const std::string& awaited) {
  return event_line(job, subject, "Ожидание: " + awaited);
}

struct Job {
  const char* command;
  json args;
  // The lines of the wait it says and of its end, then the cancel's answer; none: refused with
  // `refusal` without a wait said.
  std::vector<std::string> lines;
  const char* refusal = CANCELLED;
};

Job waiting(const char* command, json args, const std::string& job, const std::string& subject,
            const std::string& awaited) {
  return {command,
          std::move(args),
          {waiting_line(job, subject, awaited), event_line(job, subject, nullptr)}};
}

Job refused(const char* command, json args, const char* refusal) {
  return {command, std::move(args), {}, refusal};
}

// Each job run by the tool at once beside the others, every one cancelled as soon as it says
// that it waits; each ends as its case says while the hold stays.
void expect_each_ends_under_the_hold(const std::vector<Job>& jobs) {
  std::vector<std::future<invoke_tool::Answer>> runs;
  for (const Job& job : jobs)
    runs.push_back(std::async(std::launch::async, [&job] {
      return invoke(job.command, job.args,
                    {"--cancel-on-line", "\"waiting\":\"Ожидание", "--timeout", "60"});
    }));
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(jobs[i].command);
    const auto answer = runs[i].get();
    EXPECT_FALSE(answer.ok) << answer.output;
    EXPECT_EQ(answer.output, jobs[i].refusal) << answer.errors;
    std::size_t at = 0;
    for (const std::string& line : jobs[i].lines) {
      at = answer.errors.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << answer.errors;
    }
    if (jobs[i].lines.empty()) {
      EXPECT_EQ(answer.errors.find("job-waiting"), std::string::npos) << answer.errors;
    }
  }
}

class QuarnelInvokeInstanceHolds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(invoke_tool::tool_path()));
    auto made = invoke("create_profile",
                       {{"name", "Pack"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}});
    ASSERT_TRUE(made.ok) << made.output << made.errors;
    id = made.value["id"];
    folder = made.value["directory"].get<std::string>();
    fakes::write_file(folder / "saves/World/level.dat", "level");
  }

  std::shared_ptr<void> hold_instance() {
    return held_exclusively(app::instance_lock::lock_file(game_root(), id));
  }

  fakes::IsolatedHome home;
  std::string id;
  fs::path folder;
};

TEST_F(QuarnelInvokeInstanceHolds, JobsOnAHeldInstanceSayTheyWaitOrAreRefused) {
  // The services the downloads would reach, on loopback: none of them is asked anything.
  fakes::ModrinthFake modrinth;
  fakes::CurseforgeProxyFake curseforge;
  const std::string never = modrinth.host_file("never.jar", "never");
  const std::string busy = "сборка сейчас занята другой операцией";
  const fs::path pack = home / "pack.mrpack";
  fakes::write_file(pack, "not read while the instance is held");
  const auto held = hold_instance();
  expect_each_ends_under_the_hold({
      waiting("create_profile_backup", {{"profileId", id}}, "backup", id, busy),
      waiting("export_build",
              {{"buildId", id},
               {"selected", {"."}},
               {"ignores", json::array()},
               {"format", "zip"},
               {"outPath", (home / "out.zip").string()}},
              "export", id, busy),
      waiting("download_modrinth_file",
              {{"category", "mod"}, {"url", never}, {"filename", "never.jar"}, {"profileId", id}},
              "content", id, busy),
      waiting("download_modrinth_with_dependencies",
              {{"category", "mod"},
               {"versionId", "v1"},
               {"gameVersion", "1.20.1"},
               {"loader", "fabric"},
               {"profileId", id}},
              "content", id, busy),
      waiting("apply_profile_content_updates",
              {{"profileId", id},
               {"category", "mods"},
               {"updates",
                {{{"filename", "a.jar"},
                  {"enabled", true},
                  {"latestUrl", never},
                  {"latestFilename", "b.jar"}}}}},
              "content", id, busy),
      waiting("download_curseforge_file",
              {{"modId", 1},
               {"fileId", 2},
               {"category", "mod"},
               {"filename", "c.jar"},
               {"profileId", id}},
              "content", id, busy),
      waiting("import_mrpack", {{"profileId", id}, {"mrpackPath", pack.string()}}, "modpack", id,
              busy),
      waiting("install_curseforge_zip_into_profile",
              {{"profileId", id}, {"zipPath", pack.string()}}, "modpack", id, busy),
      refused("rename_profile", {{"id", id}, {"name", "Moved"}}, INSTANCE_BUSY),
      refused("duplicate_profile", {{"profileId", id}}, INSTANCE_BUSY),
      refused("import_selected_external_instance",
              {{"launcherType", "prism_launcher"}, {"instancePath", folder.string()}},
              INSTANCE_BUSY),
  });
  // Nothing was written into the instance, nor made beside it.
  EXPECT_EQ(fakes::entry_names(folder.parent_path()), std::vector<std::string>{"Pack"});
  EXPECT_EQ(fakes::entry_names(folder / "mods"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(home / "out.zip"));
  EXPECT_EQ(modrinth.server.requests().size(), 0u);
  EXPECT_EQ(curseforge.server.requests().size(), 0u);
}

TEST_F(QuarnelInvokeInstanceHolds, JobsWhileTheGameRootMovesSayTheyWaitOrAreRefused) {
  auto backup = invoke("create_profile_backup", {{"profileId", id}});
  ASSERT_TRUE(backup.ok) << backup.output;
  const std::string moving = "папка игры сейчас переносится";
  auto move = app::game_root_lock::try_hold_for_move();
  ASSERT_TRUE(move && *move);
  expect_each_ends_under_the_hold({
      waiting("create_profile_backup", {{"profileId", id}}, "backup", id, moving),
      waiting("delete_minecraft_installation",
              {{"loader", "vanilla"}, {"itemId", "1.20.1"}, {"scope", "all"}}, "version-removal",
              "1.20.1", moving),
      refused("rename_profile", {{"id", id}, {"name", "Moved"}}, ROOT_MOVING),
      refused("restore_profile_backup_as_new",
              {{"profileId", id}, {"backupId", backup.value["id"]}}, ROOT_MOVING),
  });
  EXPECT_EQ(fakes::entry_names(folder.parent_path()), std::vector<std::string>{"Pack"});
}

// A removal that meets another process's removal of its version says so and ends with the
// cancel, removing nothing; left to wait, it removes the version once the other has let go.
TEST_F(QuarnelInvokeInstanceHolds, ARemovalWaitsForAnotherRemovalSayingSo) {
  const fs::path root = game_root();
  fakes::write_file(root / "versions/1.20.1/1.20.1.json", "{}");
  fakes::write_file(root / "1.20.1.jar", "client");
  const std::string removing = "версия 1.20.1 сейчас удаляется";
  const json args = {{"loader", "vanilla"}, {"itemId", "1.20.1"}, {"scope", "all"}};
  auto other =
      held_exclusively(services::game::version_remove::version_lock_files(root, "1.20.1").removing);
  expect_each_ends_under_the_hold(
      {waiting("delete_minecraft_installation", args, "version-removal", "1.20.1", removing)});
  EXPECT_TRUE(fs::is_regular_file(root / "1.20.1.jar"));

  invoke_tool::InBackground removal("delete_minecraft_installation", args, home / "errors.txt",
                                    {"--timeout", "60"});
  ASSERT_TRUE(removal.printed(waiting_line("version-removal", "1.20.1", removing)));
  EXPECT_TRUE(fs::is_regular_file(root / "1.20.1.jar"));
  other.reset();
  const auto answer = removal.answer();
  ASSERT_TRUE(answer.ok) << answer.output << answer.errors;
  EXPECT_NE(
      answer.errors.find(json{
          {"event", "job-waiting"},
          {"payload", {{"job", "version-removal"}, {"subject", "1.20.1"}, {"waiting", nullptr}}}}
                             .dump()),
      std::string::npos)
      << answer.errors;
  EXPECT_FALSE(fs::exists(root / "1.20.1.jar"));
  EXPECT_FALSE(fs::exists(root / "versions/1.20.1"));
}

}  // namespace
