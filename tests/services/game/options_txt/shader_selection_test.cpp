/*
 * Checks how a chosen shader pack is stored in two files of a game folder, config/iris.properties
 * and optionsshaders.txt. The Properties tests pass text straight to the functions that find,
 * escape, unescape and replace one key's value. The ShaderSelection tests go through those files
 * in a temporary folder: they write or seed them, call read, write, clear or rename with the
 * folder's path, and then compare the bytes or the selection read back. The two files follow
 * different rules for repeated keys and for switching shaders off, and the cases pin both.
 */
#include "services/game/options_txt/shader_selection.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "services/game/options_txt/properties.hpp"

namespace {

namespace opts = services::game::options_txt;

TEST(Properties, UpsertEscapesAndReplacesEveryLine) {
  EXPECT_EQ(opts::upsert_properties_key("a=1\nshaderPack=x\nshaderPack=y", "shaderPack", "Ж.zip"),
            "a=1\nshaderPack=\\u0416.zip\nshaderPack=\\u0416.zip\n");
  // A missing key is appended and CRLF becomes LF, while the spacing of "b = 2" stays. U+1F600
  // does not fit in 16 bits and becomes the surrogate pair d83d de00; the spaces, =, # and !
  // inside the value are left bare.
  EXPECT_EQ(opts::upsert_properties_key("# c\r\nb = 2\r\n", "shaderPack", "a\\b\t😀 = #!"),
            "# c\nb = 2\nshaderPack=a\\\\b\\t\\ud83d\\ude00 = #!\n");
  EXPECT_EQ(opts::upsert_properties_key("", "k", ""), "k=\n");
  // A commented-out line is not the key's line: it stays as it is and a real one is added after
  // it.
  EXPECT_EQ(opts::upsert_properties_key("#shaderPack=x\n", "shaderPack", "y"),
            "#shaderPack=x\nshaderPack=y\n");
}

TEST(Properties, ValuesOfLines) {
  // The line is split at its first =, so a later one belongs to the value; blanks around key and
  // value are trimmed.
  EXPECT_EQ(opts::parse_properties_value("  shaderPack =  a=b  ", "shaderPack"), "a=b");
  // An empty value is still a value, distinct from the nullopt of a line that does not hold the
  // key.
  EXPECT_EQ(opts::parse_properties_value("shaderPack=", "shaderPack"), "");
  EXPECT_EQ(opts::parse_properties_value("! shaderPack=x", "shaderPack"), std::nullopt);
  EXPECT_EQ(opts::parse_properties_value("shaderpack=x", "shaderPack"), std::nullopt);
  EXPECT_EQ(opts::parse_properties_value("shaderPack x", "shaderPack"), std::nullopt);

  struct Case {
    const char* raw;
    std::string value;
  } unescapes[] = {{"My\\u0020Pack.zip", "My Pack.zip"},
                   {"a\\u12", "a\x12"},
                   {"a\\uZZZZb", "ab"},
                   {"\\ud800x", "x"},
                   {"\\u+41", "A"},
                   {"a\\", "a\\"},
                   {"\\n\\t\\q\\\\", "\n\tq\\"},
                   {"\\u0416", "Ж"},
                   {"Complementary \\ud83c\\udf1f.zip", "Complementary \U0001F31F.zip"},
                   {"\\uD83C\\uDF1F\\uD83D\\uDE00", "\U0001F31F\U0001F600"},
                   {"\\ud83cx", "x"},
                   {"\\ud83c\\u0041", "A"},
                   {"\\udf1f\\ud83c", ""}};
  for (const Case& c : unescapes) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(opts::unescape_properties_value(c.raw), c.value);
  }
  // OFF and (internal) both mean that no pack is chosen; OFF is matched after trimming and in any
  // letter case.
  EXPECT_EQ(opts::normalize_shader_pack_name("  OfF "), std::nullopt);
  EXPECT_EQ(opts::normalize_shader_pack_name("(internal)"), std::nullopt);
  EXPECT_EQ(opts::normalize_shader_pack_name(" x.zip "), "x.zip");
}

