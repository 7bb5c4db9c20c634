// launch_game end to end: a version served by loopback fakes, installed, then launched for the
// selected instance as a real Java process (the fake game), watched and stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "commands/registry.hpp"
#include "fake_game.hpp"
#include "fakes/launcher_api_fake.hpp"
#include "fakes/machine_game_lock.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "infra/sha256.hpp"
#include "java_runtime/runtime_server.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/install/vanilla.hpp"
#include "services/game/launcher/launch/game_start.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/game/runtime/launch_prep/offline_uuid.hpp"
#include "services/game/settings/java.hpp"
#include "services/java/test_java.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The bound on each single wait_for, not on a whole test. A wait that succeeds costs little more
// than the event itself, because the condition is polled every 50 ms; the full three minutes pass
// only when the awaited event does not come.
constexpr auto GENEROUS = 180s;

// The fixture ties three sides together: the fake server offers what an install or launch
// downloads, the command table is the way in, and the results are read back from recorded events,
// from files and from the report the fake game leaves in the instance folder. The mode file in
// that folder tells the game how to behave, so a test writes it before it launches. Members are
// built in the order they are declared and destroyed in reverse.
class LaunchEndToEnd : public ::testing::Test {
 protected:
  // Runs before each test, on a new fixture with a new server. The addresses come first, then what
  // is served, then the account, the Java and the instance, since a test body begins with an
  // install or a launch that relies on them.
  void SetUp() override {
    // The last argument, 1, overwrites a value already there. That is needed here: the variables
    // belong to the process and outlast a test, while each test has its own server and so its own
    // base address.
    setenv("QUARNEL_MOJANG_META_URL", game.base_url().c_str(), 1);
    setenv("QUARNEL_MOJANG_RESOURCES_URL", game.url("/resources").c_str(), 1);
    setenv("QUARNEL_MAVEN_MIRROR_URL", game.url("/mirror").c_str(), 1);
    // The component name and the 17 match the "javaVersion" of the version description built in
    // serve_game_version. Change one and the other must follow.
    runtimes.publish("java-runtime-gamma", runtime_tests::ready_runtime_files(17));
    serve_game_version();

    // Offline account, the machine's JDK as the chosen Java, one selected instance.
    fakes::write_file(runtimes.home.launcher_dir() / "profile.json", R"({"nickname": "Steve"})");
    // The game is a real jar, so it takes a real JVM to run it. The path saved here also shows up
    // in the console's launch line, which the first test compares.
    models::java::JavaSettings java;
    java.java_path = java_tests::real_java();
    ASSERT_TRUE(services::game::settings::save_java_settings(java).has_value());
    services::game::profiles::NewInstance request;
    request.name = "Fake";
    request.game_version = "1.20.1";
    request.loader = "vanilla";
    auto instance = services::game::profiles::create_profile_impl(request);
    ASSERT_TRUE(instance.has_value()) << instance.error();
    instance_id = instance->id;
    instance_dir = instance->directory;
    // The launches in these tests pass a version and no instance, so this selection is what
    // decides whose folder the game runs in and whose play time grows.
    ASSERT_TRUE(services::game::profiles::set_selected_profile(instance_id).has_value());
    // The folder shared by the instances: versions, libraries and assets are looked for under it,
    // while the game's own files are looked for under instance_dir.
    root = runtimes.home.launcher_dir() / "game";
  }

