/*
 * Builds launch arguments from sample version descriptions and compares them with the exact lists
 * expected, order included. Each ArgumentStage test parses a description with detail(), wraps it
 * by input() in fixed placeholder values and a fixed host, adjusts flags, window sizes or a server
 * through join(), and passes it to assemble_launch_arguments. Besides the JVM and game lists, some
 * tests check the diagnostic log and the argument dump, above all that an access token does not
 * appear there. The last test calls finish_jvm_list directly, with a list of its own.
 */
#include "services/game/arguments/assemble.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "json/record.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::game::arguments;
using services::game::version_types::VersionDetail;
using Strings = std::vector<std::string>;

// Shaped like a 1.21 description: os rules, the feature-guarded demo, resolution and quick-play
// entries.
constexpr const char* MODERN = R"({
  "mainClass": "net.minecraft.client.main.Main",
  "arguments": {
    "game": ["--username", "${auth_player_name}", "--version", "${version_name}",
      "--gameDir", "${game_directory}", "--assetsDir", "${assets_root}",
      "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
      "--accessToken", "${auth_access_token}", "--clientId", "${clientid}", "--xuid", "${auth_xuid}",
      "--userType", "${user_type}", "--versionType", "${version_type}",
      {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
      {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
       "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]},
      {"rules": [{"action": "allow", "features": {"has_quick_plays_support": true}}],
       "value": ["--quickPlayPath", "${quickPlayPath}"]},
      {"rules": [{"action": "allow", "features": {"is_quick_play_singleplayer": true}}],
       "value": ["--quickPlaySingleplayer", "${quickPlaySingleplayer}"]},
      {"rules": [{"action": "allow", "features": {"is_quick_play_multiplayer": true}}],
       "value": ["--quickPlayMultiplayer", "${quickPlayMultiplayer}"]},
      {"rules": [{"action": "allow", "features": {"is_quick_play_realms": true}}],
       "value": ["--quickPlayRealms", "${quickPlayRealms}"]}],
    "jvm": [
      {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
      {"rules": [{"action": "allow", "os": {"name": "windows"}}],
       "value": "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"},
      {"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": "-Xss1M"},
      "-Djava.library.path=${natives_directory}", "-Djna.tmpdir=${natives_directory}",
      "-Dminecraft.launcher.brand=${launcher_name}",
      "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"]},
  "assetIndex": {"id": "17", "url": "https://example.invalid/17.json"}, "assets": "17",
  "javaVersion": {"component": "java-runtime-delta", "majorVersion": 21}})";

// The older form: one flat string of game arguments, no JVM list and no rules. It ends in a bare
// --demo that no rule guards, so it has to be taken out by other means.
constexpr const char* LEGACY = R"({
  "mainClass": "net.minecraft.client.main.Main",
  "minecraftArguments": "--username ${auth_player_name} --version ${version_name} --gameDir ${game_directory} --assetsDir ${assets_root} --assetIndex ${assets_index_name} --uuid ${auth_uuid} --accessToken ${auth_access_token} --userType ${user_type} --demo",
  "assetIndex": {"id": "1.8", "url": "https://example.invalid/1.8.json"}, "assets": "1.8"})";

// A Fabric profile merged with its 1.20.1 parent.
constexpr const char* FABRIC = R"({
  "inheritsFrom": "1.20.1",
  "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
  "arguments": {
    "game": ["--username", "${auth_player_name}", "--gameDir", "${game_directory}"],
    "jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main ",
      "-Djava.library.path=${natives_directory}", "-cp", "${classpath}",
      "-Dminecraft.launcher.brand=${launcher_name}"]}})";

