/*
 * Pins down the launch argument dump, from the text it prints to the files it lands in. The text
 * tests hand argument lists to the formatter and compare the whole result, so a changed indent,
 * line order or redaction wording fails here. The file tests share a fixture with an isolated
 * home, call the writers and then read the files back from up to three places: the game folder,
 * the launcher folder and the game root below it.
 */
#include "services/game/arguments/dump.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::game::arguments;
using Strings = std::vector<std::string>;

// A value after a token flag is swapped for a marker that only says whether there was a real one:
// "offline", "0" and an empty string count as none and give has_value=false. An argument starting
// with a dash is read as the next flag, so "-x" stays visible and no marker is printed.
TEST(FormatGameArgsForDump, RedactsSessionValues) {
  struct Case {
    const char* name;
    Strings args;
    const char* expected;
  } cases[] = {
      {"token after its flag",
       {"--username", "Steve", "--accessToken", "abc.def", "--userType", "msa"},
       "  --username\n  Steve\n  --accessToken\n  <redacted has_value=true>\n  --userType\n  msa"},
      {"offline", {"--accessToken", "offline"}, "  --accessToken\n  <redacted has_value=false>"},
      {"zero", {"--accessToken", "0"}, "  --accessToken\n  <redacted has_value=false>"},
      {"empty", {"--accessToken", ""}, "  --accessToken\n  <redacted has_value=false>"},
      {"next flag is not a value", {"--accessToken", "-x"}, "  --accessToken\n  -x"},
      {"flag at the end", {"--username", "a", "--session"}, "  --username\n  a\n  --session"},
      {"legacy session after flag",
       {"--session", "token:abc:123"},
       "  --session\n  <redacted has_value=true>"},
      {"legacy session alone", {"token:abc:123"}, "  <redacted session-token>"},
      {"user properties",
       {"--userProperties", "{}"},
       "  --userProperties\n  <redacted has_value=true>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_game_args_for_dump(c.args), c.expected);
  }
}

// The optional second argument is the token itself, which is cut out even inside other arguments:
// "--foo=xTOKENy" keeps its "x" and "y". Right after --accessToken the has_value marker replaces
// the whole value instead.
TEST(FormatGameArgsForDump, MasksTheTokenWhereverItAppears) {
  EXPECT_EQ(
      format_game_args_for_dump({"--foo=xTOKENy", "TOKEN", "--accessToken", "TOKEN"}, "TOKEN"),
      "  --foo=x<redacted>y\n  <redacted>\n  --accessToken\n  <redacted has_value=true>");
  // "offline" and "0" are no secrets: masking them would garble ordinary arguments.
  EXPECT_EQ(format_game_args_for_dump({"offline-mode"}, "offline"), "  offline-mode");
  // Both matches go, at offsets 1 and 4, and the text around them stays.
  EXPECT_EQ(mask_access_token("aTTbTT", "TT"), "a<redacted>b<redacted>");
}

class DumpFiles : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialised in declaration order, and the two paths
  // below are computed from it.
  fakes::IsolatedHome home;
  fs::path data = home.launcher_dir();
  fs::path root = home.launcher_dir() / "game";
};

TEST_F(DumpFiles, BlockedLaunchDumpInEveryPlace) {
  const fs::path game_dir = home.path() / "instances" / "pack";
  fs::create_directories(game_dir);
  // Also creates the launcher folder, since the game root lies inside it; with that, the three
  // targets can be written.
  fs::create_directories(root);
  // The address carries leading spaces, quotes and a backslash to show that it is neither trimmed
  // nor written raw.
  write_launch_auth_dump(game_dir, "1.21", std::string("  mc \"x\"\\"), "offline", "legacy", false,
                         false, "blocked_friend_world_offline");
  // In the file the address reads Some("  mc \"x\"\\"): quotes and backslashes are escaped, so the
  // value stays on one line with clear ends.
  const std::string expected =
      "version_id=1.21\n"
      "server_address=Some(\"  mc \\\"x\\\"\\\\\")\n"
      "auth_mode=offline\nuser_type=legacy\nhas_access_token=false\nauthlib_injector=false\n"
      "note=blocked_friend_world_offline\n";
  for (const fs::path& place : {game_dir, data, root})
    EXPECT_EQ(fakes::read_file(place / "qrnl-last-launch-args.txt"), expected) << place;
}

TEST_F(DumpFiles, FullDumpTextAndPlaces) {
  const fs::path game_dir = home.path() / "instances" / "pack";
  fs::create_directories(game_dir);
  fs::create_directories(data);  // the game root folder is missing: that write fails, logged
  // The two addresses differ by the outer spaces, which proves that each output line takes its own
  // field. No singleplayer flag is set here, yet the dump still prints it, as false.
  FullLaunchDump dump{
      .version_id = "1.21",
      .raw_server_address = " mc.example.org ",
      .join_address = "mc.example.org",
      .game_dir = game_dir.string(),
      .auth_mode = "ely",
      .user_type = "mojang",
      .has_access_token = true,
      .authlib_injector = true,
      .features = {.has_quick_plays_support = true,
                   .is_quick_play_multiplayer = true,
                   .is_quick_play = true},
      .game_args = {"--accessToken", "SECRET", "--server", "mc.example.org"},
      .access_token = "SECRET",
  };
  std::string log;
  const auto places =
      write_full_launch_dump(game_dir, dump, [&](std::string_view line) { log += line; });
  // An assertion rather than an expectation, because the checks below index into this list. It
  // names the targets tried, so the failed one is in it too.
  ASSERT_EQ(places, (std::vector<fs::path>{game_dir / "qrnl-last-launch-args.txt",
                                           data / "qrnl-last-launch-args.txt",
                                           root / "qrnl-last-launch-args.txt"}));
  EXPECT_EQ(fakes::read_file(places[0]),
            "version_id=1.21\nserver_address=Some(\" mc.example.org \")\n"
            "join_address=Some(\"mc.example.org\")\ngame_dir=" +
                game_dir.string() +
                "\nauth_mode=ely\nuser_type=mojang\nhas_access_token=true\nauthlib_injector=true\n"
                "features.has_quick_plays_support=true\nfeatures.is_quick_play_multiplayer=true\n"
                "features.is_quick_play_singleplayer=false\n"
                "\ngame_args:\n  --accessToken\n  <redacted has_value=true>\n  --server\n"
                "  mc.example.org\n");
  EXPECT_EQ(fakes::read_file(places[1]), fakes::read_file(places[0]));
  EXPECT_FALSE(fs::exists(places[2]));
  // The newline is part of the logged line; the callback only appends.
  EXPECT_NE(log.find("[Launch] wrote argv dump → " + places[0].string() + "\n"), std::string::npos);
  EXPECT_NE(log.find("[Launch] failed to write " + places[2].string() + ": "), std::string::npos);
  EXPECT_EQ(log.find("wrote argv dump → " + places[2].string()), std::string::npos);
}

TEST_F(DumpFiles, DuplicatePlaces) {
  // The game root as game folder is listed once; the data folder as game folder twice.
  EXPECT_EQ(launch_dump_places(root), (std::vector<fs::path>{root / "qrnl-last-launch-args.txt",
                                                             data / "qrnl-last-launch-args.txt"}));
  // The order is game folder, launcher folder, game root; only a game root equal to the game
  // folder is left out.
  EXPECT_EQ(launch_dump_places(data), (std::vector<fs::path>{data / "qrnl-last-launch-args.txt",
                                                             data / "qrnl-last-launch-args.txt",
                                                             root / "qrnl-last-launch-args.txt"}));
}

}  // namespace