  // Builds the bytes first and the descriptions after them, so that each sha1 and size in the JSON
  // is computed from the very bytes the server hands out. The manifest comes last and points at
  // the version's JSON, which in turn points at the jars, the asset index and the log
  // configuration.
  void serve_game_version() {
    const std::string client = launch_test::build_fake_game_jar();
    // Stops before a description is made for an empty client, so that a failed build of the jar
    // shows here and not as an obscure failure of the launch.
    ASSERT_FALSE(client.empty());
    game.on_get("/client.jar", {fakes::Reply::ok(client)});
    game.on_get("/maven/" + LIBRARY_PATH, {fakes::Reply::ok(library)});
    // The same bytes as the helper library: the tests tell the two apart by their paths on the
    // classpath, not by their contents.
    game.on_get("/maven/" + GLFW_PATH, {fakes::Reply::ok(library)});
    game.on_get("/maven/" + GLFW_NATIVES_PATH, {fakes::Reply::ok(glfw_natives)});
    // An index with no objects, matching the "totalSize" of 0 below: this version installs without
    // a single asset to fetch. The beta's test is the one that covers assets.
    game.on_get("/indexes/fake.json", {fakes::Reply::ok(R"({"objects": {}})")});
    game.on_get("/logging/client-1.12.xml", {fakes::Reply::ok(LOG_CONFIG)});
    // Each kind of rule appears once to be accepted or turned down. On Linux the natives-linux
    // library passes and natives-macos does not, and no reply is set up for the latter. The JVM
    // option for osx and the "--demo" argument, which asks for a feature, must both be missing
    // from what the game reports. The ${...} names are filled in at launch.
    const json version = {
        {"id", "1.20.1"},
        {"mainClass", "fakegame.Main"},
        {"downloads",
         {{"client",
           {{"url", game.url("/client.jar")},
            {"sha1", runtime_tests::sha1_of(client)},
            {"size", client.size()}}}}},
        {"assetIndex", {{"id", "fake"}, {"url", game.url("/indexes/fake.json")}, {"totalSize", 0}}},
        {"assets", "fake"},
        {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
        {"logging",
         {{"client",
           {{"argument", "-Dlog4j.configurationFile=${path}"},
            {"file",
             {{"id", "client-1.12.xml"},
              {"sha1", runtime_tests::sha1_of(LOG_CONFIG)},
              {"size", std::string_view(LOG_CONFIG).size()},
              {"url", game.url("/logging/client-1.12.xml")}}},
            {"type", "log4j2-xml"}}}}},
        {"libraries",
         json::array({library_entry("com.example:helper:1.0", LIBRARY_PATH, library),
                      library_entry("org.lwjgl:lwjgl-glfw:3.3.1", GLFW_PATH, library),
                      library_entry("org.lwjgl:lwjgl-glfw:3.3.1:natives-linux", GLFW_NATIVES_PATH,
                                    glfw_natives, "linux"),
                      library_entry("org.lwjgl:lwjgl-glfw:3.3.1:natives-macos",
                                    "org/lwjgl/lwjgl-glfw/3.3.1/lwjgl-glfw-3.3.1-natives-macos.jar",
                                    glfw_natives, "osx")})},
        {"arguments",
         {{"jvm", json::array({json::object({{"rules", json::array({{{"action", "allow"},
                                                                     {"os", {{"name", "osx"}}}}})},
                                             {"value", "-XstartOnFirstThread"}}),
                               "-Djava.library.path=${natives_directory}", "-cp", "${classpath}"})},
          {"game",
           json::array(
               {"--username", "${auth_player_name}", "--uuid", "${auth_uuid}", "--accessToken",
                "${auth_access_token}", "--userType", "${user_type}", "--version",
                "${version_name}", "--assetIndex", "${assets_index_name}",
                json::object({{"rules", json::array({{{"action", "allow"},
                                                      {"features", {{"is_demo_user", true}}}}})},
                              {"value", "--demo"}})})}}}};
    game.on_get("/versions/1.20.1.json", {fakes::Reply::ok(version.dump())});
    // The way to the description when a launch finds no local JSON for 1.20.1. The installs in
    // these tests are given the JSON's address directly and do not need the manifest for it.
    game.on_get("/mc/game/version_manifest_v2.json",
                {fakes::Reply::ok(json{
                    {"versions", json::array({{{"id", "1.20.1"},
                                               {"type", "release"},
                                               {"url", game.url("/versions/1.20.1.json")},
                                               {"releaseTime", "2023-06-12T13:25:51+00:00"}}})}}
                                      .dump())});
  }

  // One entry of a version's "libraries" with a full download description. The sum and size are
  // taken from the bytes given, so the caller must serve those same bytes under /maven/ and the
  // path.
  json library_entry(const std::string& name, const std::string& path, const std::string& bytes,
                     const char* only_on = nullptr) {
    json entry = {{"name", name},
                  {"downloads",
                   {{"artifact",
                     {{"path", path},
                      {"url", game.url("/maven/" + path)},
                      {"sha1", runtime_tests::sha1_of(bytes)},
                      {"size", bytes.size()}}}}}};
    // With a single "allow" rule bound to one system, the library is left out on the others.
    // Without only_on there is no "rules" key, and the entry applies everywhere.
    if (only_on) entry["rules"] = json::array({{{"action", "allow"}, {"os", {{"name", only_on}}}}});
    return entry;
  }

  // A custom version over 1.20.1, with 1.20.1 installed but its JSON and library gone: the
  // launch must fetch the parent through the manifest and the library again.
  void install_custom_version() {
    // A proper install comes first, so that the jars and folders are real; the steps after it take
    // away just the pieces the launch has to recover.
    auto installed =
        services::game::install::install_version(app, "1.20.1", game.url("/versions/1.20.1.json"));
    ASSERT_TRUE(installed.has_value()) << installed.error();
    // The base as another launcher may leave it in a shared game root: its jar in its own
    // folder and no JSON, so its description comes through the manifest.
    fs::remove(root / "versions/1.20.1/1.20.1.json");
    // The install leaves the client as 1.20.1.jar directly under the root. The target folder
    // already exists, since the JSON was stored in it, and a rename would fail without it. The
    // first test expects the classpath to end with this new place.
    fs::rename(root / "1.20.1.jar", root / "versions/1.20.1/1.20.1.jar");
    fs::remove(root / "libraries" / LIBRARY_PATH);
    // The child's game arguments are added after the parent's. For the version "custom" and the
    // player Steve, the title becomes "custom for Steve", one argument despite its spaces, because
    // the placeholders are filled inside an element of the array.
    fakes::write_file(root / "versions/custom/custom.json",
                      R"({"inheritsFrom": "1.20.1", "mainClass": "fakegame.Main",
                          "arguments": {"game": ["--gameTitle", "${version_name} for ${auth_player_name}"]}})");
  }

  // Finds a command by name and runs its handler with the fixture's context. An unknown name is
  // recorded as a failure and answered as an error, so the null pointer is not followed; ASSERT_*
  // cannot be used here because the function returns a value.
  commands::Result call(const std::string& name, json args = json::object()) {
    const commands::Command* command = table.find(name);
    EXPECT_NE(command, nullptr) << name;
    if (!command) return std::unexpected("no command");
    return command->handler(commands::Args(name, args), context);
  }

  // Waits (polling, generously) until `ready` holds for the recorded events.
  void wait_for(const std::function<bool()>& ready, const char* what) {
    // A steady clock, so that a change of the machine's time during a wait neither shortens nor
    // lengthens it. The condition is tested before the deadline, and one that already holds
    // returns without a sleep.
    const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
    while (!ready()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out waiting for " << what;
      std::this_thread::sleep_for(50ms);
    }
  }
  std::size_t count(std::string_view event) const { return app.events_named(event).size(); }
  // Parses the payloads in the order events_named gives them, so [0] is read as the first event of
  // that name and [1] as the second. The list is a snapshot: events recorded later are not in it.
  std::vector<json> payloads(std::string_view event) const {
    std::vector<json> out;
    for (const auto& e : app.events_named(event)) out.push_back(json::parse(e.payload));
    return out;
  }
  // Both the text and the source must match in full. A line that only contains the text, or that
  // came over the other stream, does not count, so a test must give the whole line.
  bool console_has(const std::string& line, const std::string& source) const {
    for (const json& p : payloads("game-console-line"))
      if (p["line"] == line && p["source"] == source) return true;
    return false;
  }
  // The position of the nth event of a name, counted from 0, among the events of all names;
  // comparing two positions tells which came first. A missing event gives the size of the list,
  // which is greater than any real position, so a test makes sure that the event exists before it
  // relies on "greater than".
  std::size_t index_of(std::string_view event, std::size_t nth) const {
    std::size_t seen = 0;
    // A copy of the list, so the loop and the size returned at the end speak of the same events
    // even while game threads record more.
    const auto all = app.events();
    // The counter moves only on a matching name, since && skips its right side otherwise. For the
    // names A, B, A and nth 1 of A: index 0 compares 0 with 1 and raises the counter, index 1 is
    // passed over, index 2 compares 1 with 1 and is returned.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].name == event && seen++ == nth) return i;
    return all.size();
  }