// A Forge 1.20.1 description merged with its parent.
constexpr const char* FORGE_JSON = R"({
  "inheritsFrom": "1.20.1",
  "mainClass": "cpw.mods.bootstraplauncher.BootstrapLauncher",
  "arguments": {
    "game": ["--username", "${auth_player_name}", "--launchTarget", "forgeclient",
      "--fml.forgeVersion", "47.2.0"],
    "jvm": ["-Djava.library.path=${natives_directory}", "-cp", "${classpath}",
      "-DignoreList=bootstraplauncher,securejarhandler,forge-,${version_name}.jar",
      "-DlibraryDirectory=${library_directory}", "--add-modules", "ALL-MODULE-PATH",
      "--add-opens", "java.base/java.util.jar=cpw.mods.securejarhandler",
      "--add-opens", "java.base/java.lang.invoke=cpw.mods.securejarhandler",
      "--add-exports", "java.base/sun.security.util=cpw.mods.securejarhandler",
      "--add-opens", "cpw.mods.bootstraplauncher/cpw.mods.bootstraplauncher=ALL-UNNAMED"]}})";

// Reports a description that cannot be parsed and carries on with an empty one, since ASSERT
// cannot be used in a function that returns a value.
VersionDetail detail(const char* text) {
  auto read = ::json::read<VersionDetail>(text);
  EXPECT_TRUE(read) << read.error();
  return read ? *read : VersionDetail{};
}

// Gives each test an instance folder and a game root that really exist, because the assembly
// writes its dump of the arguments into both.
class ArgumentStage : public ::testing::Test {
 protected:
  ArgumentStage() {
    game_dir = home.path() / "instances" / "pack";
    fs::create_directories(game_dir);
    fs::create_directories(home.launcher_dir() / "game");  // data folder and game root
  }

  // Fixed values, so that expected lists can be written out. They win over the description: the
  // legacy test gets "--assetIndex 17" from here although its JSON says 1.8. Reads the member
  // game_dir, so a test that changes the folder must do so before calling input().
  LaunchPlaceholderValues values(const std::string& version) const {
    LaunchPlaceholderValues v;
    v.game_dir = game_dir.string();
    v.natives_dir = "/v/natives";
    v.classpath = "/libs/a.jar:/root/client.jar";
    v.library_dir = "/libs";
    v.assets_dir = "/root/assets";
    v.assets_index_name = "17";
    v.version_name = version;
    v.player_name = "Steve";
    // The same id with and without dashes; the --uuid argument is expected to carry the dashed
    // form.
    v.auth_uuid = "5627dd98-e6be-3c21-b8a8-e92344183641";
    v.uuid = "5627dd98e6be3c21b8a8e92344183641";
    v.access_token = "offline";
    v.user_type = "legacy";
    v.session = "offline";
    v.quick_play_path = quick_play_log_path(game_dir);
    return v;
  }

  // A plain offline launch with no window size, server or mod loader; tests switch these on
  // afterwards.
  ArgumentStageInput input(const VersionDetail& d, const std::string& version,
                           const std::string& base, std::uint32_t java_major) {
    // The host is fixed to macOS on arm64 whatever machine runs the test, so "osx" rules apply
    // while "windows" and "x86" rules do not. The diagnostic sink appends to the fixture's log,
    // which therefore gathers the lines of every assembly in a test; the checks search it for
    // parts instead of comparing it whole.
    return ArgumentStageInput{
        .detail = d,
        .base_version_id = base,
        .version_id = version,
        .java_major = java_major,
        .placeholders = values(version),
        .host = platform::macos_arm64_host(),
        .client_jar = "/root/versions/1.20.1/1.20.1.jar",
        .natives_dir = "/v/natives",
        .game_dir = game_dir,
        .account = {"offline", "legacy", false, false},
        .diagnostic = [this](std::string_view line) { log += line; },
    };
  }

  // Sets everything a server address affects together: the raw text with spaces around it, the
  // trimmed address, its placeholder and the features that the version allows for joining.
  // Features computed without the address, or a placeholder left unset, would describe a launch
  // that cannot occur.
  void join(ArgumentStageInput& in, const std::string& address) {
    in.raw_server_address = " " + address + " ";
    in.join_address = address;
    in.placeholders.join_address = address;
    in.features = launch_features_for(in.join_address, in.version_id, in.base_version_id);
  }