// An Iris file that exists decides alone, even when it names no pack. There the last shaderPack
// line wins and shaders count as enabled unless enableShaders says otherwise; in
// optionsshaders.txt the first line wins and enabled follows from a pack being named.
TEST(ShaderSelection, ReadsIrisFirstThenOptionsShaders) {
  struct Case {
    const char* name;
    std::optional<std::string> iris;
    std::optional<std::string> optionsshaders;
    std::optional<std::string> pack;
    bool enabled;
  } cases[] = {
      {"iris off", "enableShaders=FALSE\nshaderPack=x.zip\n", "shaderPack=y.zip\n", "x.zip", false},
      {"iris pack OFF", "shaderPack=OFF\n", std::nullopt, std::nullopt, true},
      {"iris last line wins", "shaderPack=a.zip\nshaderPack=My\\u0020Pack.zip\n", std::nullopt,
       "My Pack.zip", true},
      {"optionsshaders internal", std::nullopt, "shaderPack=(internal)\n", std::nullopt, false},
      {"optionsshaders first line", std::nullopt, "shaderPack=s.zip\r\nshaderPack=t.zip\n", "s.zip",
       true},
      {"optionsshaders escaped as written", std::nullopt, "shaderPack=\\u0416 \\ud83c\\udf1f.zip\n",
       "Ж \U0001F31F.zip", true},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no file of an earlier case answers for one this case
    // leaves out.
    fakes::TempDir dir;
    if (c.iris) fakes::write_file(dir / "config/iris.properties", *c.iris);
    if (c.optionsshaders) fakes::write_file(dir / "optionsshaders.txt", *c.optionsshaders);
    auto selection = opts::read_shader_pack_selection(dir.path());
    ASSERT_TRUE(selection) << selection.error();
    EXPECT_EQ(selection->shader_pack, c.pack);
    EXPECT_EQ(selection->enabled, c.enabled);
  }
}

TEST(ShaderSelection, WritesBothFilesAndClearsOnlyTheChosenPack) {
  fakes::TempDir dir;
  ASSERT_TRUE(opts::write_shader_pack_selection(dir.path(), {"Ж.zip", true}));
  EXPECT_EQ(fakes::read_file(dir / "config/iris.properties"),
            "# This file stores configuration options for Iris, such as the currently active "
            "shaderpack\nshaderPack=\\u0416.zip\nenableShaders=true\n");
  EXPECT_EQ(fakes::read_file(dir / "optionsshaders.txt"), "shaderPack=\\u0416.zip\n");

  // A name that is not the chosen one is a success that changes nothing, so the selection stays
  // enabled.
  ASSERT_TRUE(opts::clear_shader_pack_if_matches(dir.path(), "other.zip"));
  EXPECT_TRUE(opts::read_shader_pack_selection(dir.path())->enabled);

  // Clearing differs by file: Iris keeps the pack's name and has enableShaders set to false, while
  // optionsshaders.txt gets OFF in place of the name.
  ASSERT_TRUE(opts::clear_shader_pack_if_matches(dir.path(), "Ж.zip"));
  const std::string iris = fakes::read_file(dir / "config/iris.properties");
  EXPECT_NE(iris.find("shaderPack=\\u0416.zip\nenableShaders=false\n"), std::string::npos) << iris;
  EXPECT_EQ(fakes::read_file(dir / "optionsshaders.txt"), "shaderPack=OFF\n");
}

TEST(ShaderSelection, UnreadableIrisLeavesOptionsShadersAlone) {
  fakes::TempDir dir;
  // The byte 0xff occurs nowhere in valid UTF-8, so the file exists but cannot be read as text.
  fakes::write_file(dir / "config/iris.properties", "shaderPack=\xff\n");
  fakes::write_file(dir / "optionsshaders.txt", "shaderPack=a.zip\n");
  // The failure on the Iris file must come before optionsshaders.txt is touched, or the two files
  // would name different packs.
  auto written = opts::write_shader_pack_selection(dir.path(), {"b.zip", true});
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Не удалось прочитать ")) << written.error();
  EXPECT_EQ(fakes::read_file(dir / "optionsshaders.txt"), "shaderPack=a.zip\n");
}

TEST(ShaderSelection, ARenamedPackStaysChosen) {
  fakes::TempDir dir;
  fakes::write_file(dir / "config/iris.properties", "shaderPack=a.zip\nenableShaders=false\n");
  ASSERT_TRUE(opts::rename_shader_pack_if_matches(dir.path(), "other.zip", "b.zip"));
  EXPECT_EQ(fakes::read_file(dir / "config/iris.properties"),
            "shaderPack=a.zip\nenableShaders=false\n");
  // A rename replaces the name and nothing else: shaders that were switched off stay off under the
  // new name.
  ASSERT_TRUE(opts::rename_shader_pack_if_matches(dir.path(), "a.zip", "b.zip"));
  auto selection = opts::read_shader_pack_selection(dir.path());
  ASSERT_TRUE(selection) << selection.error();
  EXPECT_EQ(selection->shader_pack, "b.zip");
  EXPECT_FALSE(selection->enabled);
}

}  // namespace
