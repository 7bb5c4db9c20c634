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
#include "services/game/settings/game_root.hpp"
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

fs::path game_root() {
  auto root = services::game::settings::game_root_dir();
  EXPECT_TRUE(root.has_value());
  return root.value_or(fs::path());
}

// The lock file taken as another process's job would take it, through the lock call of the
// file system itself.
std::shared_ptr<void> held_exclusively(const fs::path& file) {
  fs::create_directories(file.parent_path());
  auto held = infra::file_lock::lock(file, infra::file_lock::Kind::exclusive);
  EXPECT_TRUE(held.has_value()) << held.error();
  return held ? std::make_shared<infra::UniqueFd>(std::move(*held)) : nullptr;
}

std::string waiting_line(const std::string& job, const std::string& subject,
                         const std::string& awaited) {
  return json{
      {"event", "job-waiting"},
      {"payload", {{"job", job}, {"subject", subject}, {"waiting", "Ожидание: " + awaited}}}}
      .dump();
}

struct Job {
  const char* command;
  json args;
  // The wait's event line it prints, then the cancel's answer; empty: refused with `refusal`.
  std::string waiting;
  const char* refusal = CANCELLED;
};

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
    if (!jobs[i].waiting.empty())
      EXPECT_NE(answer.errors.find(jobs[i].waiting), std::string::npos) << answer.errors;
    else
      EXPECT_EQ(answer.errors.find("job-waiting"), std::string::npos) << answer.errors;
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
  const std::string waiting = "сборка сейчас занята другой операцией";
  const fs::path pack = home / "pack.mrpack";
  fakes::write_file(pack, "not read while the instance is held");
  const auto held = hold_instance();
  expect_each_ends_under_the_hold({
      {"create_profile_backup", {{"profileId", id}}, waiting_line("backup", id, waiting)},
      {"export_build",
       {{"buildId", id},
        {"selected", {"."}},
        {"ignores", json::array()},
        {"format", "zip"},
        {"outPath", (home / "out.zip").string()}},
       waiting_line("export", id, waiting)},
      {"download_modrinth_file",
       {{"category", "mod"}, {"url", never}, {"filename", "never.jar"}, {"profileId", id}},
       waiting_line("content", id, waiting)},
      {"download_modrinth_with_dependencies",
       {{"category", "mod"},
        {"versionId", "v1"},
        {"gameVersion", "1.20.1"},
        {"loader", "fabric"},
        {"profileId", id}},
       waiting_line("content", id, waiting)},
      {"apply_profile_content_updates",
       {{"profileId", id},
        {"category", "mods"},
        {"updates",
         {{{"filename", "a.jar"},
           {"enabled", true},
           {"latestUrl", never},
           {"latestFilename", "b.jar"}}}}},
       waiting_line("content", id, waiting)},
      {"download_curseforge_file",
       {{"modId", 1}, {"fileId", 2}, {"category", "mod"}, {"filename", "c.jar"}, {"profileId", id}},
       waiting_line("content", id, waiting)},
      {"import_mrpack",
       {{"profileId", id}, {"mrpackPath", pack.string()}},
       waiting_line("modpack", id, waiting)},
      {"install_curseforge_zip_into_profile",
       {{"profileId", id}, {"zipPath", pack.string()}},
       waiting_line("modpack", id, waiting)},
      {"rename_profile", {{"id", id}, {"name", "Moved"}}, "", INSTANCE_BUSY},
      {"duplicate_profile", {{"profileId", id}}, "", INSTANCE_BUSY},
      {"import_selected_external_instance",
       {{"launcherType", "prism_launcher"}, {"instancePath", folder.string()}},
       "",
       INSTANCE_BUSY},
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
      {"create_profile_backup", {{"profileId", id}}, waiting_line("backup", id, moving)},
      {"delete_minecraft_installation",
       {{"loader", "vanilla"}, {"itemId", "1.20.1"}, {"scope", "all"}},
       waiting_line("version-removal", "1.20.1", moving)},
      {"rename_profile", {{"id", id}, {"name", "Moved"}}, "", ROOT_MOVING},
      {"restore_profile_backup_as_new",
       {{"profileId", id}, {"backupId", backup.value["id"]}},
       "",
       ROOT_MOVING},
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
  expect_each_ends_under_the_hold({{"delete_minecraft_installation", args,
                                    waiting_line("version-removal", "1.20.1", removing)}});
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