  fakes::IsolatedHome home;
  fs::path game_dir;
  std::string log;
};

TEST_F(ArgumentStage, ModernVersionWithRulesAndFeatures) {
  const VersionDetail d = detail(MODERN);
  auto out = assemble_launch_arguments(input(d, "1.21", "1.21", 21));
  ASSERT_TRUE(out) << out.error();
  // Of the three os rules in the description the first applies and the heap-dump and -Xss1M
  // entries fall away. The rest keeps the order of the JSON.
  EXPECT_EQ(out->jvm_args,
            (Strings{"-XstartOnFirstThread", "-Djava.library.path=/v/natives",
                     "-Djna.tmpdir=/v/natives", "-Dminecraft.launcher.brand=Quarnel",
                     "-Dminecraft.launcher.version=2.0.0", "-cp", "/libs/a.jar:/root/client.jar"}));
  // Every feature-guarded entry is missing, as input() leaves the features at their defaults. The
  // empty --xuid value stays as an argument of its own; dropping it would make "--userType" the
  // value of --xuid.
  const Strings base_game{"--username",    "Steve",
                          "--version",     "1.21",
                          "--gameDir",     game_dir.string(),
                          "--assetsDir",   "/root/assets",
                          "--assetIndex",  "17",
                          "--uuid",        "5627dd98-e6be-3c21-b8a8-e92344183641",
                          "--accessToken", "offline",
                          "--clientId",    "quarnel4",
                          "--xuid",        "",
                          "--userType",    "legacy",
                          "--versionType", "release"};
  EXPECT_EQ(out->game_args, base_game);
  EXPECT_NE(log.find("[Launch] join quick-play/server args: []\n"), std::string::npos) << log;
  // has_access_token is false although the access_token placeholder holds "offline": the line
  // reports the flags of the account, not whether the text is empty.
  EXPECT_NE(log.find("[Launch] auth_mode=offline user_type=legacy has_access_token=false "
                     "authlib_injector=false\n"),
            std::string::npos)
      << log;
  ASSERT_FALSE(out->dump_places.empty());
  // The dump goes to several places, the instance folder first; dump_path names the last of them.
  EXPECT_EQ(out->dump_places.front(), game_dir / "qrnl-last-launch-args.txt");
  EXPECT_EQ(out->dump_path, out->dump_places.back());
  EXPECT_TRUE(fs::is_regular_file(out->dump_path));

  // Joining 1.21: quick play and the legacy pair, in that order, at the very end.
  ArgumentStageInput joined = input(d, "1.21", "1.21", 21);
  // The address stays whole for quick play and is split at the colon for the older pair:
  // "mc.example.org:25570" becomes --server mc.example.org and --port 25570.
  join(joined, "mc.example.org:25570");
  auto with_join = assemble_launch_arguments(joined);
  ASSERT_TRUE(with_join) << with_join.error();
  Strings expected = base_game;
  expected.insert(expected.end(),
                  {"--quickPlayPath", (game_dir / "quickPlay" / "qrnl-log.json").string(),
                   "--quickPlayMultiplayer", "mc.example.org:25570", "--server", "mc.example.org",
                   "--port", "25570"});
  EXPECT_EQ(with_join->game_args, expected);
  // The quick-play log path lies in this folder.
  EXPECT_TRUE(fs::is_directory(game_dir / "quickPlay"));
  EXPECT_NE(log.find("join quick-play/server args: [\"--quickPlayPath\", \""), std::string::npos);
}

