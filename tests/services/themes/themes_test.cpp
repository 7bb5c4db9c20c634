// Themes in an isolated data folder: real ZIP archives imported, listed, read and deleted.
#include "services/themes/themes.hpp"

#include <gtest/gtest.h>

#include <random>

#include "fakes/peak_memory.hpp"
#include "fakes/recording_opener.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"
#include "services/game/install/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;
namespace themes = services::themes;

// Gives each test its own launcher folder, so themes left by one test cannot appear in another's
// listing.
class Themes : public ::testing::Test {
 protected:
  fs::path themes_dir() const { return home.launcher_dir() / "themes"; }
  // Writes the archive into the home, outside the themes folder. The name matters, since an
  // imported theme gets its id from the archive's file name, and reusing a name makes the next
  // import a reimport.
  fs::path archive(const std::string& name, const std::vector<install_test::ZipEntry>& entries) {
    const fs::path path = home / name;
    fakes::write_file(path, install_test::make_zip(entries));
    return path;
  }
  fakes::IsolatedHome home;
};

TEST_F(Themes, ImportsTheFolderHoldingThemeJsonAndSkipsEntriesThatClimbOut) {
  // The folder with theme.json becomes the theme's root, so "Neon/img/bg.png" lands as
  // "img/bg.png" and a backslash counts as a separator. LICENSE lies outside that folder and keeps
  // its own path. Without the prefix, "Neon//abs.css" would be the absolute path "/abs.css".
  const fs::path zip =
      archive("Neon.zip", {{"Neon/", ""},
                           {"Neon\\theme.json", R"({"name":"Neon","author":"A","license":"MIT"})"},
                           {"Neon/style.css", "body{}"},
                           {"Neon/img/bg.png", "png"},
                           {"LICENSE", "text"},
                           {"Neon/../../evil.css", "x"},
                           {"Neon/a..b.png", "x"},
                           {"Neon//abs.css", "x"}});
  // Entries with unacceptable paths are passed over one by one; they do not fail the import.
  auto info = themes::import_theme_zip(zip);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(*info, (themes::ThemeInfo{"Neon", "Neon", "A", "", ""}));
  const fs::path folder = themes_dir() / "Neon";
  EXPECT_EQ(fakes::read_file(folder / "img/bg.png"), "png");
  EXPECT_EQ(fakes::read_file(folder / "LICENSE"), "text");
  // Two dots anywhere in a name are enough to skip the entry, even where, as here, they do not
  // climb out of the folder.
  EXPECT_FALSE(fs::exists(folder / "a..b.png"));
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "evil.css"));
  EXPECT_FALSE(fs::exists(folder / "abs.css"));

  // A second import writes over the same folder; a file added in between stays.
  fakes::write_file(folder / "mine.txt", "kept");
  // The reimport merges into the existing folder instead of replacing it, so files that the
  // archive does not have are kept.
  ASSERT_TRUE(themes::import_theme_zip(zip));
  EXPECT_EQ(fakes::read_file(folder / "mine.txt"), "kept");
}