  static constexpr const char* LOG_CONFIG =
      R"(<?xml version="1.0" encoding="UTF-8"?><Configuration status="WARN"/>)";
  // The path follows the Maven layout of com.example:helper:1.0: the group with slashes for dots,
  // the artifact, the version, then artifact-version.jar. It serves both as the address under
  // /maven/ and as the place under root/libraries, so the two must stay alike.
  inline static const std::string LIBRARY_PATH = "com/example/helper/1.0/helper-1.0.jar";
  inline static const std::string GLFW_PATH = "org/lwjgl/lwjgl-glfw/3.3.1/lwjgl-glfw-3.3.1.jar";
  inline static const std::string GLFW_NATIVES_PATH =
      "org/lwjgl/lwjgl-glfw/3.3.1/lwjgl-glfw-3.3.1-natives-linux.jar";
  const std::string library = install_test::make_zip({{"helper.txt", "a library"}});
  // One file that must be unpacked, with its folders kept, and one under META-INF that must not
  // be. The first test checks both under the version's natives folder.
  const std::string glfw_natives = install_test::make_zip(
      {{"META-INF/MANIFEST.MF", "m"}, {"linux/x64/liblwjgl_glfw.so", "native code"}});
  fakes::MachineGameLock game_lock;        // first in, last out: the games run inside it
  runtime_tests::RuntimeService runtimes;  // the isolated home and the Java runtime index
  fakes::FakeServer game;
  // Game threads may still be finishing when a test ends; the handle outlives them.
  fakes::RecordingAppHandle& app = *new fakes::RecordingAppHandle();
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch profile_launch;
  commands::CommandTable table = commands::build_command_table();
  // Built from the three members above it, so it has to stay below them: members are initialised
  // in the order of their declaration, whatever an initialiser mentions.
  commands::Context context{app, mrpack, profile_launch};
  std::string instance_id;
  fs::path instance_dir;
  fs::path root;
};

