/*
 * Runs short /bin/sh scripts in place of a game and checks how a client is recognised in the
 * process table, how its output is split into lines, and what is done when it ends. The exit tests
 * share one path: spawn a child, store its pid in GAME_PROCESS_PID, call begin_supervision with a
 * launch id, then watch_until_exit, which returns once the child has ended; the events are then
 * read from the recording handle. That pid and REOPEN_LAUNCHER_ON_GAME_EXIT are process-wide, so a
 * value left behind would reach the next test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/child_process.hpp"
#include "platform/processes.hpp"
#include "services/game/launcher/process/exit_watcher.hpp"
#include "services/game/launcher/process/output_reader.hpp"
#include "services/game/launcher/process/running.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "services/game/profiles/playtime.hpp"

namespace {

namespace process = services::game::launcher::process;
using namespace std::chrono_literals;
using platform::ProcessEntry;

platform::ChildProcess spawn_shell(const std::string& script) {
  auto child = platform::spawn_piped("/bin/sh", {"-c", script}, std::filesystem::current_path());
  EXPECT_TRUE(child.has_value()) << (child ? "" : child.error().message);
  return std::move(*child);
}

// The name must be a Java one in any case ("JAVA.EXE" passes, "java17" and "sh" do not, whatever
// their arguments). Then one strong marker such as --gameDir is enough, while weak ones count only
// in pairs: "minecraft" with --accessToken or with "natives" passes, but "minecraft" alone, or
// --accessToken with "natives", does not.
TEST(MinecraftProcessScan, JavaNameAndCommandLineMarkers) {
  struct Case {
    const char* name;
    std::vector<std::string> command_line;
    bool client;
  } cases[] = {
      {"java", {"java", "-cp", "x", "Main", "--GameDir", "/g"}, true},
      {"javaw", {"javaw", "net.minecraft.client.main.Main"}, true},
      {"JAVA.EXE", {"cpw.mods.bootstraplauncher.BootstrapLauncher"}, true},
      {"java", {"java", "-jar", "Fabric-Loader.jar"}, true},
      {"java", {"java", "--accessToken", "x", "-Djava.library.path=natives"}, false},
      {"java", {"java", "Main", "--accessToken", "x", "/games/MineCraft"}, true},
      {"java", {"java", "main", "minecraft", "natives"}, true},
      {"java", {"java", "main", "minecraft"}, false},
      {"java17", {"java17", "--gamedir", "/g"}, false},
      {"sh", {"sh", "-c", "java --gameDir"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(process::looks_like_minecraft_client({1, c.name, c.command_line}), c.client);
  }
  const std::vector<ProcessEntry> list{{7, "java", {"java", "--gameDir", "/g"}}};
  // Excluding 0 leaves the entry with pid 7 in the search; excluding 7 leaves nothing to find.
  EXPECT_TRUE(process::any_minecraft_client_except(list, 0));
  EXPECT_FALSE(process::any_minecraft_client_except(list, 7));
}

TEST(ProcessTable, ListsLiveProcessesAndNotEndedOnes) {
  const auto self = static_cast<std::uint64_t>(::getpid());
  bool found = false;
  for (const ProcessEntry& p : platform::list_processes())
    if (p.pid == self) found = !p.command_line.empty() && !p.name.empty();
  EXPECT_TRUE(found);
  EXPECT_TRUE(platform::process_alive(self));
  // 0 is what GAME_PROCESS_PID holds when no game is recorded, so it must never count as a live
  // process.
  EXPECT_FALSE(platform::process_alive(0));

  auto child = spawn_shell("exit 0");
  // Ended but not yet reaped: the table no longer counts it as running.
  while (platform::process_alive(child.pid())) std::this_thread::sleep_for(10ms);
  process::GAME_PROCESS_PID.store(child.pid());
  EXPECT_FALSE(process::is_our_game_process_alive());
  EXPECT_EQ(process::GAME_PROCESS_PID.load(), child.pid());  // never cleared by that check
  // Unlike the check before it, this one resets the id of an ended game to 0. The call after it
  // covers the case with nothing recorded.
  EXPECT_FALSE(process::is_game_running_now());
  EXPECT_EQ(process::GAME_PROCESS_PID.load(), 0u);
  EXPECT_FALSE(process::is_game_running_now());
}

TEST(ProcessTable, KillEndsEvenAProcessThatIgnoresTerminate) {
  // The loop never ends by itself, and "ready" is printed only after the trap is in place. A kill
  // sent before that line arrives could end the shell without showing that an ignored TERM is
  // overcome.
  auto stubborn = spawn_shell("trap '' TERM; echo ready; while :; do sleep 1; done");
  platform::PipeReader out = stubborn.take_stdout();
  char buffer[16];
  ASSERT_GT(*out.read(buffer, sizeof buffer), 0u);  // the trap is set
  platform::kill_process(stubborn.pid());
  std::optional<platform::ExitStatus> status;
  while (!(status = *stubborn.try_wait())) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(status->signal, SIGKILL);
}

TEST(OutputReader, SplitsLinesAndKeepsDrainingBytesThatAreNotText) {
  // Covers three edges: the \r before a newline is dropped, byte 0xFF (octal 377), which is never
  // valid UTF-8, becomes U+FFFD (EF BF BD), and the last line is delivered though no newline ends
  // it.
  auto child = spawn_shell("printf 'one\\r\\ntwo\\n\\377 three'");
  platform::PipeReader out = child.take_stdout();
  std::vector<std::string> lines;
  process::read_lines(out, [&](std::string line) { lines.push_back(std::move(line)); });
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "\xEF\xBF\xBD three"}));
  EXPECT_FALSE(out.is_open());
}

class ExitWatcher : public ::testing::Test {
 protected:
  // Also runs after a failed ASSERT, and clears the foreign id that one of the tests leaves stored
  // on purpose.
  void TearDown() override {
    process::GAME_PROCESS_PID.store(0);
    process::REOPEN_LAUNCHER_ON_GAME_EXIT.store(false);
  }
  // Launch id 5 is the one expected back in the exit event. The flush interval of 30s outlasts
  // these scripts, so no periodic flush falls inside a test.
  void watch(platform::ChildProcess& child) {
    process::GAME_PROCESS_PID.store(child.pid());
    process::begin_supervision(5, child.pid());
    process::watch_until_exit(app, child, 5, {.poll = 20ms, .flush_every = 30s});
  }
  fakes::RecordingAppHandle app;
};

TEST_F(ExitWatcher, ReportsTheExitCodeClearsTheIdAndShowsAHiddenLauncher) {
  auto child = spawn_shell("exit 7");
  app.fake_window("main")->hide();
  process::REOPEN_LAUNCHER_ON_GAME_EXIT.store(true);
  watch(child);
  ASSERT_EQ(app.events_named("game-process-exited").size(), 1u);
  EXPECT_EQ(app.events_named("game-process-exited")[0].payload, R"({"exit_code":7,"launch_id":5})");
  EXPECT_EQ(process::GAME_PROCESS_PID.load(), 0u);
  EXPECT_TRUE(process::no_supervised_game());
  EXPECT_FALSE(process::REOPEN_LAUNCHER_ON_GAME_EXIT.load());
  // The first "hide" is the test's own call; the watcher adds "show" and then "set_focus".
  EXPECT_EQ(app.fake_window("main")->actions(),
            (std::vector<std::string>{"hide", "show", "set_focus"}));
}

TEST_F(ExitWatcher, AGameEndedBySignalHasNoCodeAndAWindowNotHiddenIsLeftAlone) {
  // $$ is the shell's own pid, so the shell dies by SIGKILL and has no exit code to report: the
  // payload carries null.
  auto child = spawn_shell("kill -9 $$");
  watch(child);
  EXPECT_EQ(app.events_named("game-process-exited")[0].payload,
            R"({"exit_code":null,"launch_id":5})");
  EXPECT_TRUE(app.fake_window("main")->actions().empty());
}

TEST_F(ExitWatcher, OnlyTheWatchedGamesIdIsCleared) {
  auto child = spawn_shell("exit 0");
  // The steps are written out because watch() would store the child's own pid, and here the stored
  // id must differ from the watched one when the child ends.
  process::begin_supervision(1, child.pid());
  process::GAME_PROCESS_PID.store(424242);  // another game recorded meanwhile
  process::watch_until_exit(app, child, 1, {.poll = 20ms, .flush_every = 30s});
  EXPECT_EQ(process::GAME_PROCESS_PID.load(), 424242u);
}

TEST_F(ExitWatcher, ReadersSendOnlyTheLinesTheFilterKeeps) {
  // In each stream the line to be dropped comes before the one to be kept.
  auto child = spawn_shell(
      "echo 'SLF4J: noise'; echo 'Done!'; echo '[x/INFO]: quiet' >&2; echo 'plain' >&2");
  process::start_output_reader(app, child.take_stdout(), "stdout");
  process::start_output_reader(app, child.take_stderr(), "stderr");
  watch(child);
  // Each stream keeps its order, so once its last line is in, the dropped ones were seen.
  app.wait_for_events("game-console-line", 2);
  std::vector<std::string> shown;
  for (const auto& e : app.events_named("game-console-line")) shown.push_back(e.payload);
  // The two streams are read separately, so either line may arrive first; sorting makes the
  // comparison independent of that.
  std::ranges::sort(shown);
  EXPECT_EQ(shown, (std::vector<std::string>{R"({"line":"Done!","source":"stdout"})",
                                             R"({"line":"plain","source":"stderr"})"}));
}

// Records, when the exit is announced, the running game's id and the instance's stored playtime.
class ExitObserver : public fakes::RecordingAppHandle {
 public:
  explicit ExitObserver(std::filesystem::path config) : config_(std::move(config)) {}
  // The snapshot is taken inside the announcement, since a look after watch_until_exit returns
  // could not tell what was done before the event and what after it.
  void emit(std::string_view event, std::string payload) override {
    if (event == "game-process-exited") {
      pid_at_exit = process::GAME_PROCESS_PID.load();
      config_at_exit = fakes::read_file(config_);
    }
    RecordingAppHandle::emit(event, std::move(payload));
  }
  // Starts at 1 so that the expected 0 can only come from the snapshot, not from an exit that was
  // never announced.
  std::uint64_t pid_at_exit = 1;
  std::string config_at_exit;

 private:
  std::filesystem::path config_;
};

TEST(ExitWatcherPlaytime, TheSessionIsSavedBeforeTheIdIsClearedAndTheExitAnnounced) {
  fakes::IsolatedHome home;
  const auto config = home.launcher_dir() / "game/instances/inst/config.json";
  // No play_time_seconds is stored at first, so the value found at the exit must come from this
  // session.
  fakes::write_file(config, R"({"id": "inst", "name": "N", "game_version": "1.20.1",
      "loader": "vanilla", "loader_version": null, "created_at": 1})");
  ExitObserver app(config);
  services::game::profiles::start_playtime_session("inst");
  auto child = spawn_shell("sleep 1.2");  // at least one whole second of play
  process::GAME_PROCESS_PID.store(child.pid());
  process::begin_supervision(1, child.pid());
  process::watch_until_exit(app, child, 1, {.poll = 20ms, .flush_every = 30s});

  EXPECT_EQ(app.pid_at_exit, 0u);
  // At least 1, not exactly 1: the script sleeps 1.2s, and a slow machine may stretch the session.
  EXPECT_EQ(nlohmann::json::parse(app.config_at_exit)["play_time_seconds"].get<int>() >= 1, true)
      << app.config_at_exit;
  const auto updates = app.events_named("playtime-updated");
  // A single update, because the 30s flush interval never comes round in a run this short.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(app.events().back().name, "playtime-updated");  // announced after the exit
  // The watcher has already closed the session, so finishing it again yields nothing and no time
  // is counted twice.
  EXPECT_FALSE(services::game::profiles::finish_playtime_session().has_value());
}

}  // namespace
