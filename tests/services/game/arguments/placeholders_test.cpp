/*
 * Follows launch argument templates from their ${key} form to the text the game receives. Most
 * tests start from one shared set of sample values, change a few fields and compare the filled
 * text. Others cover the old single-string argument form, the fields a Microsoft sign-in
 * overwrites and the path of the quick play log. The last test runs published version documents
 * through reading, rule resolution and filling, and looks for keys left over.
 */
#include "services/game/arguments/placeholders.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "json/record.hpp"
#include "services/game/arguments/rules.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace {

using namespace services::game::arguments;
using Strings = std::vector<std::string>;

// Fields not set here keep their defaults, and tests rely on that: there is no join address, no
// Microsoft session and no game_assets folder. The session text repeats the token and the undashed
// uuid by hand, so change the three together. The space in game_dir matters to the splitting test.
LaunchPlaceholderValues sample() {
  LaunchPlaceholderValues v;
  v.game_dir = "/games/My Pack";
  v.natives_dir = "/v/natives";
  v.classpath = "a.jar:b.jar";
  v.library_dir = "/libs";
  v.assets_dir = "/assets";
  v.assets_index_name = "17";
  v.version_name = "1.21";
  v.player_name = "Steve";
  v.auth_uuid = "0a1b2c3d-0000-1111-2222-333344445555";
  v.uuid = "0a1b2c3d000011112222333344445555";
  v.access_token = "SECRET-TOKEN";
  v.user_type = "mojang";
  v.session = "token:SECRET-TOKEN:0a1b2c3d000011112222333344445555";
  v.quick_play_path = "/games/My Pack/quickPlay/qrnl-log.json";
  return v;
}

// Several spellings map to one value, and a repeated key is filled each time. Without a join
// address the quick play keys become empty, even ${quickPlayPath}, whose value is set. Unknown or
// unclosed keys stay as written, and in "$${gameDir}}" the outer "$" and "}" survive as plain
// text.
TEST(ReplaceLaunchPlaceholders, EveryKey) {
  LaunchPlaceholderValues v = sample();
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"${game_directory}|${gameDir}|${gameDir}", "/games/My Pack|/games/My Pack|/games/My Pack"},
      {"${natives}|${natives_directory}", "/v/natives|/v/natives"},
      {"${classpath}|${library_directory}|${classpath_separator}", "a.jar:b.jar|/libs|:"},
      {"${assetsDir}|${assets_root}|${assets_index_name}", "/assets|/assets|17"},
      {"${version_name}|${version}|${version_type}", "1.21|1.21|release"},
      {"${auth_player_name}|${username}|${userName}", "Steve|Steve|Steve"},
      {"${auth_uuid}|${uuid}",
       "0a1b2c3d-0000-1111-2222-333344445555|0a1b2c3d000011112222333344445555"},
      {"${auth_access_token}|${accessToken}", "SECRET-TOKEN|SECRET-TOKEN"},
      {"${userType}|${user_type}", "mojang|mojang"},
      {"${auth_session}", "token:SECRET-TOKEN:0a1b2c3d000011112222333344445555"},
      {"${session}=${sessionId}",
       "token:SECRET-TOKEN:0a1b2c3d000011112222333344445555="
       "token:SECRET-TOKEN:0a1b2c3d000011112222333344445555"},
      {"${clientid}|${auth_xuid}|${is_demo_user}", "quarnel4||false"},
      {"${launcher_name}/${launcher_version}", "Quarnel/2.0.0"},
      {"[${quickPlayPath}|${quickPlaySingleplayer}|${quickPlayMultiplayer}|${quickPlayRealms}]",
       "[|||]"},
      {"${resolution_width} ${unknown", "${resolution_width} ${unknown"},
      {"$${gameDir}}", "$/games/My Pack}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(replace_launch_placeholders(c.text, v), c.expected);
  }
  // From here the same object is changed step by step, so these checks must stay after the table,
  // which expects empty quick play keys and the default client id.
  v.join_address = "mc.example.org:25570";
  v.microsoft_session = true;
  v.microsoft_client_id = "11111111-2222-3333-4444-555555555555";
  EXPECT_EQ(replace_launch_placeholders("${quickPlayPath} ${quickPlayMultiplayer} ${clientid}", v),
            "/games/My Pack/quickPlay/qrnl-log.json mc.example.org:25570 "
            "11111111-2222-3333-4444-555555555555");
  // A known key with no value becomes empty text, unlike an unknown key, which is left in place.
  v.assets_index_name.reset();
  EXPECT_EQ(replace_launch_placeholders("<${assets_index_name}>", v), "<>");
}

