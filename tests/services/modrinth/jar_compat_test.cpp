// The game-version parser, the Fabric and Maven range rules, the mods.toml text scan and the
// whole test on real jar files.
#include "services/modrinth/jar_compat.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "services/game/install/zip_builder.hpp"

namespace {

namespace jc = services::modrinth::jar_compat;
using jc::McVersion;

// Blanks around the text and any number of lowercase "v" in front are dropped, while a capital "V"
// is refused. Major and minor must both be whole numbers, so "1.20-pre1" is no version. The patch
// is lenient: missing, "x" or too large to hold, it becomes 0, and "4-rc1" gives 4. A fourth part
// is ignored. 4294967296 is 2^32, one more than 32 unsigned bits hold, and an overflowing major
// refuses the text.
TEST(JarCompat, ParsesGameVersions) {
  struct Case {
    const char* text;
    std::optional<McVersion> want;
  };
  const Case cases[] = {{"1.20.1", McVersion{1, 20, 1}},
                        {"  v1.20 ", McVersion{1, 20, 0}},
                        {"vv1.20", McVersion{1, 20, 0}},
                        {"1.21.4-rc1", McVersion{1, 21, 4}},
                        {"1.20.x", McVersion{1, 20, 0}},
                        {"1.20.1.2", McVersion{1, 20, 1}},
                        {"1.+20", McVersion{1, 20, 0}},
                        {"1.20.99999999999", McVersion{1, 20, 0}},
                        {"1", std::nullopt},
                        {"1.20-pre1", std::nullopt},
                        {"24w14a", std::nullopt},
                        {"V1.20", std::nullopt},
                        {"", std::nullopt},
                        {"4294967296.1", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jc::parse_mc_version(c.text), c.want);
  }
}

// Each range goes through both readers, and a reader answers yes, no or nothing. Nothing means the
// range cannot be read, which callers must not take for a no.
TEST(JarCompat, FabricAndMavenRanges) {
  struct Case {
    const char* range;
    const char* game;
    std::optional<bool> fabric;
    std::optional<bool> maven;
  };
  const auto none = std::nullopt;
  // In the Fabric rows "~1.20.1" stays within 1.20 from patch 1 up, and "^1.20.1" runs on to below
  // 2.0. A bare "1.20" covers 1.20.5, but "1.20.1" is exact. One unreadable term spoils the whole
  // range: "<1.19 !1.20" gives nothing for 1.20 although its first term already fails. In the
  // Maven rows a square bracket includes its bound, a round one excludes it, and an empty side is
  // open. Sets have to be joined by a comma.
  const Case cases[] = {
      {"*", "1.20.1", true, true},
      {"~1.20.1", "1.20.1", true, none},
      {"~1.20.1", "1.20.4", true, none},
      {"~1.20.1", "1.20", false, none},
      {"~1.20.1", "1.21", false, none},
      {"^1.20", "1.20.6", true, none},
      {"^1.20", "1.21", true, none},
      {"^1.20.1", "1.21.1", true, none},
      {"^1.20.1", "1.20", false, none},
      {"^1.20.1", "2.0", false, none},
      {">=1.20 <1.21", "1.20.6", true, none},
      {">=1.20 <1.21", "1.21", false, none},
      {">= 1.20", "1.20.1", none, none},
      {"<1.19 !1.20", "1.20", none, none},
      {"1.20.x", "1.20.4", true, none},
      {"1.20.X", "1.21", false, none},
      {"1.20", "1.20.5", true, none},
      {"1.20.1", "1.20.1", true, none},
      {"1.20.1", "1.20.2", false, none},
      {"=1.20.1", "1.20.1", true, none},
      {"[1.20,1.21)", "1.20.1", none, true},
      {"[1.20,1.21)", "1.21", none, false},
      {"[1.20.1]", "1.20.1", none, true},
      {"[1.20.1]", "1.20.2", none, false},
      {"[1.20,)", "1.99", none, true},
      {"[1.20,)", "1.19.4", none, false},
      {"(,1.19.4]", "1.19.4", none, true},
      {"(,1.19.4]", "1.20", none, false},
      {"(1.20,1.21]", "1.20", none, false},
      {"[1.20,x)", "1.20.1", none, none},
      {"[]", "1.20", none, none},
      // A union of sets fits where one of them does.
      {"[1.20,1.20.6],[1.21,1.21.1]", "1.21.1", none, true},
      {"[1.20,1.20.6], [1.21,1.21.1]", "1.20.1", none, true},
      {"[1.20,1.20.6],[1.21,1.21.1]", "1.20.7", none, false},
      {"(,1.19],[1.21,x)", "1.21.5", none, none},
      {"[1.20.1] [1.21]", "1.21", none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " with " + c.game);
    const auto game = jc::parse_mc_version(c.game);
    // The version is dereferenced right after, so a row with a game version that cannot be parsed
    // has to stop the test here.
    ASSERT_TRUE(game);
    EXPECT_EQ(jc::fabric_range_supports(c.range, *game), c.fabric);
    EXPECT_EQ(jc::maven_range_supports(c.range, *game), c.maven);
  }
}

// The range is the one following the minecraft modId, so forge's "[47,)" has to be passed over.
// Single quotes and blanks around "=" are accepted, and the CR that ends the display name's line
// is not part of the name.
TEST(JarCompat, ScansModsTomlByText) {
  const std::string toml =
      "modLoader=\"javafml\"\n[[mods]]\n  displayName = \"Cool Mod\"\r\n"
      "[[dependencies.cool]]\n  modId=\"forge\"\n  versionRange=\"[47,)\"\n"
      "[[dependencies.cool]]\n  modId = 'minecraft'\n  mandatory=true\n"
      "  versionRange = \"[1.20,1.21)\"\n";
  const auto facts = jc::scan_mods_toml(toml);
  EXPECT_EQ(facts.display_name, "Cool Mod");
  EXPECT_EQ(facts.minecraft_range, "[1.20,1.21)");

  std::string far = "modId=\"minecraft\"\n";
  for (int i = 0; i < 12; ++i) far += "x=1\n";
  EXPECT_EQ(jc::scan_mods_toml(far + "versionRange=\"[1.20,)\"\n").minecraft_range, std::nullopt)
      << "more than 12 lines after the match";
  // The modId line takes 18 bytes and the filler 390, so versionRange begins past byte 400 though
  // it is just two lines further down.
  EXPECT_EQ(jc::scan_mods_toml("modId=\"minecraft\"\n" + std::string(390, '#') +
                               "\nversionRange=\"[1.20,)\"\n")
                .minecraft_range,
            std::nullopt)
      << "more than 400 bytes after the match";
  // The window limit falls inside "é": the window ends before it, and nothing fails.
  const std::string multibyte = "modId=\"minecraft\"\nversionRange=\"[1.20,)\"\n#";
  // "é" is two bytes in UTF-8. With 399 bytes in front of it, a cut at 400 would fall between
  // them.
  std::string padded = multibyte + std::string(400 - multibyte.size() - 1, 'a') + "é";
  EXPECT_EQ(jc::scan_mods_toml(padded).minecraft_range, "[1.20,)");
}

class JarFiles : public testing::Test {
 protected:
  // Writes the entries as a real zip, so the tests go through opening and unpacking as well. A
  // name used twice in one test would overwrite the first jar.
  std::filesystem::path jar(const std::string& name,
                            const std::vector<install_test::ZipEntry>& entries) {
    const auto path = dir / name;
    fakes::write_file(path, install_test::make_zip(entries));
    return path;
  }
  // googletest builds a new fixture for each test, so no jar is carried over from one test to the
  // next.
  fakes::TempDir dir;
};

TEST_F(JarFiles, DecidesFromFabricThenTomlAndNamesTheDecidingFile) {
  // The two files disagree about 1.21: "~1.20.1" refuses it and "[1.0,2.0)" accepts it. A refusal
  // therefore proves that fabric.mod.json decided, as does the trimmed name "Sodium".
  const auto fabric =
      jar("f.jar", {{"fabric.mod.json", R"({"name":" Sodium ","depends":{"minecraft":"~1.20.1"}})"},
                    {"META-INF/mods.toml",
                     "displayName=\"Other\"\nmodId=\"minecraft\"\n"
                     "versionRange=\"[1.0,2.0)\"\n"}});
  auto verdict = jc::jar_supports_game_version(fabric, "1.21");
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->supported);
  EXPECT_EQ(verdict->display_name, "Sodium");
  EXPECT_TRUE(jc::jar_supports_game_version(fabric, "1.20.4")->supported);

