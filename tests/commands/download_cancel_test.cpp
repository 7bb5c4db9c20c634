// The download cancel as the page presses it, through the real dispatcher and command table,
// against a loopback game version: it ends the install it was pressed for, and nothing that
// starts while that install winds down takes it back; pressed beside one job (its `jobId`), it
// ends that job alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/instance_lock.hpp"
#include "app/pending_slot.hpp"
#include "commands/dispatcher.hpp"
#include "commands/registry.hpp"
#include "fakes/game_version_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/file_lock.hpp"
#include "infra/worker_pool.hpp"
#include "services/game/settings/game_root.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* CANCELLED = "Загрузка отменена пользователем";

class DownloadCancel : public testing::Test {
 protected:
  // The answer of a call dispatched as the page dispatches it; an asynchronous one comes later.
  std::future<commands::Result> dispatch(const std::string& name,
                                         json::Document args = json::Document::object()) {
    auto answer = std::make_shared<std::promise<commands::Result>>();
    auto future = answer->get_future();
    const bool handled = dispatcher.dispatch_command(
        {name, std::move(args), [answer](commands::Result r) { answer->set_value(std::move(r)); }});
    EXPECT_TRUE(handled) << name;
    return future;
  }
  // Waits for the answer within a bound that only a hung command passes.
  static commands::Result answer_of(std::future<commands::Result> future) {
    if (future.wait_for(std::chrono::minutes(2)) != std::future_status::ready)
      return std::unexpected(std::string("no answer"));
    return future.get();
  }
  // The page's call from the window's own thread, not from the job's.
  commands::Result from_the_window(const std::string& name,
                                   json::Document args = json::Document::object()) {
    commands::Result result = std::unexpected(std::string("not called"));
    std::thread([&] { result = answer_of(dispatch(name, std::move(args))); }).join();
    return result;
  }

  fakes::RecordingAppHandle app;
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch profile;
  const commands::CommandTable table = commands::build_command_table();
  infra::WorkerPool pool;
  commands::Dispatcher dispatcher{table, commands::Context{app, mrpack, profile}, pool};
};