// A value that looks like a key must stay literal: a name or folder chosen by the user must not
// pull the token (or anything else) into another argument.
TEST(ReplaceLaunchPlaceholders, ValuesAreNeverScannedAgain) {
  // Each changed field holds text that is itself a valid key. A second pass, or one replacement
  // per key over the whole string, would turn the folder into "/instances/SECRET-TOKEN".
  LaunchPlaceholderValues v = sample();
  v.game_dir = "/instances/${auth_access_token}";
  v.player_name = "${accessToken}${session}";
  v.version_name = "${gameDir}";
  EXPECT_EQ(replace_launch_placeholders("--gameDir=${gameDir}", v),
            "--gameDir=/instances/${auth_access_token}");
  EXPECT_EQ(replace_launch_placeholders("${auth_player_name}", v), "${accessToken}${session}");
  EXPECT_EQ(replace_launch_placeholders("${version}", v), "${gameDir}");
  // The old form must hold to the same rule, since it fills each piece after splitting.
  EXPECT_EQ(
      expand_legacy_arguments("--username ${auth_player_name} --gameDir ${game_directory}", v),
      (Strings{"--username", "${accessToken}${session}", "--gameDir",
               "/instances/${auth_access_token}"}));
}

TEST(ExpandLegacyArguments, SplitsBeforeFilling) {
  const LaunchPlaceholderValues v = sample();
  // Splitting comes first, so "/games/My Pack" stays one argument despite its space; filling first
  // would give "/games/My" and "Pack". Runs of spaces, tabs and newlines leave no empty pieces.
  EXPECT_EQ(expand_legacy_arguments("  --username ${auth_player_name}  --gameDir\t${gameDir}\n", v),
            (Strings{"--username", "Steve", "--gameDir", "/games/My Pack"}));
  // U+3000 IDEOGRAPHIC SPACE and U+00A0 are white space too; "é" is not.
  EXPECT_EQ(expand_legacy_arguments("a\u3000b\u00a0\u00e9", v), (Strings{"a", "b", "\u00e9"}));
  EXPECT_EQ(expand_legacy_arguments(" \t ", v), Strings{});
}

// A uuid of 32 digits gets dashes in groups of 8-4-4-4-12 for auth_uuid and stays plain in uuid; a
// dashed one is turned the other way. The 31-digit row has no valid grouping and is passed through
// to both.
TEST(ApplyMsSession, DashesAndSessionText) {
  struct Case {
    const char* uuid;
    const char* auth_uuid;
    const char* undashed;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef", "01234567-89ab-cdef-0123-456789abcdef",
       "0123456789abcdef0123456789abcdef"},
      {"01234567-89ab-cdef-0123-456789abcdef", "01234567-89ab-cdef-0123-456789abcdef",
       "0123456789abcdef0123456789abcdef"},
      {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcde",
       "0123456789abcdef0123456789abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uuid);
    // A fresh sample per row, so that nothing carried over from the row before can satisfy a
    // check.
    LaunchPlaceholderValues v = sample();
    apply_ms_session(v, "Alex", c.uuid, "MC-TOKEN");
    EXPECT_EQ(v.player_name, "Alex");
    EXPECT_EQ(v.auth_uuid, c.auth_uuid);
    EXPECT_EQ(v.uuid, c.undashed);
    EXPECT_EQ(v.access_token, "MC-TOKEN");
    EXPECT_EQ(v.user_type, "msa");
    EXPECT_TRUE(v.microsoft_session);
    // The session text is rebuilt from the new token and the undashed uuid; keeping the sample's
    // would pair the new player with the old token.
    EXPECT_EQ(v.session, std::string("token:MC-TOKEN:") + c.undashed);
  }
}