TEST_F(Themes, ImportWritesPlainFilesOnlyAndNeverThroughALinkOutOfTheTheme) {
  const fs::path outside = home / "outside";
  fs::create_directories(outside);
  // The theme folder exists before the import and bears the archive's name, so the import writes
  // into a folder where "img" already leads elsewhere.
  fs::create_directories(themes_dir() / "Linked");
  fs::create_directory_symlink(outside, themes_dir() / "Linked" / "img");
  // The two extra levels, "deep/er", would have to be created before the file. That is how the
  // test catches a check made only when the file itself is opened.
  const fs::path zip = archive(
      "Linked.zip", {{"theme.json", "{}"}, {"style.css", "a{}"}, {"img/deep/er/x.png", "escaped"}});
  auto info = themes::import_theme_zip(zip);
  ASSERT_FALSE(info);
  // The error names the entry by its path within the theme, and the whole import fails rather than
  // skipping it.
  EXPECT_NE(info.error().find("Не удалось создать файл img/deep/er/x.png"), std::string::npos);
  // Not even the folders of the entry are made through the link.
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(Themes, ABombLeavesNoThemeAndAReimportLeavesTheOldOne) {
  // Past the ratio-free 4 MiB and some thousand times its compressed size.
  const std::string bomb(5u << 20, ' ');
  // The two small files come before the bomb in the archive, so the refusal strikes when part of
  // the theme has already been unpacked. None of it may remain.
  auto refused = themes::import_theme_zip(
      archive("Bomb.zip", {{"theme.json", "{}"}, {"style.css", "a{}"}, {"img/huge.png", bomb}}));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(
      "Не удалось записать файл img/huge.png: архив Bomb.zip при распаковке превышает свой "
      "размер ("))
      << refused.error();
  EXPECT_FALSE(fs::exists(themes_dir() / "Bomb"));

  ASSERT_TRUE(themes::import_theme_zip(
      archive("Neon.zip", {{"theme.json", R"({"name":"Neon"})"}, {"style.css", "old{}"}})));
  // The new theme.json and style.css precede the bomb, so writing them straight over the old ones
  // would have lost "old{}" before the failure came.
  ASSERT_FALSE(themes::import_theme_zip(
      archive("Neon.zip", {{"theme.json", "{}"}, {"style.css", "new{}"}, {"a/b/huge.png", bomb}})));
  EXPECT_EQ(fakes::read_file(themes_dir() / "Neon" / "style.css"), "old{}");
  EXPECT_EQ(fakes::read_file(themes_dir() / "Neon" / "theme.json"), R"({"name":"Neon"})");
  // The exact listing also rules out an empty "a/b" folder left from the refused entry.
  EXPECT_EQ(fakes::entry_names(themes_dir() / "Neon"),
            (std::vector<std::string>{"style.css", "theme.json"}));
}

TEST_F(Themes, ImportReportsWhatTheArchiveLacks) {
  struct Case {
    std::string name;
    std::vector<install_test::ZipEntry> entries;
    std::string message;
  };
  // The checks run in steps. The first two archives lack a needed name altogether. "split" has
  // both names but in different folders, so it passes that step and fails only when read back as a
  // theme.
  const std::vector<Case> cases = {
      {"no-meta.zip", {{"style.css", ""}}, "ZIP-архив не содержит theme.json."},
      {"no-css.zip", {{"x/theme.json", "{}"}}, "ZIP-архив не содержит style.css."},
      {"split.zip",
       {{"theme.json", "{}"}, {"css/style.css", ""}},
       "Не удалось прочитать импортированную тему."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = themes::import_theme_zip(archive(c.name, c.entries));
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), c.message);
  }
  EXPECT_EQ(themes::import_theme_zip(home / "missing.zip").error(), "Файл не найден.");
  fakes::write_file(home / "junk.zip", "not a zip");
  EXPECT_TRUE(themes::import_theme_zip(home / "junk.zip")
                  .error()
                  .starts_with("Не удалось прочитать ZIP-архив: "));
  // By the time the read fails the files have been written, so the sheet is found under "css" in
  // the theme's folder.
  EXPECT_TRUE(fs::exists(themes_dir() / "split" / "css" / "style.css"));
  auto odd = themes::import_theme_zip(
      archive("Dark Blue 2.0.zip", {{"theme.json", "{}"}, {"style.css", ""}}));
  ASSERT_TRUE(odd) << odd.error();
  // The id is the archive's name without its extension, with the spaces and the dot turned into
  // '-'. Letter case is kept, unlike the id of a theme created by name.
  EXPECT_EQ(odd->id, "Dark-Blue-2-0");
}