// A version without the modern lists gets its JVM arguments from a fixed head: the natives path
// and the class path.
TEST_F(ArgumentStage, LegacyVersionUsesTheFixedHeadAndNeverDemo) {
  const VersionDetail d = detail(LEGACY);
  ArgumentStageInput in = input(d, "1.8.9", "1.8.9", 8);
  // The legacy string has no resolution entry to fill, so the size is appended after the version's
  // own arguments.
  in.launcher_window = {854, 480};
  join(in, "play.example.org");
  auto out = assemble_launch_arguments(in);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->jvm_args,
            (Strings{"-Djava.library.path=/v/natives", "-cp", "/libs/a.jar:/root/client.jar"}));
  // The size comes before the server, and no quick-play argument appears for 1.8.9. The address
  // has no port, so 25565 is used. The trailing --demo of the string is gone.
  EXPECT_EQ(out->game_args, (Strings{"--username",    "Steve",
                                     "--version",     "1.8.9",
                                     "--gameDir",     game_dir.string(),
                                     "--assetsDir",   "/root/assets",
                                     "--assetIndex",  "17",
                                     "--uuid",        "5627dd98-e6be-3c21-b8a8-e92344183641",
                                     "--accessToken", "offline",
                                     "--userType",    "legacy",
                                     "--width",       "854",
                                     "--height",      "480",
                                     "--server",      "play.example.org",
                                     "--port",        "25565"}));
}

TEST_F(ArgumentStage, FabricProfileHead) {
  const VersionDetail d = detail(FABRIC);
  ArgumentStageInput in = input(d, "fabric-loader-0.15.0-1.20.1", "1.20.1", 17);
  // Turns on the Fabric head: the path of the game jar comes first, then the natives and class
  // path, then what is left of the profile's list. Entries already in the head are not repeated,
  // which is why -DFabricMcEmu moves from first place to behind the class path.
  in.is_fabric_or_quilt = true;
  auto out = assemble_launch_arguments(in);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->jvm_args,
            (Strings{"-Dfabric.gameJarPath=/root/versions/1.20.1/1.20.1.jar",
                     "-Djava.library.path=/v/natives", "-cp", "/libs/a.jar:/root/client.jar",
                     "-DFabricMcEmu= net.minecraft.client.main.Main ",
                     "-Dminecraft.launcher.brand=Quarnel"}));
  // The description has just these two pairs, and nothing is added to them without a window size
  // or a server.
  EXPECT_EQ(out->game_args, (Strings{"--username", "Steve", "--gameDir", game_dir.string()}));

  // From release 26 on, natives of the Java kind live in their own sub-folder.
  ArgumentStageInput newer = input(d, "fabric-loader-0.17.0-26.1", "26.1", 25);
  newer.is_fabric_or_quilt = true;
  // A path with backslashes, to show that it reaches the argument with forward slashes.
  newer.client_jar = "C:\\root\\26.1.jar";
  auto out26 = assemble_launch_arguments(newer);
  ASSERT_TRUE(out26) << out26.error();
  EXPECT_EQ(out26->jvm_args[0], "-Dfabric.gameJarPath=C:/root/26.1.jar");
  // Joined by fs::path so that the expected separator is that of the machine running the test.
  EXPECT_EQ(out26->jvm_args[1],
            "-Djava.library.path=" + (fs::path("/v/natives") / "java").string());
}

