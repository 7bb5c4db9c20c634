/*
 * Checks which launch arguments survive the rules of a version's argument list for a given feature
 * set and host. Each JSON entry list goes through resolve, which wraps it in a game object, parses
 * it as VersionArguments and hands the result to resolve_arguments, so parsing and rule evaluation
 * are tested together. The features of a multiplayer join serve twice: as input when resolving
 * quick play entries and as the expected answer of launch_features_for.
 */
#include "services/game/arguments/rules.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"

namespace {

using namespace services::game::arguments;
using services::game::version_types::VersionArguments;
using Strings = std::vector<std::string>;

// The defaults stand for a launch without features on macOS arm64, the host the table's
// expectations are written for. A parse failure is recorded as a test failure before the empty
// list is returned, so a case that expects nothing still fails on malformed JSON.
Strings resolve(const std::string& game_json, const LaunchFeatures& features = {},
                const platform::Host& host = platform::macos_arm64_host()) {
  auto args = ::json::read<VersionArguments>(R"({"game": )" + game_json + "}");
  EXPECT_TRUE(args) << args.error();
  return args ? resolve_arguments(args->game, features, host) : Strings{};
}

LaunchFeatures joining() {
  LaunchFeatures f;
  f.has_quick_plays_support = f.is_quick_play_multiplayer = f.is_quick_play = true;
  return f;
}

// An entry with rules needs one that allows it: an empty list and an unknown action both drop it.
// A later matching rule overrides an earlier one, so allow followed by a disallow for osx gives
// nothing here, while a disallow for windows does not match and the allow after it passes x.
TEST(ResolveArguments, RulesOnTheDocumentedHost) {
  struct Case {
    const char* name;
    const char* entries;
    Strings expected;
  } cases[] = {
      {"plain strings keep order", R"(["a", "b"])", {"a", "b"}},
      {"empty rule list drops", R"([{"rules": [], "value": "x"}])", {}},
      {"allow then matching disallow drops",
       R"([{"rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}],
           "value": "x"}])",
       {}},
      {"disallow elsewhere then allow passes",
       R"([{"rules": [{"action": "disallow", "os": {"name": "windows"}}, {"action": "allow"}],
           "value": "x"}])",
       {"x"}},
      {"x86 arch never matches",
       R"([{"rules": [{"action": "allow", "os": {"arch": "x86"}}],
           "value": "-Xss1M"}])",
       {}},
      {"name only matches",
       R"([{"rules": [{"action": "allow", "os": {"name": "osx"}}],
           "value": "-XstartOnFirstThread"}])",
       {"-XstartOnFirstThread"}},
      {"other os name",
       R"([{"rules": [{"action": "allow", "os": {"name": "linux"}}],
           "value": "x"}])",
       {}},
      {"demo feature never",
       R"([{"rules": [{"action": "allow", "features": {"is_demo_user": true}}],
           "value": "--demo"}])",
       {}},
      {"custom resolution never",
       R"([{"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
           "value": ["--width", "${resolution_width}"]}])",
       {}},
      {"unknown feature false passes",
       R"([{"rules": [{"action": "allow", "features": {"is_something_new": false}}],
           "value": "x"}])",
       {"x"}},
      {"non-boolean feature ignored",
       R"([{"rules": [{"action": "allow", "features": {"is_demo_user": "true"}}], "value": "x"}])",
       {"x"}},
      {"features not an object impose nothing",
       R"([{"rules": [{"action": "allow", "features": [true]}], "value": "x"}])",
       {"x"}},
      {"array skips non-strings",
       R"([{"rules": [{"action": "allow"}], "value": ["a", 3, "b"]}])",
       {"a", "b"}},
      {"other value kinds give nothing",
       R"([{"rules": [{"action": "allow"}], "value": {"a": 1}}])",
       {}},
      {"unknown action has no effect", R"([{"rules": [{"action": "maybe"}], "value": "x"}])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve(c.entries), c.expected);
  }
}

TEST(ResolveArguments, QuickPlayMultiplayerOnlyWhileJoining) {
  // The placeholder is expected back unchanged, because resolving only selects arguments and does
  // not fill in their values.
  const char* entries =
      R"([{"rules": [{"action": "allow", "features": {"is_quick_play_multiplayer": true}}],
           "value": ["--quickPlayMultiplayer", "${quickPlayMultiplayer}"]},
          {"rules": [{"action": "allow", "features": {"is_quick_play_singleplayer": true}}],
           "value": "--quickPlaySingleplayer"}])";
  EXPECT_EQ(resolve(entries), Strings{});
  // Joining leaves the singleplayer feature unset, so the second entry stays out here too.
  EXPECT_EQ(resolve(entries, joining()),
            (Strings{"--quickPlayMultiplayer", "${quickPlayMultiplayer}"}));
}

TEST(LaunchFeatureFlags, SetOnlyForAJoinOnAQuickPlayVersion) {
  // Without a server there is nothing to join, so the flags stay unset even on 1.21.
  EXPECT_EQ(launch_features_for(std::nullopt, "1.21", "1.21"), LaunchFeatures{});
  EXPECT_EQ(launch_features_for("mc.example.org", "1.19.4", "1.19.4"), LaunchFeatures{});
  // The version id names a loader build, and the last argument gives the plain game version 1.21.
  EXPECT_EQ(launch_features_for("mc.example.org", "fabric-loader-0.15-1.21", "1.21"), joining());
  LaunchFeatures realms;
  realms.is_quick_play_realms = true;
  // Only the realms flag was assigned, yet the general quick play feature reads true, while the
  // multiplayer one does not follow it.
  EXPECT_TRUE(feature_value(realms, "is_quick_play"));
  EXPECT_FALSE(feature_value(realms, "is_quick_play_multiplayer"));
}

}  // namespace