TEST_F(Themes, ListsReadableThemesByNameAndCreatesEmptyOnes) {
  fakes::write_file(themes_dir() / "b" / "theme.json", R"({"name":"beta","version":"2"})");
  fakes::write_file(themes_dir() / "b" / "style.css", "");
  // The repeated "name" key makes this file unusable, so neither "Alpha" nor "again" may appear as
  // the theme's name.
  fakes::write_file(themes_dir() / "a" / "theme.json", R"({"name":"Alpha","name":"again"})");
  fakes::write_file(themes_dir() / "a" / "style.css", "");
  fakes::write_file(themes_dir() / "c" / "theme.json", "{}");  // no style.css: no theme
  // These bytes are not valid UTF-8. Unlike the repeated key in "a", this keeps the theme out of
  // the list altogether.
  fakes::write_file(themes_dir() / "d" / "theme.json", "\xff\xfe");
  fakes::write_file(themes_dir() / "d" / "style.css", "");

  auto created = themes::create_empty_theme("My Theme!");
  ASSERT_TRUE(created) << created.error();
  // The id is the name in lower case with the space and the '!' each turned into '-': "My Theme!"
  // gives "my-theme-". The shown name stays as typed.
  EXPECT_EQ(*created, (themes::ThemeInfo{"my-theme-", "My Theme!", "", "", "1.0"}));
  // Fixes the size of the starter style sheet in bytes, so a change to that text must be matched
  // here.
  EXPECT_EQ(fakes::read_file(themes_dir() / "my-theme-" / "style.css").size(), 239u);
  EXPECT_EQ(themes::create_empty_theme("My Theme!").error(), "Тема с таким именем уже существует.");
  // A blank name is no error. An id is generated and used as the name as well.
  auto blank = themes::create_empty_theme("   ");
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_TRUE(blank->id.starts_with("theme-"));
  EXPECT_EQ(blank->name, blank->id);

  // The order ignores letter case: a, beta, My Theme!, theme-... A plain byte comparison would put
  // the capital M first.
  auto list = themes::list_themes();
  ASSERT_TRUE(list) << list.error();
  std::vector<std::string> ids;
  for (const auto& t : *list) ids.push_back(t.id);
  // "a" has a broken theme.json (a repeated key): listed under its folder name.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "my-theme-", blank->id}));
  EXPECT_EQ((*list)[1].name, "beta");
  EXPECT_TRUE(themes::theme_exists("b"));
  EXPECT_FALSE(themes::theme_exists("c"));
  // An id that contains a path is not taken for a theme.
  EXPECT_FALSE(themes::theme_exists("../Quarnel/themes/b"));
}

// A downloaded theme's files hold whatever its maker put in: a theme.json or a style sheet past
// its bound is not read (the sheet's refusal names it and the bound), and the texts shown lose
// their control characters and are cut.
TEST_F(Themes, FilesPastTheirBoundsAreLeftUnreadAndTextsAreCleaned) {
  const std::uint64_t css_bound = infra::body_bounds::MAX_STYLE_SHEET_BYTES;
  // The file starts as a valid theme.json would and is then extended to 64 MiB, far past what is
  // read. Since "big-json" also has a style sheet, only its theme.json can keep it out of the
  // list.
  fakes::sparse_file(themes_dir() / "big-json" / "theme.json", 64 * fakes::MiB, R"({"name":"Big")");
  fakes::write_file(themes_dir() / "big-json" / "style.css", "");
  // The escapes reach the file as JSON text, because the literal is raw, and turn into control
  // characters on parsing. They are removed with nothing put in their place, so "line one\nline
  // two" is shown as "line oneline two", and the 300 letters are cut to 256.
  fakes::write_file(themes_dir() / "odd" / "theme.json",
                    R"({"name": "Odd\u0000\u0007 One", "author": ")" + std::string(300, 'a') +
                        R"(", "version": "1.0\n", "description": "line one\nline two"})");
  fakes::write_file(themes_dir() / "odd" / "style.css", "");
  fakes::write_file(themes_dir() / "big-css" / "theme.json", R"({"name": "Wide"})");
  const fs::path css = themes_dir() / "big-css" / "style.css";
  fakes::sparse_file(css, 320 * fakes::MiB, "body{}");
  fakes::write_file(themes_dir() / "full" / "theme.json", R"({"name": "Full"})");
  std::string full = "body { color: red; }";
  full.resize(css_bound, ' ');
  fakes::write_file(themes_dir() / "full" / "style.css", full);

  // Measuring starts after the test has built its own 4 MiB sheet, so only the two calls below
  // count.
  const fakes::PeakMemory peak;
  auto list = themes::list_themes();
  const auto refused = themes::get_theme_css("big-css");
  // The two oversized files come to 384 MiB together, so growth under 8 MiB shows that neither was
  // loaded before being refused.
  EXPECT_LT(peak.growth(), 8 * fakes::MiB);
  ASSERT_TRUE(list) << list.error();
  // Four folders were made and three are listed; "big-json" is the one left out.
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0], (themes::ThemeInfo{"full", "Full", "", "", ""}));
  EXPECT_EQ((*list)[1], (themes::ThemeInfo{"odd", "Odd One", std::string(256, 'a'),
                                           "line oneline two", "1.0"}));
  // Listing a theme needs its style sheet to exist but not to be readable, so this theme appears
  // although its sheet is refused.
  EXPECT_EQ((*list)[2].id, "big-css");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Не удалось прочитать style.css: Файл " + css.string() + " больше 4 МиБ");
  EXPECT_EQ(themes::get_theme_css("full").value(), full);
}