TEST_F(ArgumentStage, ForgeIgnoreListAndModuleRepairs) {
  const VersionDetail d = detail(FORGE_JSON);
  ArgumentStageInput in = input(d, "1.20.1-forge-47.2.0", "1.20.1", 17);
  // Turns on the Forge repairs. ${version_name}.jar in the ignore list becomes
  // 1.20.1-forge-47.2.0.jar, and the jar of the base version, 1.20.1.jar, is added behind it.
  in.is_forge = true;
  auto out = assemble_launch_arguments(in);
  ASSERT_TRUE(out) << out.error();
  // The pair opening cpw.mods.bootstraplauncher is gone, flag and value together, since a flag
  // left alone would take the next argument as its value. The two java.base pairs for ALL-UNNAMED
  // are added at the end, while those for securejarhandler stay where they were.
  EXPECT_EQ(out->jvm_args,
            (Strings{"-Djava.library.path=/v/natives", "-cp", "/libs/a.jar:/root/client.jar",
                     "-DignoreList=bootstraplauncher,securejarhandler,forge-,"
                     "1.20.1-forge-47.2.0.jar,1.20.1.jar",
                     "-DlibraryDirectory=/libs", "--add-modules", "ALL-MODULE-PATH", "--add-opens",
                     "java.base/java.util.jar=cpw.mods.securejarhandler", "--add-opens",
                     "java.base/java.lang.invoke=cpw.mods.securejarhandler", "--add-exports",
                     "java.base/sun.security.util=cpw.mods.securejarhandler", "--add-opens",
                     "java.base/java.lang.invoke=ALL-UNNAMED", "--add-opens",
                     "java.base/java.util.jar=ALL-UNNAMED"}));
  EXPECT_EQ(out->game_args, (Strings{"--username", "Steve", "--launchTarget", "forgeclient",
                                     "--fml.forgeVersion", "47.2.0"}));

  // On Java 8 every opens pair goes and no safe opens come back, Forge or not.
  in.java_major = 8;
  auto old_java = assemble_launch_arguments(in);
  ASSERT_TRUE(old_java) << old_java.error();
  for (const std::string& arg : old_java->jvm_args) EXPECT_NE(arg, "--add-opens");
  // The removal for old Java is limited to the opens pairs: the description's one --add-exports is
  // still there.
  EXPECT_EQ(std::ranges::count(old_java->jvm_args, std::string("--add-exports")), 1);
}

// Uses the modern description under the name 1.19.4, so its quick-play entries exist but the
// version does not switch them on.
TEST_F(ArgumentStage, WindowSizeJoinOnOldVersionAndDemo) {
  const VersionDetail d = detail(MODERN);
  ArgumentStageInput in = input(d, "1.19.4", "1.19.4", 17);
  in.instance_window = {1280, std::nullopt};  // incomplete: the launcher's size applies
  in.launcher_window = {1920, 1080};
  join(in, "mc.example.org");
  auto out = assemble_launch_arguments(in);
  ASSERT_TRUE(out) << out.error();
  // The last four pairs: size, then server. Taken from the end so that the test does not depend on
  // the arguments before them.
  const Strings tail(out->game_args.end() - 8, out->game_args.end());
  EXPECT_EQ(tail, (Strings{"--width", "1920", "--height", "1080", "--server", "mc.example.org",
                           "--port", "25565"}));
  // The demo entry is guarded by a feature that is not set here.
  EXPECT_EQ(std::ranges::count(out->game_args, std::string("--demo")), 0);
  EXPECT_EQ(std::ranges::count(out->game_args, std::string("--quickPlayPath")), 0);

  // Now both sides are given, so the instance's size replaces the launcher's entirely: 1280 occurs
  // once and 1920 not at all.
  in.instance_window = {1280, 720};
  auto instance = assemble_launch_arguments(in);
  ASSERT_TRUE(instance);
  EXPECT_EQ(std::ranges::count(instance->game_args, std::string("1280")), 1);
  EXPECT_EQ(std::ranges::count(instance->game_args, std::string("1920")), 0);
}

// The address is put in as text and not expanded again, so ${quickPlaySingleplayer} survives into
// the finished list. The final check takes it for an unfilled placeholder and refuses the launch.
TEST_F(ArgumentStage, AnAddressThatLooksLikeAPlaceholderFailsTheCheck) {
  const VersionDetail d = detail(MODERN);
  ArgumentStageInput in = input(d, "1.21", "1.21", 21);
  join(in, "${quickPlaySingleplayer}");
  auto out = assemble_launch_arguments(in);
  ASSERT_FALSE(out);
  // sp=false because no --quickPlaySingleplayer flag is present; the placeholder alone is enough
  // to fail. The message names the dump in the launcher's game folder, so the dump has to be
  // written even for a refused launch.
  EXPECT_EQ(out.error(),
            "Внутренняя ошибка запуска: в argv остался singleplayer/placeholder quick-play "
            "(sp=false, placeholder=true). Смотрите " +
                (home.launcher_dir() / "game" / "qrnl-last-launch-args.txt").string());
}

