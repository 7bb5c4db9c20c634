/*
 * Calls the core commands by name through a real dispatcher and compares their answers as text.
 * The pending slots and the command table live in the fixture and so last from one call to the
 * next, while the cancel state belongs to the jobs that the tests begin and end themselves. The
 * log commands read from the working folder, which the test points at a temporary one.
 */
#include "commands/core_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "commands/dispatcher.hpp"
#include "fakes/command_job.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/runtime/cancel.hpp"

namespace {

class CoreCommandsTest : public testing::Test {
 protected:
  CoreCommandsTest() { commands::register_core_commands(table); }

  // The answer of one call through the dispatcher, as compact JSON or the failure text.
  std::string call(std::string name, nlohmann::json args = nlohmann::json::object()) {
    infra::WorkerPool pool;
    commands::Dispatcher d(table, commands::Context{app, mrpack, profile}, pool);
    std::optional<commands::Result> answer;
    bool handled = d.dispatch_command(
        {std::move(name), std::move(args), [&](commands::Result r) { answer = std::move(r); }});
    EXPECT_TRUE(handled);
    EXPECT_TRUE(answer.has_value()) << "synchronous commands answer before dispatch returns";
    // The expectation above only records a failure and goes on, so the empty optional must not be
    // read below.
    if (!answer) return "";
    // Answers stay JSON, which is why the expected texts carry their own quotes; a failure is
    // marked by "error: " in front.
    return *answer ? ::json::dump_compact(**answer) : "error: " + answer->error();
  }

  fakes::RecordingAppHandle app;
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch profile;
  commands::CommandTable table;
};

TEST_F(CoreCommandsTest, TakeCommandsEmptyTheirSlotOnce) {
  mrpack.stash("/a/b.MRPACK");
  profile.stash("abc");
  EXPECT_EQ(call("take_pending_mrpack_open"), R"("/a/b.MRPACK")");
  EXPECT_EQ(call("take_pending_mrpack_open"), "null");
  EXPECT_EQ(call("take_pending_profile_launch", {{"ignored", 1}}), R"("abc")");
  EXPECT_EQ(call("take_pending_profile_launch"), "null");
}

// The cancel reaches the job running when it comes, on every thread that works for it, and
// holds through the page's reset until the job ends; a job begun later runs.
TEST_F(CoreCommandsTest, ACancelHoldsForTheRunningJobUntilItEndsAndSparesLaterOnes) {
  using services::game::runtime::download_cancelled;
  // The join makes each piece of work end before the next step, so its captured references stay
  // valid.
  const auto on_another_thread = [](auto work) { std::thread(work).join(); };
  // The optional lets the test end this job midway, with reset().
  std::optional<fakes::CommandJob> running(std::in_place);
  // The job is fetched here because a new thread belongs to none until it is told which one it
  // works for.
  const auto job = services::game::runtime::current_job();
  EXPECT_FALSE(download_cancelled());
  EXPECT_EQ(call("cancel_download"), "null");
  EXPECT_EQ(call("cancel_download"), "null");
  EXPECT_EQ(call("reset_download_cancel"), "null");
  EXPECT_TRUE(download_cancelled()) << "the page's reset takes back no running job's cancel";
  on_another_thread([&] {
    const services::game::runtime::WorkingFor working(job);
    EXPECT_TRUE(download_cancelled()) << "a thread carrying the job sees its cancel";
  });
  on_another_thread([] {
    EXPECT_FALSE(download_cancelled()) << "a thread that works for no job is never cancelled";
    // This job begins while the cancelled one is still running, so the cancel cannot be a single
    // flag shared by all.
    const fakes::CommandJob later;
    EXPECT_FALSE(download_cancelled()) << "a job begun after the cancel runs";
  });
  running.reset();
  const fakes::CommandJob next;
  EXPECT_FALSE(download_cancelled());
}

TEST_F(CoreCommandsTest, LauncherLogsFallBackUnlessTheFileIsUtf8Text) {
  fakes::TempDir dir;
  fakes::WorkingFolder in(dir.path());
  EXPECT_EQ(call("get_launcher_logs"), R"("Логи пусты")");
  EXPECT_EQ(call("get_launcher_logs_file"), R"("Логи пусты или файл не найден")");

  fakes::write_file(dir / "launcher.log", "строка 1\nline 2\n");
  EXPECT_EQ(call("get_launcher_logs"), R"("строка 1\nline 2\n")");
  EXPECT_EQ(call("get_launcher_logs_file"), R"("строка 1\nline 2\n")");

  // The byte 0xFF never occurs in UTF-8, so the whole file is turned down, not just that byte.
  fakes::write_file(dir / "launcher.log", "bad \xff byte");
  EXPECT_EQ(call("get_launcher_logs"), R"("Логи пусты")");
  EXPECT_EQ(call("get_launcher_logs_file"), R"("Логи пусты или файл не найден")");

  // Past its bound (here a sparse file of 1 GiB) it is not read, let alone handed to the page.
  {
    // The temporary stream empties the file and closes it at once; the resize then sets its length
    // without writing 1 GiB of data.
    std::ofstream(dir / "launcher.log", std::ios::trunc);
    std::filesystem::resize_file(dir / "launcher.log", std::uint64_t{1} << 30);
    const fakes::PeakMemory peak;
    EXPECT_EQ(call("get_launcher_logs"), R"("Логи пусты")");
    // Reading the file whole would take 64 times this limit.
    EXPECT_LT(peak.growth(), 16 * fakes::MiB);
  }

  std::filesystem::remove(dir / "launcher.log");
  // Here the name exists but is a folder, and the answer is the same as for a missing file.
  std::filesystem::create_directory(dir / "launcher.log");
  EXPECT_EQ(call("get_launcher_logs"), R"("Логи пусты")");
}

}  // namespace
