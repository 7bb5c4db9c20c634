/*
 * Checks how the list of enabled resource packs in the game's options.txt is read, written and
 * renamed, and the list operations that need no file. The file tests put exact text into a
 * temporary folder, call one function on the path and compare the result byte by byte. A pack file
 * appears in the list as "file/" plus its name, or sometimes bare, while built-in packs such as
 * "vanilla" are not files; most list operations turn on that difference.
 */
#include "services/game/options_txt/resource_packs.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace opts = services::game::options_txt;
using opts::PackIds;

// Lines of a real options.txt around the pack list.
constexpr const char* kHead = "version:3465\nautoJump:false\n";
// Ends with a line break, so a pack line appended after it starts on a line of its own.
constexpr const char* kTail = "lang:ru_ru\nsoundCategory_master:1.0\n";

TEST(ResourcePacks, ReadsTheFirstUsableLine) {
  struct Case {
    const char* name;
    std::string text;
    PackIds ids;
  } cases[] = {
      {"json",
       std::string(kHead) + "resourcePacks:[\"vanilla\",\"file/a.zip\"]\n" + kTail,
       {"vanilla", "file/a.zip"}},
      {"single quotes", "resourcePacks:['vanilla','file/a.zip']\n", {"vanilla", "file/a.zip"}},
      {"empty value stops", "resourcePacks:\nresourcePacks:[\"file/b.zip\"]\n", {}},
      {"indented, CRLF", "  resourcePacks:[\"file/c.zip\"]\r\nlang:en\r\n", {"file/c.zip"}},
      {"broken then good", "resourcePacks:[oops\nresourcePacks:[\"file/d.zip\"]\n", {"file/d.zip"}},
      {"trailing text fails the line", "resourcePacks:[\"x\"] junk\n", {}},
      {"no line", kTail, {}},
      {"the game's escapes",
       "resourcePacks:[\"file/Bob\\u0027s \\ud83c\\udf1f.zip\"]\n",
       {"file/Bob's \U0001F31F.zip"}},
  };
  fakes::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::write_file(dir / "options.txt", c.text);
    auto ids = opts::read_resource_packs(dir / "options.txt");
    ASSERT_TRUE(ids) << ids.error();
    EXPECT_EQ(*ids, c.ids);
  }
  // A missing file is no error but an empty list, unlike a file with unreadable bytes, which
  // fails.
  auto missing = opts::read_resource_packs(dir / "none.txt");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
}

TEST(ResourcePacks, WritesOnlyThePackLine) {
  fakes::TempDir dir;
  const auto file = dir / "options.txt";
  // Writing creates the file if there is none, and quotes inside a name are escaped.
  ASSERT_TRUE(opts::write_resource_packs(file, {"vanilla", "file/a \"b\".zip"}));
  EXPECT_EQ(fakes::read_file(file), "resourcePacks:[\"vanilla\",\"file/a \\\"b\\\".zip\"]\n");

  // Only the first pack line is replaced, and it loses its indent; the second, with "y", stays as
  // it was. Line ends all become "\n", and the last line, which had none, gets one.
  fakes::write_file(
      file, "version:3465\r\n   resourcePacks:[\"x\"]\r\nresourcePacks:[\"y\"]\r\nlang:ru_ru");
  ASSERT_TRUE(opts::write_resource_packs(file, {"file/Ж.zip"}));
  EXPECT_EQ(fakes::read_file(file),
            "version:3465\nresourcePacks:[\"file/Ж.zip\"]\nresourcePacks:[\"y\"]\nlang:ru_ru\n");

  // With no pack line to replace, one is added at the end, even for an empty list.
  fakes::write_file(file, kTail);
  ASSERT_TRUE(opts::write_resource_packs(file, {}));
  EXPECT_EQ(fakes::read_file(file), std::string(kTail) + "resourcePacks:[]\n");
  // Replaced whole: no temporary or backup file stays beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(ResourcePacks, ARenamedPackKeepsItsPlaces) {
  fakes::TempDir dir;
  const auto file = dir / "options.txt";
  ASSERT_TRUE(opts::rename_resource_pack(file, "a.zip", "b.zip"));
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing named it, nothing written";

  // Both lists name the pack and both must follow the rename, each entry keeping its position. The
  // "\r\n" after the first list comes out as "\n".
  fakes::write_file(file, std::string(kHead) +
                              "resourcePacks:[\"vanilla\",\"file/a.zip\",\"file/x.zip\"]\r\n"
                              "incompatibleResourcePacks:[\"file/a.zip\"]\n" +
                              kTail);
  ASSERT_TRUE(opts::rename_resource_pack(file, "a.zip", "b.zip"));
  EXPECT_EQ(fakes::read_file(file),
            std::string(kHead) +
                "resourcePacks:[\"vanilla\",\"file/b.zip\",\"file/x.zip\"]\n"
                "incompatibleResourcePacks:[\"file/b.zip\"]\n" +
                kTail);
}