// An instance folder named like a key must not carry the token anywhere, and a token that does
// reach an argument by a template of the version is masked in the dump.
TEST_F(ArgumentStage, TokenStaysOutOfOtherArgumentsAndTheDump) {
  // Changed before input() is called, as the placeholder values and the dump's place are both
  // taken from this member.
  game_dir = home.path() / "instances" / "${auth_access_token}";
  fs::create_directories(game_dir);
  // A copy that can be changed: the added template stands for a version that puts the token into
  // an argument of its own.
  VersionDetail d = detail(MODERN);
  d.arguments.game.push_back(
      services::game::version_types::ArgumentValue::plain("-Dsecret=${auth_access_token}"));
  ArgumentStageInput in = input(d, "1.21", "1.21", 21);
  in.placeholders.access_token = "eyJ.SECRET.TOKEN";
  // The session text contains the token as well, a second way for it to get into the dump or the
  // log.
  in.placeholders.session = "token:eyJ.SECRET.TOKEN:5627dd98e6be3c21b8a8e92344183641";
  in.account = {"ely", "mojang", true, true};
  auto out = assemble_launch_arguments(in);
  ASSERT_TRUE(out) << out.error();
  int carrying = 0;
  // Counts the arguments that contain the token; the folder's path would make a third if its name
  // were expanded.
  for (const std::string& arg : out->game_args)
    carrying += arg.find("eyJ.SECRET.TOKEN") != std::string::npos;
  EXPECT_EQ(carrying, 2);  // "--accessToken" and the template's own
  // Index 5 is the value of --gameDir: --username, Steve, --version, 1.21 and --gameDir come
  // before it. The folder's name is still the literal key, so inserted values are not searched for
  // placeholders again, and the final check lets this one through.
  EXPECT_EQ(out->game_args[5], game_dir.string());
  // Each copy of the dump is read, since masking one place would not help if another held the
  // token in clear.
  for (const fs::path& place : out->dump_places) {
    SCOPED_TRACE(place.string());
    const std::string text = fakes::read_file(place);
    EXPECT_EQ(text.find("eyJ.SECRET.TOKEN"), std::string::npos) << text;
    // Just the token is replaced, and the rest of the argument stays readable.
    EXPECT_NE(text.find("  -Dsecret=<redacted>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("game_dir=" + game_dir.string() + "\n"), std::string::npos);
  }
  EXPECT_EQ(log.find("eyJ.SECRET.TOKEN"), std::string::npos);
}

// Checks the last step on the JVM list by itself: the authlib-injector agent is put in front of
// everything, then the Forge filter takes out opens pairs that name cpw.mods.
TEST(FinishJvmList, AgentFirstThenForgeFilter) {
  std::string log;
  const auto sink = [&](std::string_view line) { log += line; };
  const Strings built{"-Xmx4G", "--add-opens", "cpw.mods.x/y=ALL-UNNAMED", "-Dkeep"};
  auto forge = finish_jvm_list(built, AuthlibInjectorAgent{"C:\\data\\authlib.jar", "https://ely"},
                               true, "/rt/bin/java", sink);
  // Four arguments and the agent make five; the filtered pair takes two away, leaving three.
  // Backslashes in the agent's path become slashes, and its address follows after "=".
  EXPECT_EQ(forge, (Strings{"-javaagent:C:/data/authlib.jar=https://ely", "-Xmx4G", "-Dkeep"}));
  // The removed flag and value are logged as one quoted string, so a reader sees which value
  // belonged to which flag.
  EXPECT_EQ(
      log,
      "[Launch] Forge: true, Java: /rt/bin/java\n"
      "[Launch] Forge: удалены проблемные JVM args: [\"--add-opens cpw.mods.x/y=ALL-UNNAMED\"]\n");
  log.clear();
  // Without an agent and without Forge the list comes back unchanged, the cpw.mods pair included,
  // and just the first log line is written.
  EXPECT_EQ(finish_jvm_list(built, std::nullopt, false, "/rt/bin/java", sink), built);
  EXPECT_EQ(log, "[Launch] Forge: false, Java: /rt/bin/java\n");
}

}  // namespace
