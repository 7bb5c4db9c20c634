/*
 * Installs Java runtimes from a fake service and checks the folder, the completion marker, the log
 * and the requests made. Most tests call ensure_java_runtime_inner through the fixture; it does
 * the work without taking the install lock. The tests of waiting and cancelling call
 * ensure_java_runtime, which looks for a ready runtime and otherwise queues for the lock, first
 * among the threads of this process and then against other processes. Forced reinstalls start from
 * a working runtime and must either replace it whole or leave it as it was. Two helper classes
 * make a folder's entries unreplaceable for one of those tests and undo it afterwards, even when a
 * test was killed.
 */
#include "java_runtime/install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include "fakes/command_job.hpp"
#include "fakes/other_process_lock.hpp"
#include "fakes/traced_file_changes.hpp"
#include "infra/file_lock.hpp"
#include "java_runtime/install_lock.hpp"
#include "java_runtime/reinstall.hpp"
#include "java_runtime/runtime_folder.hpp"
#include "java_runtime/runtime_server.hpp"
#include "services/game/runtime/cancel.hpp"

namespace {

namespace fs = std::filesystem;
using namespace java_runtime;
using fakes::Reply;
using Json = nlohmann::json;
using runtime_tests::ready_runtime_files;
using runtime_tests::RuntimeService;

// Stands in for the sleep between attempts, so installs that run out of retries finish at once.
const Sleeper no_wait = [](std::chrono::milliseconds) {};

// Each test gets its own service with its own game root. `log` holds the stderr text of the latest
// install() only.
class RuntimeInstall : public ::testing::Test {
 protected:
  std::expected<std::string, std::string> install(std::string_view component, std::uint8_t major,
                                                  Force force = Force::no) {
    // GoogleTest allows one stderr capture at a time, so install() must not be called while a test
    // has a capture of its own open.
    testing::internal::CaptureStderr();
    auto r = ensure_java_runtime_inner(service.game_root(), component, major, force, no_wait);
    log = testing::internal::GetCapturedStderr();
    return r;
  }

  // The game root's lock file held by another process, as its install holds it; none on a
  // failure.
  std::unique_ptr<fakes::OtherProcessLock> held_by_another_install() {
    const fs::path lock_file = install_lock_file(service.game_root());
    fs::create_directories(lock_file.parent_path());
    auto held = std::make_unique<fakes::OtherProcessLock>(lock_file,
                                                          fakes::OtherProcessLock::Kind::exclusive);
    EXPECT_TRUE(held->held()) << held->answer();
    // The caller gets null on failure and asserts on it, so a test does not go on without the lock
    // it depends on.
    if (!held->held()) return nullptr;
    return held;
  }

