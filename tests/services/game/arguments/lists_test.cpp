/*
 * Covers the helpers that clean and extend launch argument lists before the game starts. The JVM
 * half drops flags the launcher sets itself, sorts out module options that trouble Forge and adds
 * the ones it needs; the game half strips or collects quick play and server arguments, splits a
 * server address and decides which versions know quick play. Some helpers return a new list,
 * others edit the one passed in, and those are run twice to show that a second call changes
 * nothing.
 */
#include <gtest/gtest.h>

#include "services/game/arguments/game_lists.hpp"
#include "services/game/arguments/jvm_lists.hpp"

namespace {

using namespace services::game::arguments;
using Strings = std::vector<std::string>;

TEST(JvmLists, LauncherOwnedFlagsGo) {
  // A flag written apart from its value takes the next element with it, so "x.jar", "y" and "/n"
  // go too, while the "=" form is one element. The closing "-cp" has no value and is still
  // dropped.
  EXPECT_EQ(filter_launcher_owned_jvm_args({"-cp", "x.jar", "-Xss1M", "-classpath", "y",
                                            "-Djava.library.path", "/n", "-Djava.library.path=/m",
                                            "-Dfoo=1", "-cp"}),
            (Strings{"-Xss1M", "-Dfoo=1"}));
}

TEST(JvmLists, ForgeProblematicModules) {
  // Only the module being opened counts, not the one after "=" that gains access, so java.base
  // opened to cpw.mods.securejarhandler is kept. The bare "--add-opens" is followed by another
  // option, which must not be swallowed as its value.
  const Strings args{"--add-opens",
                     "cpw.mods.bootstraplauncher/cpw.mods.bootstraplauncher=ALL-UNNAMED",
                     "--add-opens",
                     "java.base/java.util.jar=cpw.mods.securejarhandler",
                     "--add-exports=cpw.mods.securejarhandler/x=ALL-UNNAMED",
                     "--add-exports=java.base/sun.security.util=cpw.mods.securejarhandler",
                     "--add-exports",
                     " org.objectweb.asm.tree/x=ALL-UNNAMED",
                     "--add-opens",
                     "--add-opens=org.openjdk.nashorn/x=ALL-UNNAMED",
                     "-Dkeep=1"};
  const ForgeJvmFilter out = filter_forge_problematic_jvm_args(args);
  EXPECT_EQ(out.kept,
            (Strings{"--add-opens", "java.base/java.util.jar=cpw.mods.securejarhandler",
                     "--add-exports=java.base/sun.security.util=cpw.mods.securejarhandler",
                     "--add-opens", "-Dkeep=1"}));
  // A removed pair is reported as one string joined by a space. The value with a leading space is
  // matched without it but reported unchanged, hence the two spaces.
  EXPECT_EQ(
      out.removed,
      (Strings{"--add-opens cpw.mods.bootstraplauncher/cpw.mods.bootstraplauncher=ALL-UNNAMED",
               "--add-exports=cpw.mods.securejarhandler/x=ALL-UNNAMED",
               "--add-exports  org.objectweb.asm.tree/x=ALL-UNNAMED",
               "--add-opens=org.openjdk.nashorn/x=ALL-UNNAMED"}));
  EXPECT_TRUE(is_problematic_module("cpw.mods.x"));
  // The name is matched from its start, and the prefix ends at a dot, so "cpw.modsx" below fails
  // as well.
  EXPECT_FALSE(is_problematic_module("java.base/cpw.mods.x"));
  EXPECT_FALSE(is_problematic_module("cpw.modsx"));
}

TEST(JvmLists, SafeOpensOnlyWhenMissing) {
  Strings args{"--add-opens=java.base/java.lang.invoke=ALL-UNNAMED"};
  ensure_forge_safe_opens(args);
  // The joined form already present counts as set, so only the java.util.jar option is added, as
  // two elements: 1 + 2 = 3, and still 3 after the second call.
  EXPECT_EQ(args, (Strings{"--add-opens=java.base/java.lang.invoke=ALL-UNNAMED", "--add-opens",
                           "java.base/java.util.jar=ALL-UNNAMED"}));
  ensure_forge_safe_opens(args);
  EXPECT_EQ(args.size(), 3u);
}

TEST(JvmLists, IgnoreListGetsTheVanillaJarOnce) {
  Strings args{"-Dx=1", "-DignoreList=bootstraplauncher,securejarhandler,${version_name}.jar",
               "-DignoreList=other"};
  ensure_forge_ignore_list_includes_vanilla_client_jar(args, "1.20.1");
  // The unfilled ${version_name}.jar does not count as the vanilla jar, so the real name is
  // appended. Only the first ignore list is touched.
  EXPECT_EQ(args[1],
            "-DignoreList=bootstraplauncher,securejarhandler,${version_name}.jar,1.20.1.jar");
  EXPECT_EQ(args[2], "-DignoreList=other");
  const Strings once = args;
  ensure_forge_ignore_list_includes_vanilla_client_jar(args, "1.20.1");
  EXPECT_EQ(args, once);
  // Without an ignore list, none is created.
  Strings none{"-Dx=1"};
  ensure_forge_ignore_list_includes_vanilla_client_jar(none, "1.20.1");
  EXPECT_EQ(none, Strings{"-Dx=1"});
}

TEST(GameLists, StripQuickPlayAndServerFlags) {
  // A flag takes its value along unless another flag follows: --quickPlayRealms leaves
  // "--username" alone, yet the single "-" is a value and goes. Loose quick play placeholders go
  // too.
  EXPECT_EQ(strip_quick_play_game_args({"--quickPlayPath", "${quickPlayPath}", "--quickPlayRealms",
                                        "--username", "Steve", "${quickPlaySingleplayer}",
                                        "--quickPlaySingleplayer", "-", "--quickPlayMultiplayer"}),
            (Strings{"--username", "Steve"}));
  EXPECT_EQ(strip_legacy_server_args({"--server", "a", "--port", "--width", "854", "--server"}),
            (Strings{"--width", "854"}));
  // The reverse selection: only server and quick play arguments stay, in their old order.
  EXPECT_EQ(join_related_game_args({"--username", "x", "--server", "h", "--port", "--quickPlayPath",
                                    "p", "${quickPlayRealms}"}),
            (Strings{"--server", "h", "--port", "--quickPlayPath", "p", "${quickPlayRealms}"}));
}

// The last colon splits host from port, but only if a host precedes it and digits alone follow;
// otherwise the address stays whole with port 25565. An empty port, as in "mc.example.org:", drops
// the colon and takes the default.
TEST(GameLists, SplitServerAddress) {
  struct Case {
    const char* address;
    ServerAddress expected;
  } cases[] = {
      {"mc.example.org", {"mc.example.org", "25565"}},
      {"mc.example.org:25570", {"mc.example.org", "25570"}},
      {"mc.example.org:25a70", {"mc.example.org:25a70", "25565"}},
      {":25570", {":25570", "25565"}},
      {"[::1]:25570", {"[::1]", "25570"}},
      {"::1", {":", "1"}},
      {"mc.example.org:", {"mc.example.org", "25565"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(split_server_address(c.address), c.expected);
  }
}

// Support starts at 1.20, and 26.1 passes on its major number although its minor is below 20. If
// the base id is no release number, as with "24w14a" or "x", the version id is tried; if neither
// reads, the answer is no. Plus signs and outer spaces are accepted, and text from the dash on is
// ignored.
TEST(GameLists, QuickPlayMultiplayerVersions) {
  struct Case {
    const char* version;
    const char* base;
    bool expected;
  } cases[] = {
      {"1.20", "1.20", true},
      {"1.20.1", "1.20.1", true},
      {"26.1", "26.1", true},
      {"1.19.4", "1.19.4", false},
      {"1.21", "24w14a", true},
      {"24w14a", "24w14a", false},
      {"fabric-loader-1", "fabric-loader-1", false},
      {"+1.+20", "x", true},
      {" 1.20 -pre1", "x", true},
      {"1.20", "1.19.4", false},  // the base id decides when it reads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " / " + c.base);
    EXPECT_EQ(version_supports_quick_play_multiplayer(c.version, c.base), c.expected);
  }
}

}  // namespace
