/*
 * Checks how calls are matched to commands, on which thread they run, and that each handled call
 * gets its answer. A test adds handlers to a table and dispatches calls with a resolver, which
 * stores the answers together with the threads that gave them. Synchronous answers can be read at
 * once; for the others a test waits or drains the pool first. The last test covers which
 * registrations the table refuses.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <optional>
#include <stdexcept>
#include <thread>

#include "fakes/recording_app_handle.hpp"

namespace {

using commands::Args;
using commands::Context;
using commands::Kind;
using commands::Result;

// Collects the answers of calls; counts them so a second answer shows up as a fault.
struct Answers {
  // Guards both lists below, since resolvers may run on several pool threads at once.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Result> results;
  std::vector<std::thread::id> threads;

  // The resolver keeps a pointer to this object, so it must outlive every call it was given to.
  commands::Resolver resolver() {
    return [this](Result r) {
      std::lock_guard guard(mutex);
      results.push_back(std::move(r));
      threads.push_back(std::this_thread::get_id());
      changed.notify_all();
    };
  }
  // The wait has no time limit, so n must not exceed the number of calls made. It accepts more
  // than n answers; the tests drain the pool and then check the exact count.
  void wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return results.size() >= n; });
  }
};

class DispatcherTest : public testing::Test {
 protected:
  fakes::RecordingAppHandle app;
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch profile;
  commands::CommandTable table;
  Answers answers;
  // Declared last and so destroyed first: workers still running can use the table, the slots and
  // the answers until they are done. The optional lets drain() end the pool early, and nothing may
  // be dispatched through it after that.
  std::optional<infra::WorkerPool> pool{std::in_place};

  // Drains the pool: every asynchronous answer has been given afterwards.
  void drain() { pool.reset(); }

  bool dispatch(std::string name, nlohmann::json args = nlohmann::json::object()) {
    // The dispatcher lasts for this one call, so an asynchronous handler may still be running
    // after it is gone. The in-order test keeps one dispatcher for its three calls instead.
    commands::Dispatcher d(table, Context{app, mrpack, profile}, *pool);
    return d.dispatch_command({std::move(name), std::move(args), answers.resolver()});
  }
};

TEST_F(DispatcherTest, NamesMatchExactlyAndUnknownOnesAreNotHandled) {
  int runs = 0;
  table.add("launch_game", Kind::sync, [&](const Args&, const Context&) -> Result {
    ++runs;
    return nullptr;
  });
  // The names differ from the real one by case, by a space or by one letter; the 39 letters are a
  // length that the table does not even register.
  for (const std::string& name :
       std::vector<std::string>{"Launch_game", "launch_game ", " launch_game", "", "launch_gam",
                                std::string(39, 'a'), std::string(200, 'x')}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dispatch(name));
  }
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(answers.results.empty()) << "an unhandled call is answered by the caller";
  EXPECT_EQ(commands::not_found_message("Launch_game"), "Command Launch_game not found");

  EXPECT_TRUE(dispatch("launch_game"));
  EXPECT_EQ(runs, 1);
}

TEST_F(DispatcherTest, SynchronousCommandAnswersOnTheCallingThreadBeforeReturning) {
  table.add("get_settings", Kind::sync, [](const Args&, const Context&) -> Result {
    return ::json::Document{{"zeta", 1}, {"alpha", 2}};
  });
  ASSERT_TRUE(dispatch("get_settings"));
  ASSERT_EQ(answers.results.size(), 1u);
  EXPECT_EQ(answers.threads[0], std::this_thread::get_id());
  ASSERT_TRUE(answers.results[0]);
  // The keys come out in the order they were put in, "zeta" first; sorting them would change the
  // text.
  EXPECT_EQ(::json::dump_compact(*answers.results[0]), R"({"zeta":1,"alpha":2})");
}

TEST_F(DispatcherTest, AsynchronousCommandsRunTogetherOffTheCallingThread) {
  // The first command waits for the second to start: commands run side by side, never queued
  // behind one another.
  std::latch both_running(2);
  auto handler = [&](const Args& args, const Context&) -> Result {
    // Each handler stops here until both have arrived. If the second call were queued behind the
    // first, the test would hang rather than report a failure.
    both_running.arrive_and_wait();
    return args.json().at("n");
  };
  table.add("install_version", Kind::async, handler);
  ASSERT_TRUE(dispatch("install_version", {{"n", 1}}));
  ASSERT_TRUE(dispatch("install_version", {{"n", 2}}));
  answers.wait_for(2);
  drain();
  ASSERT_EQ(answers.results.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NE(answers.threads[i], std::this_thread::get_id());
    ASSERT_TRUE(answers.results[i]);
  }
  // Either command may finish first, so the sum 1 + 2 is checked and not the order.
  EXPECT_EQ(answers.results[0]->get<int>() + answers.results[1]->get<int>(), 3);
}

TEST_F(DispatcherTest, InOrderCommandsRunOffTheCallingThreadOneAfterAnother) {
  // The first save is held until the later ones were sent: none may start before it ends, and
  // they answer in the order they were called.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<std::string> steps;
  table.add("set_settings", Kind::in_order, [&](const Args& args, const Context&) -> Result {
    const int n = args.json().at("n").get<int>();
    {
      const std::lock_guard lock(mutex);
      steps.push_back("start " + std::to_string(n));
    }
    // The wait happens without the mutex held, so a later save that started too early could still
    // write its "start" step and be noticed.
    if (n == 1) released.wait();
    const std::lock_guard lock(mutex);
    steps.push_back("end " + std::to_string(n));
    return n;
  });
  commands::Dispatcher d(table, Context{app, mrpack, profile}, *pool);
  for (int n = 1; n <= 3; ++n)
    ASSERT_TRUE(d.dispatch_command({"set_settings", {{"n", n}}, answers.resolver()}));
  // Save 1 is still held and saves 2 and 3 stand behind it, so no answer can have been given yet.
  EXPECT_TRUE(answers.results.empty()) << "the calling thread never waits for a save";
  release.set_value();
  answers.wait_for(3);
  drain();
  // The steps are read without the lock, which is possible because the pool has been drained. Were
  // two saves to overlap, "start 2" would come before "end 1".
  EXPECT_EQ(steps,
            (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(answers.threads[i], std::this_thread::get_id());
    ASSERT_TRUE(answers.results[i]);
    // Answer i belongs to call i + 1, so the answers came in the order of the calls.
    EXPECT_EQ(answers.results[i]->get<int>(), static_cast<int>(i) + 1);
  }
}

TEST_F(DispatcherTest, ArgumentFailuresAnswerOnceAndRunNothing) {
  int runs = 0;
  // The arguments are read before anything is counted, so a run is recorded only when both are
  // good. A bad "versionId" is reported first, and "maxSize" is then not looked at.
  auto handler = [&](const Args& args, const Context&) -> Result {
    auto version = args.required<std::string>("versionId");
    if (!version) return std::unexpected(version.error());
    auto size = args.optional<std::uint32_t>("maxSize");
    if (!size) return std::unexpected(size.error());
    ++runs;
    return nullptr;
  };
  // The same handler is registered as asynchronous and as synchronous, so that both ways of
  // running are checked for their failures.
  table.add("launch_game", Kind::async, handler);
  table.add("get_screenshot_thumbnail", Kind::sync, handler);

  struct Case {
    const char* name;
    const char* command;
    nlohmann::json args;
    const char* message;
  };
  const Case cases[] = {
      {"missing key", "launch_game", nlohmann::json::object(),
       "invalid args `versionId` for command `launch_game`: command launch_game missing "
       "required key versionId"},
      {"snake_case key is not read",
       "launch_game",
       {{"version_id", "1.20"}},
       "invalid args `versionId` for command `launch_game`: command launch_game missing "
       "required key versionId"},
      {"null for a required key",
       "launch_game",
       {{"versionId", nullptr}},
       "invalid args `versionId` for command `launch_game`: invalid type: null, expected a "
       "string"},
      {"text where a number goes",
       "get_screenshot_thumbnail",
       {{"versionId", "a"}, {"maxSize", "9"}},
       "invalid args `maxSize` for command `get_screenshot_thumbnail`: invalid type: string "
       "\"9\", expected u32"},
      {"negative number",
       "get_screenshot_thumbnail",
       {{"versionId", "a"}, {"maxSize", -1}},
       "invalid args `maxSize` for command `get_screenshot_thumbnail`: invalid value: integer "
       "`-1`, expected u32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A call with bad arguments still counts as handled: the command exists, and the failure is
    // its answer.
    EXPECT_TRUE(dispatch(c.command, c.args));
  }
  drain();
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(answers.results.size(), std::size(cases));
  // The asynchronous answers arrive in no fixed order, so the messages are compared as a
  // collection. It must keep repeats, because the first two cases expect the same text and a plain
  // set would hide the loss of one.
  std::multiset<std::string> expected, got;
  for (const auto& c : cases) expected.insert(c.message);
  for (const auto& r : answers.results) {
    ASSERT_FALSE(r);
    got.insert(r.error());
  }
  EXPECT_EQ(got, expected);
}

TEST_F(DispatcherTest, OptionalArgumentsMissingOrNullAreAbsent) {
  std::vector<std::optional<std::string>> seen;
  table.add("get_effective_settings", Kind::sync, [&](const Args& args, const Context&) -> Result {
    auto id = args.optional<std::string>("profileId");
    // There are two layers: the outer one fails when the value has the wrong type, and the inner
    // one is empty when the key is missing or null.
    if (!id) return std::unexpected(id.error());
    seen.push_back(*id);
    return nullptr;
  });
  dispatch("get_effective_settings", nlohmann::json::object());
  dispatch("get_effective_settings", {{"profileId", nullptr}});
  // The key "unused" is not one the handler asks for, and it does not disturb the call.
  dispatch("get_effective_settings", {{"profileId", "abc"}, {"unused", 1}});
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "abc"}));
}

TEST_F(DispatcherTest, HandlerFailuresAndThrowsAreTheOneAnswer) {
  table.add("delete_profile", Kind::sync, [](const Args&, const Context&) -> Result {
    return std::unexpected("Профиль не найден");
  });
  table.add("export_build", Kind::async,
            [](const Args&, const Context&) -> Result { throw std::runtime_error("boom"); });
  dispatch("delete_profile");
  dispatch("export_build");
  drain();
  ASSERT_EQ(answers.results.size(), 2u);
  // The synchronous command answered before the second was dispatched, so its failure is at index
  // 0, with its text unchanged. The exception is turned into a message with the command's name and
  // the text "boom".
  EXPECT_EQ(answers.results[0].error(), "Профиль не найден");
  EXPECT_EQ(answers.results[1].error(), "command export_build failed: boom");
}

TEST_F(DispatcherTest, HandlersReachTheApplicationHandle) {
  table.add("open_game_folder", Kind::async, [](const Args&, const Context& ctx) -> Result {
    ctx.app.emit("download-progress", R"({"version_id":"x"})");
    return nullptr;
  });
  dispatch("open_game_folder");
  drain();
  // The events are read after the drain, because the handler emits from a pool thread.
  EXPECT_EQ(app.events(),
            (std::vector<fakes::RecordedEvent>{{"download-progress", R"({"version_id":"x"})"}}));
}

TEST(CommandTable, RefusesRepeatedNamesAndImpossibleLengths) {
  commands::CommandTable table;
  auto ok = [](const Args&, const Context&) -> Result { return nullptr; };
  table.add("get_settings", Kind::sync, ok);
  table.add("get_settings", Kind::async, ok);
  table.add("too_short", Kind::sync, ok);  // 9 characters: the shortest allowed
  table.add("short", Kind::sync, ok);
  table.add(std::string(39, 'n'), Kind::sync, ok);
  table.add("no_handler_here", Kind::sync, nullptr);
  // Six additions were tried. The first "get_settings" and "too_short" are kept; the repeated
  // name, the 5 letters of "short", the 39 letters and the empty handler make the four errors.
  EXPECT_EQ(table.size(), 2u);
  // The first registration stands: the repeat asked for asynchronous running and did not replace
  // it.
  EXPECT_EQ(table.find("get_settings")->kind, Kind::sync);
  EXPECT_EQ(table.registration_errors().size(), 4u);
}

}  // namespace