TEST(ResourcePacks, UnreadableFileFails) {
  fakes::TempDir dir;
  // The byte 0xFF cannot occur in UTF-8, so the text cannot be decoded.
  fakes::write_file(dir / "options.txt", "resourcePacks:[\"\xff\"]\n");
  auto ids = opts::read_resource_packs(dir / "options.txt");
  ASSERT_FALSE(ids);
  EXPECT_TRUE(ids.error().starts_with("Не удалось прочитать options.txt: ")) << ids.error();
  // Writing keeps the file's other lines and so has to read them first; it fails on the same
  // bytes.
  EXPECT_FALSE(opts::write_resource_packs(dir / "options.txt", {}));
}

TEST(ResourcePacks, FileNameOfAnId) {
  // Blanks around the id are dropped before the "file/" prefix is taken off. Without the prefix,
  // "pack.zip" still counts as a file name, while built-in names and ids with another prefix give
  // none.
  struct Case {
    const char* id;
    std::optional<std::string> name;
  } cases[] = {{"file/", std::nullopt},       {"  file/a b.zip  ", "a b.zip"},
               {"fabric/x", std::nullopt},    {"pack.zip", "pack.zip"},
               {"vanilla", std::nullopt},     {"programmer_art", std::nullopt},
               {"file/../x.zip", "../x.zip"}, {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(opts::resource_pack_filename_from_options_id(c.id), c.name);
  }
}

TEST(ResourcePacks, ListOperations) {
  EXPECT_EQ(opts::add_resource_pack_to_options({"vanilla"}, "a.zip"),
            (PackIds{"vanilla", "file/a.zip"}));
  // Adding a pack that is already listed changes nothing, so no duplicate arises.
  EXPECT_EQ(opts::add_resource_pack_to_options({"vanilla", "file/a.zip"}, "a.zip"),
            (PackIds{"vanilla", "file/a.zip"}));
  // Both spellings of the pack go, the prefixed and the bare one.
  EXPECT_EQ(
      opts::remove_resource_pack_from_options({"vanilla", "file/a.zip", "a.zip", "b"}, "a.zip"),
      (PackIds{"vanilla", "b"}));
  // Both spellings of a.zip become "file/b.zip", which is listed already; the three equal entries
  // shrink to one at the first of their places.
  EXPECT_EQ(opts::rename_resource_pack_in_options(
                {"vanilla", "file/a.zip", "a.zip", "file/b.zip", "file/c.zip"}, "a.zip", "b.zip"),
            (PackIds{"vanilla", "file/b.zip", "file/c.zip"}));
  // Built-in packs keep their order and come first. Pack files are then taken from the given names
  // alone, so "bare.zip" is dropped and the new b.zip is added; the names b, a end up as a, b.
  EXPECT_EQ(opts::merge_resource_pack_order({"vanilla", "file/a.zip", "programmer_art", "bare.zip"},
                                            {"b.zip", "a.zip"}),
            (PackIds{"vanilla", "programmer_art", "file/a.zip", "file/b.zip"}));

  EXPECT_FALSE(opts::resource_pack_enabled_in_options({}, "a.zip"));
  EXPECT_FALSE(opts::resource_pack_enabled_in_options({"file/b.zip"}, "a.zip"));
  // The bare spelling counts as enabled too.
  EXPECT_TRUE(opts::resource_pack_enabled_in_options({"file/b.zip", "a.zip"}, "a.zip"));
}

}  // namespace