// The save takes the read's bound: a sheet at it is saved and read back, one byte past it is
// refused with the bound named and the sheet saved before stays.
TEST_F(Themes, ASheetPastTheReadsBoundIsRefusedAtTheSave) {
  ASSERT_TRUE(themes::create_empty_theme("Wide"));
  std::string sheet = "body { color: red; }";
  sheet.resize(infra::body_bounds::MAX_STYLE_SHEET_BYTES, ' ');
  ASSERT_TRUE(themes::save_custom_theme_css("wide", sheet));
  EXPECT_EQ(themes::get_theme_css("wide").value(), sheet);

  // Replaces the full-size sheet with a short one, so the last check can tell a refused save from
  // one that cut the text to the bound.
  ASSERT_TRUE(themes::save_custom_theme_css("wide", "p{}"));
  // The sheet is exactly at the bound, so the added space puts it one byte over.
  auto refused = themes::save_custom_theme_css("wide", sheet + " ");
  ASSERT_FALSE(refused) << "a sheet no read could take was saved";
  EXPECT_EQ(refused.error(), "Не удалось сохранить style.css: Файл " +
                                 (themes_dir() / "wide" / "style.css").string() + " больше 4 МиБ");
  EXPECT_EQ(themes::get_theme_css("wide").value(), "p{}");
}

// The import takes the same bound: a stored or incompressible sheet passes every ratio bound,
// and one past the read's bound would be listed as a theme whose sheet no read could take. It is
// refused by its name and the bound, and leaves no theme folder, or the old theme as it was.
TEST_F(Themes, ASheetPastTheReadsBoundIsRefusedAtTheImportAndLeavesNothing) {
  const std::uint64_t bound = infra::body_bounds::MAX_STYLE_SHEET_BYTES;
  // The fixed seed gives the same text on each run. Random letters carry about 4.7 bits in each
  // 8-bit byte, so the sheet shrinks by less than half and no ratio check can refuse it before the
  // size check does.
  std::mt19937 random(5);
  std::string sheet(bound, ' ');
  for (char& c : sheet) c = static_cast<char>('a' + random() % 26);
  // `sheet_name` below the theme's folder in the archive: "./style.css" lands as the sheet too.
  const auto pack = [&](const std::string& name, const std::string& sheet_name,
                        const std::string& css) {
    return archive(name + ".zip", {{name + "/theme.json", R"({"name":")" + name + R"("})"},
                                   {name + "/" + sheet_name, css}});
  };
  // Exactly at the bound the import succeeds. This theme then serves as the old one that the
  // second case below must leave untouched.
  auto at = themes::import_theme_zip(pack("Kept", "style.css", sheet));
  ASSERT_TRUE(at) << at.error();
  EXPECT_EQ(themes::get_theme_css("Kept").value(), sheet);

  // "Fresh" has no theme to fall back on, so no folder may remain. "Kept" has one, and its
  // "./style.css" spelling must not slip past a check that looks for the plain name.
  for (const auto& [name, sheet_name] : std::vector<std::pair<std::string, std::string>>{
           {"Fresh", "style.css"}, {"Kept", "./style.css"}}) {
    SCOPED_TRACE(name);
    auto past = themes::import_theme_zip(pack(name, sheet_name, sheet + "z"));
    ASSERT_FALSE(past) << "a theme was imported whose sheet no read takes";
    // The entry appears twice in the message: first by its path within the theme, then by its full
    // path in the archive, both spelled as packed.
    EXPECT_EQ(past.error(), "Не удалось записать файл " + sheet_name + ": Файл " + name + "/" +
                                sheet_name + " больше 4 МиБ");
  }
  EXPECT_FALSE(fs::exists(themes_dir() / "Fresh"));
  EXPECT_EQ(themes::get_theme_css("Kept").value(), sheet);
  // Besides showing that "Fresh" is absent, the exact list rules out any working folder left among
  // the themes.
  EXPECT_EQ(fakes::entry_names(themes_dir()), std::vector<std::string>{"Kept"});
}