// The user cancels an install while its client jar arrives, and at once something else starts
// beside it: the page's reset before its next job, a catalogue another screen loads, another
// install. That starts and ends as it would, and the cancelled install still ends with the
// cancel before its libraries; once it has ended, the page's next install of it runs whole.
TEST_F(DownloadCancel, NothingThatStartsWhileACancelledInstallWindsDownTakesItsCancelBack) {
  struct Case {
    const char* name;
    const char* command;
    bool lists = true;  // answers a list of versions
  };
  const Case cases[] = {
      {"the page's reset", "reset_download_cancel", false},
      {"the version list", "fetch_all_versions"},
      {"the Forge catalogue", "fetch_forge_versions"},
      {"the NeoForge catalogue", "fetch_neoforge_versions"},
      {"another install", "install_version", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::IsolatedHome home;
    fakes::GameVersionFake other("1.19.4", "other client", "other library");
    fakes::GameVersionFake game("1.20.1", "client", "library");
    game.server.on_get("/maven/net/minecraftforge/forge/promotions_slim.json",
                       {fakes::Reply::ok(R"({"promos": {"1.20.1-latest": "47.2.0"}})")});
    game.server.on_get("/releases/net/neoforged/neoforge/maven-metadata.xml",
                       {fakes::Reply::ok("<metadata><versioning><versions><version>20.1.5</version>"
                                         "</versions></versioning></metadata>")});
    setenv("QUARNEL_FORGE_FILES_URL", game.server.base_url().c_str(), 1);
    setenv("QUARNEL_NEOFORGE_MAVEN_URL", game.server.base_url().c_str(), 1);
    const bool installs = std::string(c.command) == "install_version";
    const json::Document args =
        installs
            ? json::Document{{"versionId", "1.19.4"}, {"versionUrl", other.server.url("/v.json")}}
            : json::Document::object();

    // The install's first figure comes from its client jar's one chunk, on the install's thread.
    std::atomic<bool> pressed{false};
    commands::Result beside = std::unexpected(std::string("never started"));
    app.before_emit = [&](std::string_view event) {
      if (event != "download-progress" || pressed.exchange(true)) return;
      EXPECT_EQ(from_the_window("cancel_download").value_or(json::Document("failed")),
                json::Document(nullptr));
      beside = from_the_window(c.command, args);
    };
    const auto cancelled = answer_of(dispatch(
        "install_version", {{"versionId", "1.20.1"}, {"versionUrl", game.server.url("/v.json")}}));
    app.before_emit = nullptr;

    ASSERT_TRUE(pressed.load());
    ASSERT_TRUE(beside.has_value()) << beside.error();
    EXPECT_EQ(beside->is_array() && !beside->empty(), c.lists) << beside->dump();
    const fs::path root = *services::game::settings::game_root_dir();
    EXPECT_EQ(fs::is_regular_file(root / "versions/1.19.4/1.19.4.json"), installs);
    EXPECT_EQ(cancelled.has_value() ? "installed whole" : cancelled.error(), CANCELLED);
    EXPECT_EQ(game.server.count("GET", "/tool.jar"), 0u);
    EXPECT_FALSE(fs::exists(root / "versions/1.20.1/1.20.1.json"));

    // The page resets after the cancel and installs again: nothing of the cancel is left.
    EXPECT_EQ(from_the_window("reset_download_cancel").value_or(json::Document("failed")),
              json::Document(nullptr));
    const auto again = answer_of(dispatch(
        "install_version", {{"versionId", "1.20.1"}, {"versionUrl", game.server.url("/v.json")}}));
    EXPECT_TRUE(again.has_value()) << again.error();
    EXPECT_TRUE(fs::is_regular_file(root / "versions/1.20.1/1.20.1.json"));
    unsetenv("QUARNEL_FORGE_FILES_URL");
    unsetenv("QUARNEL_NEOFORGE_MAVEN_URL");
  }
}

// Two backups wait side by side for their instances, which other writers hold; the button beside
// one of them (the cancel of its job id) ends that one alone, and the other goes on to make its
// backup once its instance is let go. Each wait names its job, for the page to show it there.
TEST_F(DownloadCancel, TheCancelOfOneJobEndsItAloneAndTheOtherGoesOn) {
  fakes::IsolatedHome home;
  const auto make = [&](const char* name) {
    const auto made = answer_of(dispatch(
        "create_profile", {{"name", name}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}}));
    EXPECT_TRUE(made.has_value()) << made.error();
    return made ? (*made)["id"].get<std::string>() : std::string();
  };
  const std::string first_id = make("First");
  const std::string second_id = make("Second");
  const fs::path root = *services::game::settings::game_root_dir();
  const auto hold = [&](const std::string& id) {
    const fs::path file = app::instance_lock::lock_file(root, id);
    fs::create_directories(file.parent_path());
    auto held = infra::file_lock::lock(file, infra::file_lock::Kind::exclusive);
    EXPECT_TRUE(held) << held.error();
    return held ? std::optional(std::move(*held)) : std::nullopt;
  };
  auto first_writer = hold(first_id);
  auto second_writer = hold(second_id);

  auto first = dispatch("create_profile_backup", {{"profileId", first_id}, {"jobId", "backup-1"}});
  auto second =
      dispatch("create_profile_backup", {{"profileId", second_id}, {"jobId", "backup-2"}});
  const auto said = [&](const std::string& job_id, bool over) {
    return app.wait_until([&](const auto& events) {
      for (const auto& e : events)
        if (e.name == "job-waiting") {
          const auto payload = json::Document::parse(e.payload);
          if (payload["job_id"] == job_id && payload["waiting"].is_null() == over) return true;
        }
      return false;
    });
  };
  ASSERT_TRUE(said("backup-1", false));
  ASSERT_TRUE(said("backup-2", false));

  EXPECT_EQ(from_the_window("cancel_download", {{"jobId", "backup-1"}})
                .value_or(json::Document("failed")),
            json::Document(nullptr));
  const auto cancelled = answer_of(std::move(first));
  EXPECT_EQ(cancelled.has_value() ? cancelled->dump() : cancelled.error(), CANCELLED);
  EXPECT_TRUE(said("backup-1", true)) << "the ended wait is said to be over";

  second_writer.reset();
  const auto made = answer_of(std::move(second));
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_TRUE(fs::is_regular_file((*made)["path"].get<std::string>()));
}

}  // namespace