  RuntimeService service;
  std::string log;
};

TEST_F(RuntimeInstall, InstallsVerifiesMarksAndThenReusesWithoutARequest) {
  const fs::path outside = service.home.path() / "escaped";
  // Besides a ready runtime, the manifest lists entries of other kinds: folders, a link, a file
  // with a download but no type, two files whose paths leave the runtime folder (one by "..", one
  // absolute), and a file with nothing to download. The folders and the untyped file are created
  // and the rest passed over, without failing the install.
  service.publish(
      "jre-legacy", ready_runtime_files(8),
      {{"lib", {{"type", "directory"}}},
       {"legal/empty", {{"type", "directory"}}},
       {"bin/jjs", {{"type", "link"}, {"target", "../../../../../escaped"}}},
       {"lib/untyped.txt",
        {{"downloads",
          {{"raw",
            {{"url", service.server.url("/files/untyped")},
             {"sha1", runtime_tests::sha1_of("u")},
             {"size", 1}}}}}}},
       {"../../../escaped",
        {{"type", "file"},
         {"downloads",
          {{"raw", {{"url", service.server.url("/files/evil")}, {"sha1", ""}, {"size", 0}}}}}}},
       {outside.string(),
        {{"type", "file"},
         {"downloads",
          {{"raw", {{"url", service.server.url("/files/evil")}, {"sha1", ""}, {"size", 0}}}}}}},
       {"nothing", {{"type", "file"}, {"downloads", nullptr}}}});
  service.server.on_get("/files/untyped", {Reply::ok("u")});
  // The route does answer, so a count of 0 below means that the paths were refused before any
  // request, not that a request failed.
  service.server.on_get("/files/evil", {Reply::ok("evil")});

  auto java = install("jre-legacy", 8);
  ASSERT_TRUE(java) << java.error();
  const fs::path folder = service.folder("jre-legacy-java8");
  EXPECT_EQ(*java, (folder / "bin/java").string());
  EXPECT_EQ(fakes::read_file(folder / INSTALL_MARKER), "ok");
  EXPECT_NE(fs::status(folder / "bin/java").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(folder / "lib/jvm.cfg").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  EXPECT_EQ(fakes::read_file(folder / "lib/untyped.txt"), "u");
  EXPECT_TRUE(fs::is_directory(folder / "legal/empty"));
  // symlink_status looks at the link itself. A plain exists() follows it, and would call a link
  // absent whenever its target is.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "bin/jjs")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "nothing")));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(service.server.count("GET", "/files/evil"), 0u);
  EXPECT_EQ(log, "[Java] Установка Java 8 (jre-legacy) для linux\n[Java] Готово: " + *java + "\n");

  // The count covers the whole service, so an unchanged number means that not even the index was
  // asked for.
  const std::size_t before = service.requests();
  auto again = install("jre-legacy", 8);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *java);
  EXPECT_EQ(service.requests(), before);
  EXPECT_EQ(log, "[Java] Найден готовый Java 8: " + *java + "\n");
}

TEST_F(RuntimeInstall, LibAndConfFilesComeFirst) {
  // "a.txt" is published first yet must be fetched fourth: the lib folder goes first, then conf,
  // then the rest.
  service.publish("jre-legacy", {{"a.txt", "a"},
                                 {"conf/x", "c"},
                                 {"bin/java", "j", true},
                                 {"lib/jvm.cfg", "cfg"},
                                 {"lib/z", "z"}});
  ASSERT_TRUE(install("jre-legacy", 8));
  std::vector<std::string> order;
  for (const auto& r : service.server.requests())
    if (r.path.starts_with("/files/"))
      order.push_back(r.path.substr(std::string("/files/jre-legacy/").size()));
  EXPECT_EQ(order,
            (std::vector<std::string>{"lib/jvm.cfg", "lib/z", "conf/x", "a.txt", "bin/java"}));
}

TEST_F(RuntimeInstall, AStaleMarkerIsDroppedAndTheRuntimeInstalledAgain) {
  service.publish("java-runtime-delta", ready_runtime_files(21));
  ASSERT_TRUE(install("java-runtime-delta", 21));
  const fs::path folder = service.folder("java-runtime-delta-java21");
  // The file is emptied behind the marker's back: the folder still claims to be complete but no
  // longer is.
  fakes::write_file(folder / "lib/jvm.cfg", "");

  auto existing = resolve_existing(service.game_root(), "java-runtime-delta", 21);
  // A damaged runtime is a successful answer with nothing in it, not an error. The lookup also
  // removes the marker, so later callers do not meet the false claim again.
  ASSERT_TRUE(existing);
  EXPECT_EQ(*existing, std::nullopt);
  EXPECT_FALSE(fs::exists(folder / INSTALL_MARKER));

  // Taken before the second install, so that the count afterwards shows whether lib/modules was
  // requested once more.
  const std::size_t modules_before =
      service.server.count("GET", RuntimeService::file_route("java-runtime-delta", "lib/modules"));
  auto again = install("java-runtime-delta", 21);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(fakes::read_file(folder / "lib/jvm.cfg"), "-server KNOWN\n");
  EXPECT_TRUE(fs::exists(folder / INSTALL_MARKER));
  // Files that still verify are kept, not fetched again.
  EXPECT_EQ(
      service.server.count("GET", RuntimeService::file_route("java-runtime-delta", "lib/modules")),
      modules_before);
}

TEST_F(RuntimeInstall, AFailedInstallKeepsItsFilesAndNoMarker) {
  service.publish("jre-legacy", ready_runtime_files(8));
  // Files of the lib folder are fetched before bin/java, so by the time this one fails lib/jvm.cfg
  // is already in place.
  service.server.on_get(RuntimeService::file_route("jre-legacy", "bin/java"),
                        {Reply::status_only(404)});
  auto failed = install("jre-legacy", 8);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Ошибка загрузки bin/java: 404 Not Found");
  const fs::path folder = service.folder("jre-legacy-java8");
  EXPECT_TRUE(fs::exists(folder / "lib/jvm.cfg"));
  EXPECT_FALSE(fs::exists(folder / INSTALL_MARKER));

  service.server.on_get(RuntimeService::file_route("jre-legacy", "bin/java"),
                        {Reply::ok("#!/bin/sh\n")});
  ASSERT_TRUE(install("jre-legacy", 8));
  // One request over both installs: the second kept the file that the failed one had left.
  EXPECT_EQ(service.server.count("GET", RuntimeService::file_route("jre-legacy", "lib/jvm.cfg")),
            1u);
}

// A file's declared size holds as the body arrives: a server that sends more is refused, the
// install fails and keeps nothing of the file; once the server mends, the runtime installs.
TEST_F(RuntimeInstall, AFileLongerThanDeclaredIsRefusedAndKeptNowhere) {
  service.publish("java-runtime-delta", ready_runtime_files(21));
  const std::string modules = RuntimeService::file_route("java-runtime-delta", "lib/modules");
  // Sends 16 MiB where the manifest declares 1048576 bytes, a sixteenth of that.
  service.server.on_get(modules, {Reply::generated(16 << 20)});
  auto failed = install("java-runtime-delta", 21);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "Размер файла lib/modules не совпадает (ожидалось 1048576, получено больше)");
  const fs::path folder = service.folder("java-runtime-delta-java21");
  std::vector<std::string> lib;
  // The whole folder is listed, so a temporary file left behind would show up as well as
  // lib/modules itself.
  for (const auto& e : fs::directory_iterator(folder / "lib")) lib.push_back(e.path().filename());
  EXPECT_EQ(lib, std::vector<std::string>{"jvm.cfg"});

