// A launch that meets another job's hold before its game starts (a removal of its version, an
// install of its Java runtime in another process or in this one, another launch) says at once
// what it waits for, in the console and in the figure the play screen shows at its controls, and
// the cancel of its job ends it with nothing started, and says the wait is over. The game is a
// stand-in (stand_in_game.hpp).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands/registry.hpp"
#include "fakes/command_table_fixture.hpp"
#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/file_lock.hpp"
#include "java_runtime/install_lock.hpp"
#include "platform/processes.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/stop.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/version_remove/version_lock_files.hpp"
#include "stand_in_game.hpp"

namespace {

namespace fs = std::filesystem;
namespace process = services::game::launcher::process;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto LAUNCH_WAIT_BOUND = 60s;
// The page's id of the launch that waits.
constexpr const char* LAUNCH_JOB = "launch-1";
// The page's id of another launch it waits for.
constexpr const char* OTHER_JOB = "launch-2";

// A lock file held as another process's job holds it.
std::function<void()> hold_file(const fs::path& file) {
  fs::create_directories(file.parent_path());
  auto held = infra::file_lock::lock(file, infra::file_lock::Kind::exclusive);
  EXPECT_TRUE(held) << held.error();
  auto fd = std::make_shared<std::optional<infra::UniqueFd>>();
  if (held) *fd = std::move(*held);
  return [fd] { fd->reset(); };
}

class LaunchWait : public fakes::CommandTableFixture {
 protected:
  LaunchWait() : CommandTableFixture(commands::register_all_commands) {}

  void SetUp() override {
    root = home.launcher_dir() / "game";
    launch_test::lay_out_stand_in_game(home.launcher_dir());
  }

  void TearDown() override {
    call("reset_download_cancel");
    process::stop_game();
    EXPECT_TRUE(app.wait_until([](const auto&) { return process::no_supervised_game(); },
                               LAUNCH_WAIT_BOUND));
  }

  // The figure of `version_id` that says `waiting`, seen within the bound.
  bool figure_says(const std::string& waiting) {
    return app.wait_until(
        [&](const auto& events) {
          for (const auto& e : events)
            if (e.name == "download-progress") {
              const json figure = json::parse(e.payload);
              if (figure["version_id"] == "child" && figure["waiting"] == waiting) return true;
            }
          return false;
        },
        LAUNCH_WAIT_BOUND);
  }

  // Whether the last figure of the launch's own job says no wait: the play screen then takes
  // the wait's text away. (Another launch's figures, of the same version, name no job.)
  bool last_figure_waits_for_nothing() const {
    std::optional<json> last;
    for (const auto& e : app.events_named("download-progress")) {
      json figure = json::parse(e.payload);
      if (figure.value("job_id", "") == LAUNCH_JOB) last = std::move(figure);
    }
    return last && !last->contains("waiting");
  }

  bool console_has(const std::string& line) const {
    for (const auto& e : app.events_named("game-console-line"))
      if (json::parse(e.payload)["line"] == line) return true;
    return false;
  }

  fakes::MachineGameLock game_lock;  // a launch refuses beside another test run's game
  fakes::IsolatedHome home;
  fs::path root;
};

TEST_F(LaunchWait, EachWaitIsSaidAtOnceAndTheCancelEndsItWithNothingStarted) {
  struct Case {
    const char* name;
    std::function<std::function<void()>(const fs::path& root)> hold;
    std::string waiting;
  } cases[] = {
      {"a removal of its version in another process",
       [](const fs::path& root) {
         return hold_file(
             services::game::version_remove::version_lock_files(root, "child").removing);
       },
       "Ожидание: версия child сейчас удаляется"},
      {"a Java install of another process",
       [](const fs::path& root) { return hold_file(java_runtime::install_lock_file(root)); },
       "Ожидание: Java устанавливается другим процессом"},
      {"another launch of this process",
       [this](const fs::path& root) {
         // It waits, in its turn, for a removal of the version it inherits from.
         auto removal =
             hold_file(services::game::version_remove::version_lock_files(root, "base").removing);
         auto other =
             std::make_shared<std::future<commands::Result>>(std::async(std::launch::async, [this] {
               const services::game::runtime::DownloadJob job(OTHER_JOB);
               const services::game::runtime::WorkingFor working(job.ref());
               return call("launch_game", {{"versionId", "child"}});
             }));
         EXPECT_TRUE(figure_says("Ожидание: версия base сейчас удаляется"));
         // The cancel of the waiting launch's own job leaves this one waiting; it is ended here.
         return std::function<void()>([this, removal, other] {
           EXPECT_TRUE(call("cancel_download", {{"jobId", OTHER_JOB}}).has_value());
           other->wait();
           removal();
         });
       },
       "Ожидание: идёт другой запуск игры"},
      {"a Java install of this process",
       [](const fs::path&) {
         java_runtime::JAVA_INSTALL_LOCK.lock();
         return std::function<void()>([] { java_runtime::JAVA_INSTALL_LOCK.unlock(); });
       },
       "Ожидание: Java устанавливается другой задачей"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto release = c.hold(root);
    auto launch = std::async(std::launch::async, [&] {
      // As the dispatcher begins the command of a page that names its job.
      const services::game::runtime::DownloadJob job(LAUNCH_JOB);
      const services::game::runtime::WorkingFor working(job.ref());
      return call("launch_game", {{"versionId", "child"}});
    });
    const bool said = figure_says(c.waiting);
    EXPECT_TRUE(console_has("[Launch] " + c.waiting));
    // The cancel beside the launch: of its job alone.
    ASSERT_TRUE(call("cancel_download", {{"jobId", LAUNCH_JOB}}).has_value());
    const bool ended = launch.wait_for(LAUNCH_WAIT_BOUND) == std::future_status::ready;
    // Looked at before the holder lets go, whose own figures (another launch's) may follow.
    const bool said_over = last_figure_waits_for_nothing();
    release();  // a launch that still waits goes on from here, and the test ends
    ASSERT_TRUE(said) << "the wait was not shown";
    ASSERT_TRUE(ended) << "the cancel did not end the wait";
    const auto answer = launch.get();
    EXPECT_EQ(answer ? answer->dump() : answer.error(), "Загрузка отменена пользователем");
    EXPECT_TRUE(said_over) << "the stopped wait is not said to be over";
    // Nothing started: no game process, no supervised game, nothing held.
    EXPECT_FALSE(fs::exists(root / "game.pid"));
    EXPECT_EQ(process::GAME_PROCESS_PID.load(), 0u);
    EXPECT_TRUE(process::no_supervised_game());
    ASSERT_TRUE(call("reset_download_cancel").has_value());
  }

  // The next launch finds every hold let go and plays.
  auto played = call("launch_game", {{"versionId", "child"}});
  ASSERT_TRUE(played.has_value()) << played.error();
  EXPECT_TRUE(app.wait_until([&](const auto&) { return fs::exists(root / "game.pid"); },
                             LAUNCH_WAIT_BOUND));
}

}  // namespace