TEST_F(Themes, StyleSheetFolderAndDeletionStayInsideTheThemesFolder) {
  ASSERT_TRUE(themes::create_empty_theme("Mine"));
  ASSERT_TRUE(themes::save_custom_theme_css("mine", "p{}"));
  EXPECT_EQ(themes::get_theme_css("mine").value(), "p{}");
  EXPECT_EQ(themes::get_theme_dir("mine").value(), (themes_dir() / "mine").string());
  // An id that would climb out is answered as a missing sheet, under the name it was given.
  EXPECT_EQ(themes::get_theme_css("../x").error(), "Файл стилей темы «../x» не найден.");
  EXPECT_EQ(themes::save_custom_theme_css("none", "").error(), "Тема «none» не найдена.");
  // Joined to the themes folder, an empty id or "." would mean that folder itself and ".." the one
  // above it, so deleting by such an id would take every theme along. They are refused as paths,
  // not reported as missing.
  for (const char* id : {"", "..", "."}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(themes::delete_theme(id).error(), "Недопустимый путь темы.");
  }
  EXPECT_EQ(themes::delete_theme("ghost").error(), "Тема «ghost» не найдена.");
  EXPECT_TRUE(fs::exists(themes_dir() / "mine" / "style.css"));

  // A theme folder that is a link goes as a link, and so does a link inside a theme; what they
  // point at stays.
  const fs::path elsewhere = home / "elsewhere";
  fakes::write_file(elsewhere / "theme.json", "{}");
  fakes::write_file(elsewhere / "style.css", "");
  fs::create_directory_symlink(elsewhere, themes_dir() / "linked");
  ASSERT_TRUE(themes::delete_theme("linked"));
  EXPECT_FALSE(fs::exists(themes_dir() / "linked"));
  EXPECT_TRUE(fs::exists(elsewhere / "style.css"));
  // The link now sits inside a real theme folder, so the recursive deletion meets it on the way
  // and must remove the link without entering its target.
  fs::create_directory_symlink(elsewhere, themes_dir() / "mine" / "img");
  ASSERT_TRUE(themes::delete_theme("mine"));
  EXPECT_FALSE(fs::exists(themes_dir() / "mine"));
  EXPECT_TRUE(fs::exists(elsewhere / "style.css"));

  fakes::RecordingOpener opener;
  ASSERT_TRUE(themes::open_themes_folder(opener));
  // "mine" was deleted above, so the opener is not called for it.
  EXPECT_EQ(themes::open_theme_css_file(opener, "mine").error(),
            "Файл стилей темы «mine» не найден.");
  // From here on the fake opener fails, and its text must come through after the folder message.
  opener.failure = "no opener";
  EXPECT_EQ(themes::open_themes_folder(opener).error(), "Не удалось открыть папку: no opener");
  // Only the first call left an entry: the missing sheet never reached the opener, and the failed
  // opening was not recorded.
  EXPECT_EQ(opener.opened, (std::vector<fs::path>{themes_dir()}));
}

TEST_F(Themes, ExampleThemesAreCopiedOnceAndEditsAreKept) {
  const fs::path resources = home / "resources";
  fakes::write_file(resources / "themes" / "ex" / "theme.json", R"({"name":"Ex"})");
  fakes::write_file(resources / "themes" / "ex" / "style.css", "a{}");
  fakes::write_file(resources / "themes" / "ex" / "README.txt", "read me");
  // Has no style.css, so it is not a complete theme and must not be copied.
  fakes::write_file(resources / "themes" / "half" / "theme.json", "{}");
  themes::ensure_example_theme(resources);
  EXPECT_EQ(fakes::read_file(themes_dir() / "ex" / "README.txt"), "read me");
  EXPECT_FALSE(fs::exists(themes_dir() / "half"));

  ASSERT_TRUE(themes::save_custom_theme_css("ex", "edited"));
  // The folder already exists, so the second call leaves the user's edit in place.
  themes::ensure_example_theme(resources);
  EXPECT_EQ(themes::get_theme_css("ex").value(), "edited");
  ASSERT_TRUE(themes::delete_theme("ex"));
  // What counts is whether the theme is there now. No record of earlier copies is kept, so a
  // deleted example comes back with its original sheet.
  themes::ensure_example_theme(resources);
  EXPECT_EQ(themes::get_theme_css("ex").value(), "a{}");
  // Having no resources folder is a legal argument, and the call must simply return.
  themes::ensure_example_theme(std::nullopt);
}

}  // namespace