  // Relies on the order of ready_runtime_files: its third element must be lib/modules, whose body
  // goes out on that route.
  service.server.on_get(modules, {Reply::ok(ready_runtime_files(21)[2].body)});
  auto java = install("java-runtime-delta", 21);
  ASSERT_TRUE(java) << java.error();
  EXPECT_EQ(fakes::read_file(folder / INSTALL_MARKER), "ok");
}

// A start trusts a marked folder: the marker appears whole, by a rename, and only once it and
// every file it vouches for are on the disk.
TEST_F(RuntimeInstall, TheMarkerComesLastAndWholeWithEveryFileOnTheDisk) {
  service.publish("jre-legacy", ready_runtime_files(8));
  const fs::path folder = service.folder("jre-legacy-java8");
  // The changes are kept in the order they were made, which lets the test ask what had been
  // flushed at the moment the marker appeared.
  const auto changes = fakes::record_file_changes([&] {
    if (!ensure_java_runtime_inner(service.game_root(), "jre-legacy", 8, Force::no, no_wait))
      ::_exit(3);
  });
  const std::string marker = (folder / INSTALL_MARKER).string();
  // The first change that makes it, past the removal of an earlier one.
  const auto made = std::ranges::find_if(changes, [&](const auto& c) {
    // Matches a rename onto the marker as well as a direct call on its path. A marker opened and
    // written in place would be found first, and would fail the check for a rename below.
    return c.to == marker || (c.path == marker && !c.call.starts_with("unlink"));
  });
  ASSERT_NE(made, changes.end());
  EXPECT_TRUE(made->call.starts_with("rename")) << made->call << " " << made->path;
  // Passes the number of changes up to and including the rename: for a rename at index 7, the
  // first 8. A flush made later does not count, as a crash in between would leave a marker that
  // vouches for unwritten files.
  const auto flushed = fakes::flushed_files(changes, made - changes.begin() + 1);
  for (const std::string& file :
       {marker, (folder / "bin/java").string(), (folder / "lib/jvm.cfg").string()})
    EXPECT_TRUE(flushed.contains(file)) << file;
  EXPECT_EQ(fakes::read_file(folder / INSTALL_MARKER), "ok");
}

TEST_F(RuntimeInstall, ChecksAfterTheDownloads) {
  // The manifest has no bin/java, so every download succeeds and the install still has no program
  // to return.
  service.publish("jre-legacy", {{"lib/jvm.cfg", "cfg"}});
  auto no_java = install("jre-legacy", 8);
  ASSERT_FALSE(no_java);
  EXPECT_EQ(no_java.error(), "Бинарник Java не найден после установки");

  // The files arrive just as they were published, so the refusal comes from the readiness check
  // that follows the downloads. The marker is not written before that check has passed.
  service.publish("java-runtime-gamma",
                  {{"bin/java", "j"}, {"lib/jvm.cfg", "cfg"}, {"lib/modules", "small"}});
  auto broken = install("java-runtime-gamma", 17);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Установленная Java повреждена (проверка готовности не пройдена)");
  EXPECT_FALSE(fs::exists(service.folder("java-runtime-gamma-java17") / INSTALL_MARKER));
}