// The broad test of a launch: one run is followed from the command's answer through the events and
// the console to the game's own report of how it was started. Later tests check only what differs
// from this one.
TEST_F(LaunchEndToEnd, LaunchesTheSelectedInstanceAndReportsItsExitAndPlaytime) {
  install_custom_version();
  // An exit code other than 0, so the event proves that the game's own code is passed on and not a
  // default.
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 3");

  // An address of nothing but blanks counts as none: the arguments expected below end with the
  // title and hold nothing about a server.
  auto answer = call("launch_game", {{"versionId", "custom"}, {"serverAddress", "   "}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // Fatal, because the checks below read launch_id as an unsigned number, and nlohmann::json
  // throws when the type is another.
  ASSERT_TRUE(answer->is_object() && (*answer)["launch_id"].is_number_unsigned()) << answer->dump();
  wait_for([&] { return count("game-process-exited") == 1; }, "the exit");
  wait_for([&] { return count("playtime-updated") == 1; }, "the playtime");

  // The exit carries the game's code and names the launch the answer named; playtime follows
  // it; last played came at the start.
  EXPECT_EQ(payloads("game-process-exited")[0],
            json({{"exit_code", 3}, {"launch_id", (*answer)["launch_id"].get<std::uint64_t>()}}));
  // Both events are known to exist from the waits above, so neither position can be the "not
  // found" one.
  EXPECT_GT(index_of("playtime-updated", 0), index_of("game-process-exited", 0));
  const json playtime = payloads("playtime-updated")[0];
  EXPECT_EQ(playtime["profile_id"], instance_id);
  EXPECT_GE(playtime["delta_seconds"].get<int>(), 1);
  // The instance was created in SetUp and has not been played before, so its total is exactly what
  // this one run added.
  EXPECT_EQ(playtime["total_seconds"], playtime["delta_seconds"]);
  // Must hold before the payload is read at [0] and before the position is compared further down.
  ASSERT_EQ(count("last-played-updated"), 1u);
  EXPECT_EQ(payloads("last-played-updated")[0]["profile_id"], instance_id);
  EXPECT_LT(index_of("last-played-updated", 0), index_of("game-process-exited", 0));

  // The console shows what the filter keeps and drops the chatter.
  EXPECT_TRUE(console_has("Fake game ready", "stdout"));
  EXPECT_TRUE(console_has("a line on standard error", "stderr"));
  // These two lines were written by the game but must not reach the console. The checks run after
  // the exit event, not while output may still be arriving.
  EXPECT_FALSE(console_has("SLF4J: noise the console drops", "stdout"));
  EXPECT_FALSE(console_has("[12:00:00] [main/INFO]: chatter the console drops", "stdout"));
  EXPECT_TRUE(console_has("[Launch] Запуск custom (" + java_tests::real_java() + ")", "stdout"));

  // What the game was started with: the instance folder, the classpath in order, the offline
  // identity, and the arguments the rules allow on this host.
  const auto report = launch_test::read_report(instance_dir);
  // canonical resolves symbolic links, so the comparison still holds when the temporary folder is
  // reached through one and the process reports the resolved path.
  EXPECT_EQ(fs::path(report.cwd), fs::canonical(instance_dir));
  // The libraries come in the order of the description and the client jar comes last. The natives
  // jar is missing on purpose: it is unpacked and found through java.library.path instead.
  EXPECT_EQ(report.classpath, (root / "libraries" / LIBRARY_PATH).string() + ":" +
                                  (root / "libraries" / GLFW_PATH).string() + ":" +
                                  (root / "versions/1.20.1/1.20.1.jar").string());
  // The natives go to the folder of the version that is launched, "custom", and not to that of its
  // parent, which is where the library was described.
  EXPECT_EQ(fakes::read_file(root / "versions/custom/natives/linux/x64/liblwjgl_glfw.so"),
            "native code");
  EXPECT_FALSE(fs::exists(root / "versions/custom/natives/META-INF"));
  const std::string uuid =
      services::game::runtime::launch_prep::offline_uuid_from_username("Steve");
  // The whole list is compared, so an argument too many fails as well: "--demo", turned down by
  // its rule, would show here. The parent's arguments stand first and the child's title after
  // them.
  EXPECT_EQ(report.args,
            (std::vector<std::string>{"--username", "Steve", "--uuid", uuid, "--accessToken",
                                      "offline", "--userType", "legacy", "--version", "custom",
                                      "--assetIndex", "fake", "--gameTitle", "custom for Steve"}));
  EXPECT_NE(std::ranges::find(report.jvm,
                              "-Djava.library.path=" + (root / "versions/custom/natives").string()),
            report.jvm.end());
  EXPECT_EQ(std::ranges::find(report.jvm, "-XstartOnFirstThread"), report.jvm.end());
  // The memory options lead the JVM's arguments, ahead of those from the version's description.
  // Only the flag's name is compared, not the amount.
  EXPECT_EQ(report.jvm.front().substr(0, 4), "-Xms");

  // Missing pieces came from the fakes: the parent through the manifest, the library again.
  EXPECT_EQ(game.count("GET", "/mc/game/version_manifest_v2.json"), 1u);
  // Two requests: one by the install, one by the launch after install_custom_version removed the
  // file. A count of 1 would mean that the launch went ahead without the library.
  EXPECT_EQ(game.count("GET", "/maven/" + LIBRARY_PATH), 2u);
  EXPECT_TRUE(fs::is_regular_file(instance_dir / "qrnl-last-launch-args.txt"));
  EXPECT_FALSE(call("is_game_running_now")->get<bool>());
}

// The play time counts from the game's start: a launch whose last-played step is slow (a busy
// disk, a slow page) still counts the seconds the game played meanwhile.
TEST_F(LaunchEndToEnd, ThePlayTimeCountsFromTheGamesStartThroughASlowLaunchStep) {
  install_custom_version();
  // The game plays 1.5 s and ends while the launch is still in its last-played step.
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 0");
  // The hook holds back this one event for 3 s, twice the 1.5 s the game plays. A play time
  // measured from the end of this step would begin after the game was over and find no second to
  // count.
  app.before_emit = [](std::string_view event) {
    if (event == "last-played-updated") std::this_thread::sleep_for(3s);
  };

  auto answer = call("launch_game", {{"versionId", "custom"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  wait_for([&] { return count("game-process-exited") == 1; }, "the exit");
  wait_for([&] { return count("playtime-updated") == 1; }, "the playtime");
  EXPECT_GE(payloads("playtime-updated")[0]["delta_seconds"].get<int>(), 1);
}

// Follows one instance through a double launch, a refused launch, a stop and a new launch. The
// launch ids are what keep the two games apart at the end.
TEST_F(LaunchEndToEnd, SecondLaunchIsRefusedWhileTheGameRunsAndStopGameEndsIt) {
  install_custom_version();
  fakes::write_file(instance_dir / "fake-game-mode.txt", "wait");

  // Two launches at once: the lock lets one through, the other meets the running game.
  commands::Result first, second_at_once;
  // Each thread writes a result of its own, and they are read only after both joins, so the
  // results need no lock.
  std::thread a([&] { first = call("launch_game", {{"versionId", "custom"}}); });
  std::thread b([&] { second_at_once = call("launch_game", {{"versionId", "custom"}}); });
  a.join();
  b.join();
  // The two must differ: one success and one refusal, whichever thread was first. The next line
  // picks the refused one without assuming an order.
  ASSERT_NE(first.has_value(), second_at_once.has_value());
  const auto& refused = first.has_value() ? second_at_once : first;
  EXPECT_EQ(refused.error(), services::game::launcher::launch::ALREADY_RUNNING_HERE);
  // Waits for the game's own output, so that the stop below meets a program that is really running
  // and not one still starting up.
  wait_for([&] { return console_has("Fake game ready", "stdout"); }, "the game to start");
  EXPECT_TRUE(call("is_game_running_now")->get<bool>());

  auto second = call("launch_game", {{"versionId", "custom"}});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), services::game::launcher::launch::ALREADY_RUNNING_HERE);

  auto stopped = call("stop_game");
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(stopped->is_null());
  // Play right after stop: the launch waits for the stopped game's watcher instead of refusing.
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 0");
  auto again = call("launch_game", {{"versionId", "custom"}});
  ASSERT_TRUE(again.has_value()) << again.error();
  // The count covers the whole test: one exit for the stopped game and one for the new one.
  // Waiting for 1 could be met by the stopped game alone.
  wait_for([&] { return count("game-process-exited") == 2; }, "both games' exits");
  // Killed by a signal: the game has no exit code. Each exit names its own launch, so the
  // stopped game's end is not taken for the new one's.
  const auto stopped_launch = (first.has_value() ? *first : *second_at_once)["launch_id"];
  const auto new_launch = (*again)["launch_id"];
  // Were the two ids equal, the payload checks below could no longer tell which launch an exit
  // belongs to.
  EXPECT_NE(stopped_launch, new_launch);
  EXPECT_EQ(payloads("game-process-exited")[0],
            json({{"exit_code", nullptr}, {"launch_id", stopped_launch.get<std::uint64_t>()}}));
  EXPECT_EQ(payloads("game-process-exited")[1],
            json({{"exit_code", 0}, {"launch_id", new_launch.get<std::uint64_t>()}}));
  EXPECT_FALSE(call("is_game_running_now")->get<bool>());
  // The exit event is not the watcher's last step, so the end of supervision is awaited on its own
  // before stop_game is tried with nothing to stop.
  wait_for([] { return services::game::launcher::process::no_supervised_game(); },
           "the watcher to finish");
  EXPECT_TRUE(call("stop_game").has_value());  // nothing to stop: still answers null
}

// A Java agent that notes it was loaded, and with which argument, in the game's folder.
std::string build_agent_jar() {
  // The sources, classes and jar live in this folder only while they are built. The function
  // returns the jar's bytes, so a caller can serve them and compare them without the folder.
  fakes::TempDir work;
  // The JVM calls premain before the game's main, with the text after "=" in -javaagent as args.
  // The file is written to a relative path and so lands in the game's working folder, the
  // instance's.
  fakes::write_file(work / "src/fakeagent/Agent.java", R"(package fakeagent;
import java.nio.file.*;
public class Agent {
  public static void premain(String args, java.lang.instrument.Instrumentation inst) throws Exception {
    Files.writeString(Paths.get("agent-report.txt"), "loaded with " + args);
  }
}
)");
  auto run = platform::run_program(
      launch_test::javac_path(),
      {"-d", (work / "classes").string(), (work / "src/fakeagent/Agent.java").string()},
      std::chrono::minutes(5));
  EXPECT_TRUE(run.has_value() && run->status.success());
  // The JVM reads an agent's manifest with its own ZIP reader: the JDK's jar tool writes it.
  fakes::write_file(work / "manifest.txt", "Premain-Class: fakeagent.Agent\n");
  const fs::path jar = work / "agent.jar";
  // The order of the names follows the letters: "f" takes the jar and "m" the manifest, so "cfm"
  // needs the jar first. -C changes into the classes folder, which puts fakeagent/ at the top of
  // the jar, where the class loader looks for it.
  auto packed = platform::run_program("/usr/bin/jar",
                                      {"cfm", jar.string(), (work / "manifest.txt").string(), "-C",
                                       (work / "classes").string(), "."},
                                      std::chrono::minutes(5));
  EXPECT_TRUE(packed.has_value() && packed->status.success());
  return fakes::read_file(jar);
}

// The account starts with a token the service turns down, and the first source of the agent offers
// a page instead of a jar. The launch has to get past both, and the game's report shows which
// token and agent it really used.
TEST_F(LaunchEndToEnd, AnElyAccountIsRenewedAndPlaysWithTheAgentFromTheSecondSource) {
  install_custom_version();
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 0");
  fakes::UseMemoryCredentials credentials;
  fakes::LauncherApiFake api;
  // The two names differ so that the test can tell which is used: the game must get "ElyName" and
  // not the nickname "Steve".
  models::launcher_account::Profile ely;
  ely.nickname = "Steve";
  ely.ely_username = "ElyName";
  ely.ely_uuid = "0123456789abcdef0123456789abcdef";
  ely.ely_access_token = "expired-token";
  ely.ely_client_token = "client";
  ely.ely_refresh_token = "refresh-token";
  ASSERT_TRUE(services::game::accounts::save_full_profile(ely).has_value());

  // The 401 marks the stored access token as no longer good, which leads to the refresh below. The
  // new reply carries a new refresh token too, and both must be saved.
  api.server.on("POST", "/auth/validate", {fakes::Reply::status_only(401)});
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                {fakes::LauncherApiFake::token_reply("fresh-token", "refresh-2")});
  const std::string agent = build_agent_jar();
  ASSERT_FALSE(agent.empty());
  api.server.on_get(
      "/meta/artifact/latest.json",
      {fakes::Reply::ok(json{{"download_url", api.server.url("/files/page")}}.dump())});
  // A successful answer whose body is not a jar: the status alone must not be enough for the
  // launcher to accept the download.
  api.server.on_get("/files/page", {fakes::Reply::ok("<html>not a jar</html>")});
  // The second source also publishes a sha256, computed from the very bytes served below, so that
  // the jar can be checked before it is kept.
  api.server.on_get(
      "/mirror/mirrors/authlib-injector/artifact/latest.json",
      {fakes::Reply::ok(json{{"download_url", api.server.url("/files/agent.jar")},
                             {"checksums", {{"sha256", infra::sha256::hex_of(agent)}}}}
                            .dump())});
  api.server.on_get("/files/agent.jar", {fakes::Reply::ok(agent)});

  auto answer = call("launch_game", {{"versionId", "custom"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  wait_for([&] { return count("game-process-exited") == 1; }, "the exit");

  const fs::path jar = runtimes.home.launcher_dir() / "authlib/authlib-injector.jar";
  EXPECT_EQ(fakes::read_file(jar), agent);
  const std::string api_root = api.server.url("/api/authlib-injector");
  const auto report = launch_test::read_report(instance_dir);
  ASSERT_FALSE(report.jvm.empty());
  // The agent comes before the memory options that lead in an offline launch. After "=" stands the
  // address the agent receives as its argument.
  EXPECT_EQ(report.jvm.front(), "-javaagent:" + jar.string() + "=" + api_root);
  // The JVM really loaded the agent.
  EXPECT_EQ(fakes::read_file(instance_dir / "agent-report.txt"), "loaded with " + api_root);
  // Names sit at even places and values at odd ones: --username 0, --uuid 2, --accessToken 4,
  // --userType 6, so 1, 5 and 7 are the name, the token and the type.
  EXPECT_EQ(report.args[1], "ElyName");
  EXPECT_EQ(report.args[5], "fresh-token");
  EXPECT_EQ(report.args[7], "mojang");
  EXPECT_EQ(services::game::accounts::get_profile()->ely_access_token, "fresh-token");
  // The refresh token is replaced along with the access token; keeping the old one would leave the
  // next renewal with a token that has been exchanged already.
  EXPECT_EQ(services::game::accounts::get_profile()->ely_refresh_token, "refresh-2");

  const std::string dump = fakes::read_file(instance_dir / "qrnl-last-launch-args.txt");
  // The dump lists the game's arguments and names the agent by its flag.
  EXPECT_NE(
      dump.find("auth_mode=ely\nuser_type=mojang\nhas_access_token=true\nauthlib_injector=true"),
      std::string::npos)
      << dump;
  // The dump is a plain file in the instance's folder, so it says that there is a token
  // (has_access_token=true) and leaves out its value.
  EXPECT_EQ(dump.find("fresh-token"), std::string::npos) << dump;
}

// A beta as its maker publishes it: libraries named only by coordinates (one of them natives
// only), assets read by name from the game folder's "resources", the legacy argument line.
TEST_F(LaunchEndToEnd, ABetaGetsItsLibrariesByCoordinatesAndItsAssetsByName) {
  // The description below asks for this component and Java 8, so the runtime index has to list it
  // beside the one from SetUp.
  runtimes.publish("jre-legacy", runtime_tests::ready_runtime_files(8));
  // The beta's libraries carry no address of their own, so their place is worked out from the
  // coordinates under this base.
  setenv("QUARNEL_MOJANG_LIBRARIES_URL", game.url("/libraries").c_str(), 1);
  const std::string client = launch_test::build_fake_game_jar();
  ASSERT_FALSE(client.empty());
  const std::string wrapper = "net/minecraft/launchwrapper/1.6/launchwrapper-1.6.jar";
  const std::string natives =
      "org/lwjgl/lwjgl/lwjgl-platform/2.9.0/lwjgl-platform-2.9.0-natives-linux.jar";
  // Each jar gets a neighbour with ".sha1" added to its path. The description has no sums for
  // these libraries, so this is where the install finds them.
  for (const auto& [path, bytes] :
       {std::pair{wrapper, library}, std::pair{natives, glfw_natives}}) {
    game.on_get("/libraries/" + path, {fakes::Reply::ok(bytes)});
    game.on_get("/libraries/" + path + ".sha1", {fakes::Reply::ok(runtime_tests::sha1_of(bytes))});
  }
  const std::string sound = "a grass step";
  const std::string hash = runtime_tests::sha1_of(sound);
  // An asset's address comes from its hash: a folder named by the first two hex digits, then the
  // full hash. The readable name exists only in the index.
  game.on_get("/resources/" + hash.substr(0, 2) + "/" + hash, {fakes::Reply::ok(sound)});
  // map_to_resources asks for the assets to be laid out by name, so the sound must end up as
  // resources/sound/step/grass1.ogg in the game's folder.
  const json index = {
      {"map_to_resources", true},
      {"objects", {{"sound/step/grass1.ogg", {{"hash", hash}, {"size", sound.size()}}}}}};
  game.on_get("/indexes/pre-1.6.json", {fakes::Reply::ok(index.dump())});
  // The old form of a description: one string of arguments, split at its spaces, and a "natives"
  // map that gives a classifier for each system. On Linux the platform library resolves to the
  // natives-linux jar served above; it has no plain jar, so nothing of it belongs on the
  // classpath.
  const json beta = {
      {"id", "b1.7.3"},
      {"type", "old_beta"},
      {"mainClass", "fakegame.Main"},
      {"minecraftArguments",
       "${auth_player_name} ${auth_session} --gameDir ${game_directory} --assetsDir "
       "${game_assets} --tweakClass net.minecraft.launchwrapper.AlphaVanillaTweaker"},
      {"assets", "pre-1.6"},
      {"assetIndex",
       {{"id", "pre-1.6"},
        {"url", game.url("/indexes/pre-1.6.json")},
        {"totalSize", sound.size()}}},
      {"downloads",
       {{"client",
         {{"url", game.url("/beta/client.jar")},
          {"sha1", runtime_tests::sha1_of(client)},
          {"size", client.size()}}}}},
      {"javaVersion", {{"component", "jre-legacy"}, {"majorVersion", 8}}},
      {"libraries",
       json::array(
           {{{"name", "net.minecraft:launchwrapper:1.6"}},
            {{"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.0"},
             {"natives",
              {{"linux", "natives-linux"}, {"osx", "natives-osx"}, {"windows", "natives-windows"}}},
             {"extract", {{"exclude", json::array({"META-INF/"})}}}}})}};
  game.on_get("/beta/client.jar", {fakes::Reply::ok(client)});
  game.on_get("/versions/b1.7.3.json", {fakes::Reply::ok(beta.dump())});
  auto installed =
      services::game::install::install_version(app, "b1.7.3", game.url("/versions/b1.7.3.json"));
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(fakes::read_file(root / "libraries" / wrapper), library);
  // Checked against the sums the repository publishes beside the jars.
  EXPECT_EQ(game.count("GET", "/libraries/" + wrapper + ".sha1"), 1u);
  EXPECT_EQ(game.count("GET", "/libraries/" + natives + ".sha1"), 1u);

  // The copy laid out by name is repaired before the launch.
  fakes::write_file(instance_dir / "resources/sound/step/grass1.ogg", "damaged");
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 0");
  auto answer = call("launch_game", {{"versionId", "b1.7.3"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  wait_for([&] { return count("game-process-exited") == 1; }, "the exit");

  EXPECT_EQ(fakes::read_file(instance_dir / "resources/sound/step/grass1.ogg"), sound);
  const auto report = launch_test::read_report(instance_dir);
  // Just the wrapper and the client. Nothing moved the client's jar in this test, so it is still
  // directly under the root.
  EXPECT_EQ(report.classpath,
            (root / "libraries" / wrapper).string() + ":" + (root / "b1.7.3.jar").string());
  EXPECT_EQ(fakes::read_file(root / "versions/b1.7.3/natives/linux/x64/liblwjgl_glfw.so"),
            "native code");
  // The line splits into eight: the name, the session, and three flags with a value each. The size
  // is checked first because the lines below index into the list.
  ASSERT_EQ(report.args.size(), 8u);
  EXPECT_EQ(report.args[0], "Steve");
  // The session's exact form is left open; what matters is that no unfilled placeholder reaches
  // the game.
  EXPECT_EQ(report.args[1].find("${"), std::string::npos) << report.args[1];
  EXPECT_EQ(std::vector(report.args.begin() + 2, report.args.end()),
            (std::vector<std::string>{"--gameDir", instance_dir.string(), "--assetsDir",
                                      (instance_dir / "resources").string(), "--tweakClass",
                                      "net.minecraft.launchwrapper.AlphaVanillaTweaker"}));
}

// A loader profile as the loader's own installer stores it, versions/<id>/<id>.json, naming its
// libraries by coordinates and repository: the loader's main class must be found and started.
TEST_F(LaunchEndToEnd, ALoaderProfileNamingItsLibrariesByCoordinatesStartsTheLoader) {
  auto installed =
      services::game::install::install_version(app, "1.20.1", game.url("/versions/1.20.1.json"));
  ASSERT_TRUE(installed.has_value()) << installed.error();
  const fs::path log_config = root / "assets/log_configs/client-1.12.xml";
  EXPECT_EQ(fakes::read_file(log_config), LOG_CONFIG);
  fs::remove(log_config);  // fetched again before the launch

  // This jar has a main class of its own, fakeloader.Main, named by the profile below. The report
  // can be read afterwards only if that class was found and started.
  const std::string loader = launch_test::build_fake_loader_jar();
  ASSERT_FALSE(loader.empty());
  const std::string loader_path = "net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar";
  const std::string asm_path = "org/ow2/asm/asm/9.6/asm-9.6.jar";
  game.on_get("/fabric/" + loader_path, {fakes::Reply::ok(loader)});
  game.on_get("/fabric/" + loader_path + ".sha1",
              {fakes::Reply::ok(runtime_tests::sha1_of(loader))});
  game.on_get("/fabric/" + asm_path, {fakes::Reply::ok(library)});  // no sum published
  const std::string id = "fabric-loader-0.15.11-1.20.1";
  // One repository address ends in a slash and the other does not; both must lead to /fabric/ and
  // the library's path. The empty game list adds nothing, so the parent's arguments stay as they
  // are.
  const json profile = {
      {"id", id},
      {"inheritsFrom", "1.20.1"},
      {"type", "release"},
      {"mainClass", "fakeloader.Main"},
      {"arguments",
       {{"game", json::array()},
        {"jvm", json::array({"-DFabricMcEmu= net.minecraft.client.main.Main "})}}},
      {"libraries",
       json::array({{{"name", "net.fabricmc:fabric-loader:0.15.11"}, {"url", game.url("/fabric/")}},
                    {{"name", "org.ow2.asm:asm:9.6"}, {"url", game.url("/fabric")}}})}};
  // The id names the folder, the file and the launch's versionId, so the three have to be the same
  // string.
  fakes::write_file(root / "versions" / id / (id + ".json"), profile.dump());
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 0");

  auto answer = call("launch_game", {{"versionId", id}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  wait_for([&] { return count("game-process-exited") == 1; }, "the exit");

  const auto report = launch_test::read_report(instance_dir);
  const fs::path libs = root / "libraries";
  // The parent's libraries come first, then the profile's own in their order, and the client jar
  // last. The client is at the root here because this test does not move it the way
  // install_custom_version does.
  EXPECT_EQ(report.classpath, (libs / LIBRARY_PATH).string() + ":" + (libs / GLFW_PATH).string() +
                                  ":" + (libs / loader_path).string() + ":" +
                                  (libs / asm_path).string() + ":" +
                                  (root / "1.20.1.jar").string());
  EXPECT_EQ(game.count("GET", "/fabric/" + loader_path + ".sha1"), 1u);
  // The option has a space after "=" and another at its end. It must reach the JVM as one argument
  // with both kept: a split or a trim would make this search fail.
  EXPECT_NE(std::ranges::find(report.jvm, "-DFabricMcEmu= net.minecraft.client.main.Main "),
            report.jvm.end());
  EXPECT_NE(std::ranges::find(report.jvm, "-Dlog4j.configurationFile=" + log_config.string()),
            report.jvm.end());
  EXPECT_EQ(fakes::read_file(log_config), LOG_CONFIG);
  const std::string uuid =
      services::game::runtime::launch_prep::offline_uuid_from_username("Steve");
  // --version carries the profile's id and not 1.20.1, while the asset index is inherited from the
  // parent.
  EXPECT_EQ(report.args, (std::vector<std::string>{
                             "--username", "Steve", "--uuid", uuid, "--accessToken", "offline",
                             "--userType", "legacy", "--version", id, "--assetIndex", "fake"}));
}

// A Microsoft account: the session is renewed through the token chain, and a cached session
// that the Minecraft services still accept stands in when the chain fails.
TEST_F(LaunchEndToEnd, AMicrosoftAccountPlaysWithARenewedOrStillValidSession) {
  install_custom_version();
  // Adds the two placeholders that belong to a Microsoft session. It inherits from 1.20.1, which
  // is why the install above runs first.
  fakes::write_file(root / "versions/ms/ms.json",
                    R"({"inheritsFrom": "1.20.1", "mainClass": "fakegame.Main",
                        "arguments": {"game": ["--clientId", "${clientid}", "--xuid", "${auth_xuid}"]}})");
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 0");
  fakes::UseMemoryCredentials credentials;
  fakes::MicrosoftServicesFake ms;
  setenv("QUARNEL_MS_CLIENT_ID", "11111111-2222-3333-4444-555555555555", 1);
  // The stored values differ from those the fakes hand out, so each check below can tell a cached
  // value from a renewed one.
  models::launcher_account::Profile account;
  account.nickname = "Nick";
  account.ms_refresh_token = "r0";
  account.ms_access_token = "a0";
  account.mc_uuid = fakes::MicrosoftServicesFake::PLAYER_ID;
  account.mc_username = "Cached";
  account.mc_access_token = "cached-token";
  ASSERT_TRUE(services::game::accounts::save_full_profile(account).has_value());

  // Xbox Live turns the refreshed token down once: a second refresh grant, then a session.
  ms.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
               {fakes::MicrosoftServicesFake::token_reply("a1", "r1"),
                fakes::MicrosoftServicesFake::token_reply("a2")});
  // Two replies, used in turn: the first refreshed token is refused, the second is accepted.
  ms.server.on("POST", fakes::MicrosoftServicesFake::XBL_PATH,
               {fakes::Reply::status_only(401),
                fakes::Reply::ok(R"({"Token":"xbl-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})")});
  auto answer = call("launch_game", {{"versionId", "ms"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  wait_for([&] { return count("game-process-exited") == 1; }, "the exit");
  EXPECT_EQ(ms.server.count("POST", fakes::MicrosoftServicesFake::TOKEN_PATH), 2u);
  // Index 1 is the second request. It must carry r1, which the first reply issued, and not the r0
  // from the stored account.
  EXPECT_EQ(ms.token_field(1, "refresh_token"), "r1");
  const std::string dashed = "01234567-89ab-cdef-0123-456789abcdef";
  auto report = launch_test::read_report(instance_dir);
  // The player's id is passed with dashes. The empty xuid stays in the list as an empty argument;
  // dropping it would leave --xuid without a value.
  EXPECT_EQ(report.args, (std::vector<std::string>{
                             "--username", "Steve", "--uuid", dashed, "--accessToken", "mc-token",
                             "--userType", "msa", "--version", "ms", "--assetIndex", "fake",
                             "--clientId", "11111111-2222-3333-4444-555555555555", "--xuid", ""}));
  auto stored = services::game::accounts::get_profile().value();
  EXPECT_EQ(stored.ms_access_token, "a2");
  // The second token reply was made with an access token alone, so r1 from the first remains the
  // refresh token to keep.
  EXPECT_EQ(stored.ms_refresh_token, "r1");
  EXPECT_EQ(stored.mc_username, "Steve");
  EXPECT_EQ(stored.mc_access_token, "mc-token");
  const std::string dump = fakes::read_file(instance_dir / "qrnl-last-launch-args.txt");
  EXPECT_NE(dump.find("auth_mode=microsoft\nuser_type=msa"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("mc-token"), std::string::npos) << dump;

  // XSTS refuses; the cached token is still accepted, so the game starts with it.
  ASSERT_TRUE(services::game::accounts::save_full_profile(account).has_value());
  // A 403 is a clear refusal of the renewal, unlike the 503 further down. Here the launcher checks
  // the cached session with the Minecraft services before it uses it.
  ms.server.on("POST", "/xsts/authorize", {fakes::Reply::status_only(403, "refused")});
  answer = call("launch_game", {{"versionId", "ms"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // The handle keeps the events of the earlier launch, so the count goes on from 1 to 2, and to 3
  // for the last one.
  wait_for([&] { return count("game-process-exited") == 2; }, "the second exit");
  report = launch_test::read_report(instance_dir);
  ASSERT_GE(report.args.size(), 8u);
  EXPECT_EQ(report.args[1], "Cached");
  EXPECT_EQ(report.args[5], "cached-token");
  EXPECT_EQ(report.args[7], "msa");
  // The last request shows how the cached session was accepted: the profile was asked for with the
  // cached token itself.
  const auto last = ms.server.requests().back();
  EXPECT_EQ(last.path, fakes::MicrosoftServicesFake::PROFILE_PATH);
  EXPECT_EQ(last.header("Authorization"), "Bearer cached-token");
  EXPECT_EQ(services::game::accounts::get_profile()->mc_access_token, "cached-token");

  // XSTS is in trouble: nothing said the session is bad, so the game starts with the stored one
  // unchecked, and the console says so.
  ms.server.on("POST", "/xsts/authorize", {fakes::Reply::status_only(503, "down")});
  answer = call("launch_game", {{"versionId", "ms"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  wait_for([&] { return count("game-process-exited") == 3; }, "the third exit");
  // The variable belongs to the process, so it is taken away again for the tests that follow.
  unsetenv("QUARNEL_MS_CLIENT_ID");
  report = launch_test::read_report(instance_dir);
  ASSERT_GE(report.args.size(), 8u);
  EXPECT_EQ(report.args[5], "cached-token");
  // The refused step is the last request: no profile check came after it, which is what
  // "unchecked" means here.
  EXPECT_EQ(ms.server.requests().back().path, "/xsts/authorize");
  bool said = false;
  // Compares only the beginning of the line, so the rest of the message may change without
  // breaking the test.
  for (const json& p : payloads("game-console-line"))
    said =
        said || p["line"].get<std::string>().starts_with("[Launch] Сессия Microsoft не проверена");
  EXPECT_TRUE(said);
}

// What the user typed is taken as meant: JVM options written as the settings screen's
// placeholder shows them, a note on a line of its own, in the instance's options and the
// launcher's; and a custom Java that is no program (a text file the file dialog let through),
// refused without being touched, so that the game runs on the launcher's runtime.
TEST_F(LaunchEndToEnd, NoteLinesAndAJavaPathThatIsNoProgramAreTakenAsMeant) {
  // Replaces the runtime from SetUp with one whose java is a small script. exec puts the real JVM
  // in the script's place, in the same process, so the watcher sees the JVM's exit, and "$@"
  // passes each argument on unsplit.
  runtimes.publish("java-runtime-gamma",
                   runtime_tests::ready_runtime_files(
                       17, "#!/bin/sh\nexec " + java_tests::real_java() + " \"$@\"\n"));
  install_custom_version();
  fakes::write_file(instance_dir / "fake-game-mode.txt", "exit 0");
  fakes::TempDir downloads;
  const fs::path picked = downloads / "readme.txt";
  fakes::write_file(picked, "not a program\n");
  // Readable but without any execute bit. Setting the mode outright makes the later comparison
  // independent of the umask the file was created under.
  fs::permissions(picked, fs::perms(0644), fs::perm_options::replace);
  models::java::JavaSettings java;
  java.java_path = picked.string();
  java.use_custom_jvm_args = true;
  // The note is indented, so blanks before the "#" must not turn it into an option.
  java.jvm_args = "  # the launcher's own note\n-Dlauncher.mark=2";
  ASSERT_TRUE(services::game::settings::save_java_settings(java).has_value());
  // Here the note stands between two options: both must survive it, and none of its words may
  // reach the JVM.
  ASSERT_TRUE(call("update_profile_settings",
                   {{"id", instance_id},
                    {"patch", {{"jvm_args", "-XX:+UseG1GC\n# low pause collector\n-Dbar.mark=1"}}}})
                  .has_value());

  auto answer = call("launch_game", {{"versionId", "custom"}});
  // Checked before the launch's own answer, so a changed mode is reported even if the launch
  // failed.
  EXPECT_EQ(fs::status(picked).permissions(), fs::perms(0644));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  wait_for([&] { return count("game-process-exited") == 1; }, "the exit");
  EXPECT_EQ(payloads("game-process-exited")[0]["exit_code"], 0);
  EXPECT_FALSE(console_has("[Launch] Запуск custom (" + picked.string() + ")", "stdout"));
  EXPECT_TRUE(console_has("[Launch] Кастомный Java путь недоступен (" + picked.string() +
                              "), используем runtime лаунчера",
                          "stdout"));

  const auto report = launch_test::read_report(instance_dir);
  // Keeps end() - 3 below inside the list.
  ASSERT_GE(report.jvm.size(), 3u);
  // The instance's options come before the launcher's, and both close the JVM's arguments. Of the
  // five lines typed in the two places, the two notes are gone and three options remain.
  EXPECT_EQ(std::vector(report.jvm.end() - 3, report.jvm.end()),
            (std::vector<std::string>{"-XX:+UseG1GC", "-Dbar.mark=1", "-Dlauncher.mark=2"}));
}

}  // namespace