TEST(QuickPlayLogPath, UnderTheGameFolderWithForwardSlashes) {
  EXPECT_EQ(quick_play_log_path("/games/pack"), "/games/pack/quickPlay/qrnl-log.json");
  // Backslashes are converted whatever the host, because the expected text is the same on each
  // platform.
  EXPECT_EQ(quick_play_log_path("C:\\games\\pack"), "C:/games/pack/quickPlay/qrnl-log.json");
}

// Version documents exactly as the game's maker publishes them: the game must receive no key
// left unfilled.
services::game::version_types::VersionDetail published_document(const char* name) {
  // The documents are read from the source tree through a path macro, so the working directory of
  // the test run does not matter.
  const std::string text = fakes::read_file(std::filesystem::path(QUARNEL_PROJECT_DIR) /
                                            "tests/data/version-documents" / name);
  auto detail = ::json::read<services::game::version_types::VersionDetail>(text);
  // The error text is only evaluated when the check fails, which is the only time there is one to
  // read. The check does not stop the test, hence the empty document as a fallback below.
  EXPECT_TRUE(detail.has_value()) << detail.error();
  return detail.value_or(services::game::version_types::VersionDetail{});
}

std::string value_after(const Strings& args, const std::string& flag) {
  // Written as i + 1 < size because size() - 1 would wrap around on an empty list. A flag in last
  // place has no value and counts as missing.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == flag) return args[i + 1];
  // Returned as text so that a failed comparison names the absent flag.
  return "<" + flag + " missing>";
}

void expect_all_filled(const Strings& args) {
  for (const auto& arg : args) EXPECT_EQ(arg.find("${"), std::string::npos) << arg;
}

TEST(ReplaceLaunchPlaceholders, EveryKeyOfThePublishedDocumentsIsFilled) {
  LaunchPlaceholderValues v = sample();
  v.game_assets = "/games/My Pack/resources";

  // 1.7.2 to 1.8.9: the game reads "--userProperties" as JSON.
  const Strings legacy =
      expand_legacy_arguments(*published_document("1.8.9.json").minecraftArguments, v);
  expect_all_filled(legacy);
  EXPECT_EQ(value_after(legacy, "--userProperties"), "{}");
  EXPECT_EQ(value_after(legacy, "--assetsDir"), "/assets");

  // Kept in a named variable because the loop below holds pointers to its lists.
  const auto modern = published_document("1.20.1.json");
  // Rules are resolved for the machine running the test with default features, so only arguments
  // that apply there are checked.
  for (const auto* list : {&modern.arguments.jvm, &modern.arguments.game})
    for (const auto& arg : resolve_arguments(*list, LaunchFeatures{}, platform::host()))
      EXPECT_EQ(replace_launch_placeholders(arg, v).find("${"), std::string::npos) << arg;

  // Up to 1.6 the assets folder is the one laid out by name; without one, the assets root.
  const Strings beta =
      expand_legacy_arguments("${auth_player_name} ${auth_session} --assetsDir ${game_assets}", v);
  EXPECT_EQ(beta, (Strings{"Steve", v.session, "--assetsDir", "/games/My Pack/resources"}));
  // An empty folder name, not a missing key, triggers the fallback to assets_dir.
  v.game_assets.clear();
  EXPECT_EQ(replace_launch_placeholders("${game_assets}", v), "/assets");
}

}  // namespace