TEST_F(RuntimeInstall, IndexPlatformFallbackAndMissingComponents) {
  // The component is published under "gamecore" alone, so the lookup has to go on there when
  // "linux" does not have it.
  service.publish("jre-legacy", ready_runtime_files(8), Json::object(), "gamecore");
  auto via_gamecore = install("jre-legacy", 8);
  ASSERT_TRUE(via_gamecore) << via_gamecore.error();

  auto missing = install("java-runtime-zeta", 30);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Java не найдена для linux/java-runtime-zeta");

  // An empty list of releases is treated like a component that is not listed, with the same
  // message.
  service.index["linux"]["java-runtime-delta"] = Json::array();
  service.serve_index();
  auto empty = install("java-runtime-delta", 21);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Java не найдена для linux/java-runtime-delta");
  // Nothing was created for them.
  EXPECT_FALSE(fs::exists(service.folder("java-runtime-delta-java21")));

  // Well-formed JSON of the wrong shape: an object stands where the list of releases should be.
  // The error has to say so, and not report the component as missing.
  service.server.on_get(RuntimeService::INDEX,
                        {Reply::ok(R"({"linux": {"x": {"not": "a list"}}})")});
  auto unreadable = install("x", 8);
  ASSERT_FALSE(unreadable);
  EXPECT_NE(unreadable.error().find("expected a sequence"), std::string::npos)
      << unreadable.error();

  service.server.on_get(RuntimeService::INDEX, {Reply::status_only(502)});
  auto down = install("x", 8);
  ASSERT_FALSE(down);
  EXPECT_NE(down.error().find("502"), std::string::npos) << down.error();
}

TEST_F(RuntimeInstall, ASecondCallerWaitsForTheFirstAndReusesItsInstall) {
  service.publish("jre-legacy", ready_runtime_files(8));
  const std::string java_route = RuntimeService::file_route("jre-legacy", "bin/java");
  // The delay holds the first install open long enough for the second caller to arrive while it
  // runs.
  Reply slow = Reply::ok("#!/bin/sh\n");
  slow.delay = std::chrono::milliseconds(300);
  service.server.on_get(java_route, {slow});

  std::expected<std::string, std::string> first, second;
  // One capture spans both threads, as stderr belongs to the whole process. The log is read after
  // both have been joined.
  testing::internal::CaptureStderr();
  std::thread a([&] { first = ensure_java_runtime(service.game_root(), "jre-legacy", 8, {}); });
  // A request in flight shows that the first caller is already installing, so the second cannot
  // overtake it.
  ASSERT_TRUE(service.server.wait_for_in_flight(1, std::chrono::seconds(30)));
  std::thread b([&] { second = ensure_java_runtime(service.game_root(), "jre-legacy", 8, {}); });
  a.join();
  b.join();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(service.server.count("GET", java_route), 1u);
  // The second caller looks for a ready runtime again once it is admitted, so it needs neither the
  // index nor any file.
  EXPECT_EQ(service.server.count("GET", RuntimeService::INDEX), 1u);
  EXPECT_NE(log.find("[Java] Найден готовый Java 8: " + *first), std::string::npos) << log;
}

// Another process's install holds the game root's lock file (the command tool beside the
// window): this one says at once that it waits, waits for it, then finds the runtime that
// install left complete.
TEST_F(RuntimeInstall, AnInstallOfAnotherProcessIsWaitedFor) {
  service.publish("jre-legacy", ready_runtime_files(8));
  auto other = held_by_another_install();
  ASSERT_TRUE(other);

  std::promise<std::string> told;
  infra::file_lock::WaitWatch watch;
  // A promise takes one value and throws on a second, so the test also relies on `began` being
  // called once for a wait.
  watch.began = [&](std::string_view awaited) { told.set_value(std::string(awaited)); };
  std::expected<std::string, std::string> result;
  testing::internal::CaptureStderr();
  std::thread waiting(
      [&] { result = ensure_java_runtime(service.game_root(), "jre-legacy", 8, watch); });
  auto said = told.get_future();
  // Bounded, so that an install that never reports its wait fails the test and does not hang it.
  const bool waited = said.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Must be read before the install below, which makes requests of its own.
  const std::size_t requests_while_held = service.requests();
  // Meanwhile the other install completes the runtime.
  auto other_install =
      ensure_java_runtime_inner(service.game_root(), "jre-legacy", 8, Force::no, no_wait);
  // Frees the lock file only now that the runtime is complete. Released earlier, the waiting
  // caller could start an install of its own.
  other.reset();
  waiting.join();
  const std::string log = testing::internal::GetCapturedStderr();
  // Fatal assertions come after the join: returning while the thread was still joinable would end
  // the whole program.
  ASSERT_TRUE(waited);
  EXPECT_EQ(said.get(), "Java устанавливается другим процессом");
  EXPECT_NE(log.find("[Java] Ожидание: Java устанавливается другим процессом"), std::string::npos)
      << log;
  EXPECT_EQ(requests_while_held, 0u);
  ASSERT_TRUE(other_install) << other_install.error();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, *other_install);
  EXPECT_NE(log.find("[Java] Найден готовый Java 8: " + *result), std::string::npos) << log;
}

