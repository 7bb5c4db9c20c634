/*
 * Runs the Java commands against a local runtime service and a real Java, checking their kinds,
 * the JSON they answer and how a reinstall behaves while the install lock is held elsewhere.
 * Runtimes must be published on the service before a reinstall can fetch them, and its request
 * counter tells whether anything was fetched. The lock test drives three parties in a fixed order:
 * the other process takes the lock, the reinstall reports its wait, then the cancel arrives.
 */
#include "commands/java_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "fakes/command_table_fixture.hpp"
#include "fakes/other_process_lock.hpp"
#include "java_runtime/install_lock.hpp"
#include "java_runtime/runtime_server.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/java/test_java.hpp"

namespace {

class JavaCommands : public fakes::CommandTableFixture {
 protected:
  JavaCommands() : CommandTableFixture(commands::register_java_commands) {}

  runtime_tests::RuntimeService service;
};

TEST_F(JavaCommands, FiveCommandsOfTheirKinds) {
  EXPECT_TRUE(table.registration_errors().empty());
  // One synchronous command and the four asynchronous ones below; a newly registered command has
  // to be added here too.
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table.find("list_installed_java_runtimes")->kind, commands::Kind::sync);
  for (const char* name : {"verify_java_runtimes", "reinstall_java_runtimes",
                           "detect_java_runtimes", "validate_java_args"})
    EXPECT_EQ(table.find(name)->kind, commands::Kind::async) << name;
}

TEST_F(JavaCommands, RuntimeCommandsAnswerJson) {
  auto listed = call("list_installed_java_runtimes");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->dump(), "[]");

  // A null `majors` is accepted, and with no runtime installed the verification still reports ok.
  auto verified = call("verify_java_runtimes", {{"majors", nullptr}});
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_EQ((*verified)["is_ok"], true);

  service.publish("jre-legacy", runtime_tests::ready_runtime_files(8));
  // Keeps what the reinstall prints to stderr out of the test's output; the captured text is
  // dropped.
  testing::internal::CaptureStderr();
  auto reinstalled = call("reinstall_java_runtimes", {{"majors", {8}}});
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reinstalled) << reinstalled.error();
  ASSERT_EQ(reinstalled->size(), 1u);
  EXPECT_EQ((*reinstalled)[0]["version"], "Java 8");
  EXPECT_EQ((*call("list_installed_java_runtimes"))[0]["source"], "Mojang runtime");

  // 300 is refused while the arguments are parsed, as is the string in place of an array further
  // down; neither reaches the reinstall or the verification.
  auto refused = call("reinstall_java_runtimes", {{"majors", {300}}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(
      refused.error().starts_with("invalid args `majors` for command `reinstall_java_runtimes`"))
      << refused.error();
  EXPECT_FALSE(call("verify_java_runtimes", {{"majors", "8"}}));
}

// Another process's Java install holds the game root's lock: a reinstall says so at once in the
// console, and the download cancel ends its wait, nothing fetched.
TEST_F(JavaCommands, AReinstallSaysItWaitsForAnotherInstallAndTheCancelEndsTheWait) {
  // With a runtime on offer, zero requests at the end is owed to the cancel and not to an empty
  // service.
  service.publish("jre-legacy", runtime_tests::ready_runtime_files(8));
  const auto lock_file = java_runtime::install_lock_file(service.game_root());
  std::filesystem::create_directories(lock_file.parent_path());
  fakes::OtherProcessLock other(lock_file, fakes::OtherProcessLock::Kind::exclusive);
  ASSERT_TRUE(other.held()) << other.answer();
  testing::internal::CaptureStderr();
  // Needs a thread of its own, because this one has to watch the events and press the cancel. A
  // deferred launch would not start until get().
  auto reinstall = std::async(std::launch::async, [&] {
    return call("reinstall_java_runtimes", {{"majors", {8}}});
  });
  // Cancelling only after this line appears ensures the reinstall has already reached its wait.
  // The result is kept, not asserted: an early return would destroy the future first, which blocks
  // until the reinstall ends, while `other` still holds the lock.
  const bool said = app.wait_until([](const auto& events) {
    for (const auto& e : events)
      if (e.name == "game-console-line" &&
          nlohmann::json::parse(e.payload)["line"] ==
              "[Java] Ожидание: Java устанавливается другим процессом")
        return true;
    return false;
  });
  services::game::runtime::cancel_running_jobs();
  const bool ended = reinstall.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  other.let_go();  // a reinstall that still waits goes on from here
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said);
  ASSERT_TRUE(ended) << "the cancel did not end the wait";
  const auto answer = reinstall.get();
  // An unexpected success is dumped as text, so the failure message shows what was answered.
  EXPECT_EQ(answer ? answer->dump() : answer.error(), "Загрузка отменена пользователем");
  EXPECT_EQ(service.requests(), 0u);
}

TEST_F(JavaCommands, ValidateAndDetectRunJava) {
  auto valid = call("validate_java_args", {{"javaPath", java_tests::real_java()},
                                           {"args", "-XX:+UnlockExperimentalVMOptions"}});
  ASSERT_TRUE(valid) << valid.error();
  EXPECT_EQ((*valid)["ok"], true);
  // The experimental option yields a warning yet leaves `ok` true: warnings alone do not make the
  // arguments invalid.
  EXPECT_EQ((*valid)["warnings"].size(), 1u);
  // The keys are compared in order, which is not alphabetical, so the answer must keep the order
  // in which its fields were added.
  EXPECT_EQ(std::vector<std::string>({"ok", "warnings", "errors", "output"}), [&] {
    std::vector<std::string> keys;
    for (auto& [k, v] : valid->items()) keys.push_back(k);
    return keys;
  }());
  EXPECT_FALSE(call("validate_java_args", {{"javaPath", java_tests::real_java()}}));

  auto detected = call("detect_java_runtimes");
  ASSERT_TRUE(detected) << detected.error();
  // Only the shape is checked, as the runtimes found depend on the machine.
  EXPECT_TRUE(detected->is_array());
}

}  // namespace