  // A list value for "minecraft" and a capitalised key: the string under "Minecraft" counts.
  const auto capital = jar(
      "c.jar", {{"fabric.mod.json", R"({"depends":{"minecraft":[">=1"],"Minecraft":"1.19.x"}})"}});
  verdict = jc::jar_supports_game_version(capital, "1.20.1");
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->supported);
  // A jar without a name still gets a verdict; the name is simply absent.
  EXPECT_EQ(verdict->display_name, std::nullopt);

  // Undecidable Fabric range: the TOML decides and its displayName is reported.
  const auto both =
      jar("b.jar", {{"fabric.mod.json", R"({"name":"F","depends":{"minecraft":">= 1.20"}})"},
                    {"META-INF/neoforge.mods.toml",
                     "displayName=\"Neo\"\n[[dependencies.n]]\nmodId=\"minecraft\"\n"
                     "versionRange=\"[1.20.1]\"\n"}});
  // ">= 1.20" has a blank after its operator and cannot be read, so "[1.20.1]" is asked, and it
  // refuses 1.20.2.
  verdict = jc::jar_supports_game_version(both, "1.20.2");
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->supported);
  EXPECT_EQ(verdict->display_name, "Neo");
}

// These checks are on the optional itself: empty means no verdict, which is different from a
// verdict whose supported is false.
TEST_F(JarFiles, CannotTellForBareRangesSnapshotsAndBrokenFiles) {
  // A bare "1.20.1" without brackets gives nothing from the Maven reader, even for the very same
  // game version.
  const auto bare =
      jar("bare.jar", {{"META-INF/mods.toml", "modId=\"minecraft\"\nversionRange=\"1.20.1\"\n"}});
  EXPECT_FALSE(jc::jar_supports_game_version(bare, "1.20.1"));
  // "*" fits every version, but "24w14a" does not parse, so the range is of no use.
  const auto fabric = jar("f.jar", {{"fabric.mod.json", R"({"depends":{"minecraft":"*"}})"}});
  EXPECT_FALSE(jc::jar_supports_game_version(fabric, "24w14a"));
  fakes::write_file(dir / "text.jar", "not a zip");
  // A file that is no zip and a path that does not exist both end as no verdict, with no
  // exception.
  EXPECT_FALSE(jc::jar_supports_game_version(dir / "text.jar", "1.20.1"));
  EXPECT_FALSE(jc::jar_supports_game_version(dir / "missing.jar", "1.20.1"));
  // An entry beyond the metadata bound counts as absent.
  const auto huge = jar("huge.jar", {{"fabric.mod.json", R"({"depends":{"minecraft":"1.19"}})" +
                                                             std::string(17 << 20, ' ')}});
  // The JSON is followed by 17 << 20 spaces, 17 MiB, and would still be valid. Were it read,
  // "1.19" would give a verdict of unsupported, and the optional would not be empty.
  EXPECT_FALSE(jc::jar_supports_game_version(huge, "1.20.1"));
}

}  // namespace