// The job that waits may stop waiting (an install the user cancels): it ends with the stop's
// message, having fetched nothing, and the next install takes its turn.
TEST_F(RuntimeInstall, AWaitForAnotherProcessEndsWhenTheJobStopsIt) {
  service.publish("jre-legacy", ready_runtime_files(8));
  auto other = held_by_another_install();
  ASSERT_TRUE(other);

  std::atomic<bool> began = false;
  infra::file_lock::WaitWatch watch;
  watch.began = [&](std::string_view) { began = true; };
  // Stays silent until the wait has begun, so the stop is sure to end a wait and not a call that
  // had not reached the lock.
  watch.stop = [&]() -> std::optional<std::string> {
    if (began) return "остановлено";
    return std::nullopt;
  };
  testing::internal::CaptureStderr();
  const auto stopped = ensure_java_runtime(service.game_root(), "jre-legacy", 8, watch);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(stopped ? "installed" : stopped.error(), "остановлено");
  // Even the index was not asked for: nothing is fetched before the lock is held.
  EXPECT_EQ(service.requests(), 0u);
  other.reset();
  testing::internal::CaptureStderr();
  const auto next = ensure_java_runtime(service.game_root(), "jre-legacy", 8, {});
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(next) << next.error();
}

// A lock file that cannot be had (here a folder in its place) fails every install and
// reinstall with a message naming it; a runtime already complete there is still found, by
// reading alone.
TEST_F(RuntimeInstall, ALockThatCannotBeHadFailsTheInstallButAReadyRuntimeIsStillFound) {
  service.publish("jre-legacy", ready_runtime_files(8));
  const fs::path lock_file = install_lock_file(service.game_root());
  // With a folder at that path, opening the lock file for writing fails with EISDIR, for root as
  // well.
  fs::create_directories(lock_file);
  const std::string refused = "Не удалось заблокировать установку Java (" + lock_file.string() +
                              "): " + std::strerror(EISDIR);
  testing::internal::CaptureStderr();
  const auto missing = ensure_java_runtime(service.game_root(), "jre-legacy", 8, {});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(missing ? "installed" : missing.error(), refused);
  EXPECT_EQ(service.requests(), 0u);

  // install() goes through the inner function, which takes no lock, so it can complete a runtime
  // despite the blocked lock file.
  ASSERT_TRUE(install("jre-legacy", 8));
  const std::size_t requests = service.requests();
  testing::internal::CaptureStderr();
  const auto ready = ensure_java_runtime(service.game_root(), "jre-legacy", 8, {});
  // A reinstall has to change the folder, so unlike the call above it cannot do without the lock,
  // even with a ready runtime there.
  const auto reinstall = reinstall_java_runtimes(service.game_root(), std::nullopt, {});
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ready) << ready.error();
  EXPECT_EQ(*ready, (service.folder("jre-legacy-java8") / "bin/java").string());
  EXPECT_EQ(reinstall ? "reinstalled" : reinstall.error(), refused);
  EXPECT_EQ(service.requests(), requests);
}

TEST(InstallLockOrder, WaitersAreAdmittedInTheOrderTheyAsked) {
  InstallLock lock;
  std::vector<int> order;
  std::mutex order_mutex;
  // Held by the test itself while the threads line up. Without this the first of them would get
  // the lock at once and no queue would form.
  lock.lock();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // Each thread must be counted as waiting before the next one starts. Otherwise the scheduler,
    // and not the loop, would decide who asked first.
    threads.emplace_back([&, i] {
      lock.lock();
      {
        // Keeps the vector sound even if the lock under test were to admit two threads together.
        std::lock_guard g(order_mutex);
        order.push_back(i);
      }
      lock.unlock();
    });
    while (lock.waiting() != static_cast<std::uint64_t>(i + 1)) std::this_thread::yield();
  }
  lock.unlock();
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// A waiter of this process that stops waiting gives up its place: it says what it waited for,
// ends with the stop's message, and those after it are still admitted, in order.
TEST(InstallLockOrder, AWaiterThatStopsLeavesTheQueueToTheOthers) {
  InstallLock lock;
  // Stays held until both waiters are queued and the first has left, so neither can be admitted
  // early.
  lock.lock();
  std::atomic<bool> stop = false;
  std::string awaited;
  infra::file_lock::WaitWatch watch;
  watch.began = [&](std::string_view text) { awaited = text; };
  // Has to be looked at repeatedly during the wait, as the flag is raised only after the thread is
  // already in the queue.
  watch.stop = [&]() -> std::optional<std::string> {
    if (stop) return "остановлено";
    return std::nullopt;
  };
  std::expected<void, std::string> stopped;
  std::thread quitter([&] { stopped = lock.lock_watched(watch, "другая установка"); });
  while (lock.waiting() != 1) std::this_thread::yield();
  std::atomic<bool> admitted = false;
  std::thread next([&] {
    lock.lock();
    admitted = true;
    lock.unlock();
  });
  while (lock.waiting() != 2) std::this_thread::yield();
  stop = true;
  // `stopped` and `awaited` are written on the other thread; the join makes them readable here.
  quitter.join();
  EXPECT_EQ(stopped ? "admitted" : stopped.error(), "остановлено");
  EXPECT_EQ(awaited, "другая установка");
  // The lock is still held, so the one waiter left is `next`. The place of the one that gave up is
  // no longer counted.
  EXPECT_EQ(lock.waiting(), 1u);
  lock.unlock();
  next.join();
  EXPECT_TRUE(admitted);
  EXPECT_EQ(lock.waiting(), 0u);
}

// The user's download cancel ends a runtime install in the middle of a file: no other attempt,
// nothing of the file left, the folder unmarked.
TEST_F(RuntimeInstall, TheDownloadCancelEndsAnInstallInTheMiddleOfAFile) {
  // 10 + 65536 = 65546 bytes. Sent 256 at a time with 20 ms for each piece, that is 257 pieces and
  // about five seconds, ample time for the cancel to fall inside the body.
  const std::string java = "#!/bin/sh\n" + std::string(64 * 1024, '#');
  service.publish("jre-legacy", ready_runtime_files(8, java));
  const std::string java_route = RuntimeService::file_route("jre-legacy", "bin/java");
  Reply slow = Reply::ok(java);
  slow.chunk_size = 256;
  slow.chunk_delay = std::chrono::milliseconds(20);
  service.server.on_get(java_route, {slow});
  testing::internal::CaptureStderr();
  auto install = std::async(std::launch::async, [&] {
    // Created on the installing thread and alive for the whole install, so that the cancel finds a
    // running job to act on.
    const fakes::CommandJob job;
    return ensure_java_runtime(service.game_root(), "jre-legacy", 8, {});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits until bin/java itself has been requested; a cancel before that would end the install at
  // another file or at the index. The deadline keeps a stuck install from blocking the loop.
  while (service.server.count("GET", java_route) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  services::game::runtime::cancel_running_jobs();
  const bool ended = install.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  const auto result = install.get();
  EXPECT_EQ(result ? "installed" : result.error(), "Загрузка отменена пользователем");
  // A single request: the cancel is not treated as a failure worth another attempt.
  EXPECT_EQ(service.server.count("GET", java_route), 1u);
  const fs::path folder = service.folder("jre-legacy-java8");
  EXPECT_FALSE(fs::exists(folder / "bin/java"));
  EXPECT_FALSE(fs::exists(folder / INSTALL_MARKER));
}

// Starts each test with a complete runtime whose bin/java prints "old", while the service already
// offers one that prints "new". The content of that file therefore tells which of the two is in
// place.
class ForcedReinstall : public RuntimeInstall {
 protected:
  ForcedReinstall() {
    service.publish("jre-legacy", ready_runtime_files(8, "#!/bin/sh\necho old\n"));
    // EXPECT, because a fatal assertion cannot be used in a constructor.
    EXPECT_TRUE(install("jre-legacy", 8));
    // A file the manifest does not know. It disappears if the folder is replaced as a whole, and
    // would survive an update made file by file.
    fakes::write_file(folder() / "user-added.txt", "left over");
    service.publish("jre-legacy", ready_runtime_files(8, "#!/bin/sh\necho new\n"));
  }
  fs::path folder() const { return service.folder("jre-legacy-java8"); }
};

TEST_F(ForcedReinstall, ReplacesTheWholeFolderOnceTheNewOneIsComplete) {
  auto java = install("jre-legacy", 8, Force::yes);
  ASSERT_TRUE(java) << java.error();
  EXPECT_EQ(*java, (folder() / "bin/java").string());
  EXPECT_EQ(fakes::read_file(folder() / "bin/java"), "#!/bin/sh\necho new\n");
  EXPECT_FALSE(fs::exists(folder() / "user-added.txt"));
  EXPECT_TRUE(fs::exists(folder() / INSTALL_MARKER));
  // A single entry under the runtimes folder: neither the folder the new runtime was built in nor
  // the old one set aside is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(service.runtimes()), fs::directory_iterator()), 1);
  EXPECT_TRUE(
      log.starts_with("[Java] Принудительная переустановка Java 8 (jre-legacy)\n"
                      "[Java] Установка Java 8 (jre-legacy) для linux\n"))
      << log;
  EXPECT_TRUE(log.ends_with("[Java] Готово: " + *java + "\n")) << log;
}

TEST_F(ForcedReinstall, AFailureKeepsTheWorkingRuntime) {
  // The other files still download, so the failure comes when part of the new runtime has already
  // been fetched.
  service.server.on_get(RuntimeService::file_route("jre-legacy", "bin/java"),
                        {Reply::status_only(500)});
  auto failed = install("jre-legacy", 8, Force::yes);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Ошибка загрузки bin/java: 500 Internal Server Error");
  EXPECT_EQ(fakes::read_file(folder() / "bin/java"), "#!/bin/sh\necho old\n");
  EXPECT_TRUE(fs::exists(folder() / "user-added.txt"));
  // The old runtime must still pass the completeness check, not merely have its files around.
  EXPECT_TRUE(is_complete_install(folder(), 8));
  EXPECT_EQ(std::distance(fs::directory_iterator(service.runtimes()), fs::directory_iterator()), 1);
}

// The folders that tests have made immutable, one entry a folder, each locked by the process that
// holds the folder so: an entry that can be locked was left by a test that was killed, and its
// folder, which nothing could remove, is set free again.
class ImmutableLedger {
 public:
  // A fixed place outside any test's own folder, so that entries outlive a killed process and are
  // found by the next run.
  static fs::path folder() { return fs::temp_directory_path() / "quarnel-test-immutable"; }

  // Clears the attribute of every folder that a killed test left immutable.
  static void free_left_folders() {
    std::error_code ec;
    // With no ledger folder yet, the error goes into `ec` and the loop has nothing to visit.
    for (const auto& entry : fs::directory_iterator(folder(), ec)) {
      const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
      // An entry may vanish between the listing and the open, when its owner finishes; it is then
      // no longer of interest.
      if (fd < 0) continue;
      // The kernel drops a flock when its holder dies, so getting the lock means that the owner is
      // gone. LOCK_NB passes over entries still in use without waiting for them.
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The folder is freed before its entry is removed. If this process is killed in between,
        // the entry is still there for the next sweep.
        set_immutable(fakes::read_file(entry.path()), false);
        fs::remove(entry.path(), ec);
      }
      ::close(fd);
    }
  }

  // Sets or clears the attribute; the errno of the first call that fails, else 0.
  static int set_immutable(const fs::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int flags = 0;
    // The current flags are read first and only one bit of them is changed, so the folder's other
    // attributes stay. If the read fails, nothing is set.
    int failed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    if (failed == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) failed = errno;
    }
    ::close(fd);
    return failed;
  }

  // Enters the folder, locked, before it is made immutable: written whole under a name of its
  // own, then renamed, so that no sweep sees it half-written.
  explicit ImmutableLedger(const fs::path& held) {
    fs::create_directories(folder());
    const std::string name = std::to_string(::getpid()) + "-" + held.filename().string();
    // The draft lies in the same folder as the entry, so the rename stays within one file system
    // and takes effect in one step.
    const fs::path draft = folder() / ("." + name);
    fd_ = ::open(draft.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The lock belongs to the open file and not to its name, so it goes along through the rename:
    // the entry is already locked when it appears under its final name.
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) return;
    const std::string text = held.string();
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    // Set only once the text is complete. On an earlier return it stays empty, and the destructor
    // just closes the descriptor.
    entry_ = folder() / name;
    fs::rename(draft, entry_);
  }
  // The entry is removed while the lock is still held, and the close then releases it. In the
  // other order a sweep could take the lock and treat a finished entry as abandoned.
  ~ImmutableLedger() {
    std::error_code ec;
    if (!entry_.empty()) fs::remove(entry_, ec);
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor and remove the same entry a second time.
  ImmutableLedger(const ImmutableLedger&) = delete;
  ImmutableLedger& operator=(const ImmutableLedger&) = delete;

 private:
  int fd_ = -1;
  fs::path entry_;
};

// Makes the entries of a folder impossible to rename or remove while it lives, for root too,
// which the permission bits do not stop: the immutable attribute for root, read-only
// permissions for any other user. Where root may not set the attribute (no
// CAP_LINUX_IMMUTABLE, as in a user namespace or a default container, or a file system without
// attributes) it says so, and the folder stays as it was.
class UnreplaceableEntries {
 public:
  explicit UnreplaceableEntries(const fs::path& folder) : folder_(folder) {
    if (::geteuid() != 0) {
      fs::permissions(folder_, fs::perms(0555), fs::perm_options::replace);
      return;
    }
    // Sweeps before adding an entry of its own, so each hold by root also clears what killed tests
    // left.
    ImmutableLedger::free_left_folders();
    // Entered before the attribute is set. A kill between the two steps leaves an entry for a
    // folder that is not immutable, which costs nothing; the reverse order could leave an
    // immutable folder that no entry names.
    ledger_.emplace(folder_);
    const int failed = ImmutableLedger::set_immutable(folder_, true);
    if (failed == 0) return;
    // These errors mean that the attribute is not permitted or not supported here, so a test may
    // skip. After any other error refused() stays false and error() alone carries the reason.
    refused_ = failed == EPERM || failed == ENOTTY || failed == EOPNOTSUPP || failed == EINVAL;
    error_ = "the immutable attribute cannot be set on " + folder_.string() + ": " +
             std::strerror(failed);
    // The folder was not made immutable, so there is nothing for a later sweep to undo.
    ledger_.reset();
  }
  // The body runs before the members are destroyed, so the attribute is cleared while the ledger
  // entry still exists. A kill at this point remains recoverable.
  ~UnreplaceableEntries() {
    if (::geteuid() != 0) {
      fs::permissions(folder_, fs::perms(0755), fs::perm_options::replace);
      return;
    }
    if (ledger_) ImmutableLedger::set_immutable(folder_, false);
  }
  UnreplaceableEntries(const UnreplaceableEntries&) = delete;
  // Two copies would both undo the hold, the first one too early.
  UnreplaceableEntries& operator=(const UnreplaceableEntries&) = delete;
  // Empty once the folder holds; otherwise why it could not be made so.
  const std::string& error() const { return error_; }
  // The system does not let this process set the attribute at all.
  bool refused() const { return refused_; }

 private:
  fs::path folder_;
  std::optional<ImmutableLedger> ledger_;
  std::string error_;
  bool refused_ = false;
};

TEST_F(ForcedReinstall, AFolderThatCannotBeReplacedDownloadsNothing) {
  const std::size_t before = service.requests();
  std::expected<std::string, std::string> failed;
  {
    // The hold is on the parent of the runtime's folder, because renaming or removing a folder
    // changes the entries of its parent.
    UnreplaceableEntries hold(service.runtimes());
    // Both the skip and the assertion leave the test from inside the block, so the destructor
    // still lifts the hold.
    if (hold.refused()) GTEST_SKIP() << hold.error();
    ASSERT_EQ(hold.error(), "");
    failed = install("jre-legacy", 8, Force::yes);
  }
  // Checked after the block, when the folder is writable again and the fixture can clean up.
  ASSERT_FALSE(failed);
  EXPECT_TRUE(
      failed.error().starts_with("Не удалось удалить Java runtime " + folder().string() + ": "))
      << failed.error();
  // Whether the old folder can be moved away is found out before the first request, so no download
  // is spent on a reinstall that could not finish.
  EXPECT_EQ(service.requests(), before);
  EXPECT_TRUE(is_complete_install(folder(), 8));
}

// A folder that cannot be opened or whose flags cannot be read counts as not immutable.
bool is_immutable(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int flags = 0;
  const bool set =
      fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
  if (fd >= 0) ::close(fd);
  return set;
}

// A test killed while it holds a folder immutable leaves a folder that nothing can remove, not
// even root: the next hold sets it free before anything else.
TEST(UnreplaceableFolder, OneThatAKilledTestLeftIsSetFreeByTheNextHold) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root's hold sets the immutable attribute";
  fakes::TempDir dir;
  const fs::path left = dir / "left";
  fs::create_directories(left / "inside");
  fs::create_directories(dir / "next");
  // The hold is taken in a child process, because only a process that really dies leaves its entry
  // unlocked with the attribute still set.
  const pid_t child = ::fork();
  if (child == 0) {
    // SIGKILL follows while this object is alive, so its destructor does not run and nothing is
    // undone.
    UnreplaceableEntries hold(left);
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Confirms that the child died from the signal; after a normal exit the rest would prove
  // nothing.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The child may have been unable to set the attribute. The probe repeats the attempt in this
  // process to get the reason for the skip message.
  if (!is_immutable(left)) {
    UnreplaceableEntries probe(dir / "next");
    GTEST_SKIP() << probe.error();
  }
  std::error_code ec;
  fs::remove_all(left, ec);
  // Shows that the folder really is stuck, so that the removal at the end means something.
  EXPECT_TRUE(ec) << "a folder left immutable cannot be removed";

  { UnreplaceableEntries next(dir / "next"); }
  // Nothing here touched `left` directly: it was freed by the sweep in the constructor of a hold
  // on a different folder.
  EXPECT_FALSE(is_immutable(left));
  fs::remove_all(left, ec);
  EXPECT_FALSE(ec) << ec.message();
}

}  // namespace
