/*
 * Checks how an instance's icon is found, stored and read as a data URI, and how picked files are
 * copied into an instance or a modpack folder. The icon tests follow the order of lookup, with a
 * stored path first and icon.png in the instance folder next, and then the checks on a picture
 * that has merely been picked. The file tests copy real files and read the targets back, including
 * overwrites, sources that are already in place and folders given as files.
 */
#include <gtest/gtest.h>

#include "infra/base64.hpp"
#include "services/game/profiles/add_files.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/icons.hpp"
#include "services/game/profiles/instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;

// Builds the expected URI from raw bytes, so one comparison covers both the media type and the
// content.
std::string uri(const std::string& type, const std::string& bytes) {
  return "data:" + type + ";base64," + infra::base64::encode(bytes);
}

// Reads the config back from disk and not from a returned value. The result is dereferenced
// unchecked, so the folder must hold a readable config.
std::optional<std::string> stored_icon_path(const fs::path& folder) {
  return profiles::read_instance_config(folder / "config.json")->icon_path;
}

TEST(ProfileIcons, PreferTheStoredPathThenIconPngInAnyLetterCase) {
  profiles_test::Instances instances;
  const fs::path folder = instances.add("inst", profiles_test::config_json("inst"));
  // The outer * opens the expected and leaves an empty optional: having no icon is a normal
  // answer, and so is an unknown instance.
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("inst"), std::nullopt);
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("ghost"), std::nullopt);

  // A world's icon, or any further down, is not the instance's.
  fakes::write_file(folder / "saves/World/icon.png", "world");
  fakes::write_file(folder / "resources/ICON.PNG", "deep");
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("inst"), std::nullopt);
  fakes::write_file(folder / "ICON.PNG", "upper");
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("inst"), uri("image/png", "upper"));
  // With both spellings present, the exact icon.png wins over ICON.PNG. The two can exist side by
  // side only on a file system that tells letter case apart.
  fakes::write_file(folder / "icon.png", "top");
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("inst"), uri("image/png", "top"));

  fakes::write_file(folder / "icons/a.jpg", "jpeg");
  // The spaces around the path are ignored, and a relative path starts at the instance folder. The
  // stored path now goes before icon.png.
  ASSERT_TRUE(profiles::set_profile_icon_path("inst", "  icons/a.jpg "));
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("inst"), uri("image/jpeg", "jpeg"));
  // Storing a path to a file that does not exist is accepted; reading then falls back to icon.png.
  ASSERT_TRUE(profiles::set_profile_icon_path("inst", "icons/missing.gif"));
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("inst"), uri("image/png", "top"));
  // nullopt clears the stored path, so the config no longer has one.
  ASSERT_TRUE(profiles::set_profile_icon_path("inst", std::nullopt));
  EXPECT_EQ(stored_icon_path(folder), std::nullopt);
}

TEST(ProfileIcons, SetFromFileCopiesToIconPng) {
  profiles_test::Instances instances;
  const fs::path folder = instances.add("inst", profiles_test::config_json("inst"));
  fakes::write_file(instances.home.path() / "pic.WEBP", "webp bytes");
  auto stored =
      profiles::set_profile_icon_from_file("inst", (instances.home.path() / "pic.WEBP").string());
  ASSERT_TRUE(stored) << stored.error();
  // The copy has the fixed name icon.png whatever the source was called, and its full path is both
  // returned and stored in the config.
  EXPECT_EQ(*stored, (folder / "icon.png").string());
  EXPECT_EQ(stored_icon_path(folder), *stored);
  EXPECT_EQ(*profiles::get_profile_icon_data_uri("inst"), uri("image/png", "webp bytes"));

  // The instance's own icon picked again stays whole.
  ASSERT_TRUE(profiles::set_profile_icon_from_file("inst", **stored));
  // Source and target were the same file here; a copy that emptied its target before reading would
  // have lost the picture.
  EXPECT_EQ(fakes::read_file(folder / "icon.png"), "webp bytes");

  EXPECT_EQ(profiles::set_profile_icon_from_file("inst", "/no/such.png").error(),
            "Файл иконки не найден");
  EXPECT_EQ(profiles::set_profile_icon_from_file("ghost", **stored).error(),
            "Папка сборки не найдена");
}

TEST(ProfileIcons, IconPathNeedsAConfigOrItsBackup) {
  profiles_test::Instances instances;
  // The folder exists but holds no config, which gives a different error from an instance whose
  // folder is not there.
  fs::create_directories(instances.root() / "bare");
  EXPECT_EQ(profiles::set_profile_icon_path("bare", "x.png").error(),
            "config.json сборки не найден");
  // With just the backup present, the change is still accepted, and the new path can be read back
  // afterwards.
  fakes::write_file(instances.root() / "bak/config.json.bak", profiles_test::config_json("bak"));
  ASSERT_TRUE(profiles::set_profile_icon_path("bak", "x.png"));
  EXPECT_EQ(stored_icon_path(instances.root() / "bak"), "x.png");
}

TEST(ProfileIcons, APickedPictureIsReadOnceByItsFirstBytesUpToItsBound) {
  fakes::TempDir dir;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  const std::string jpeg = "\xFF\xD8\xFF\xE0 jfif";
  // The length is given because the literal contains zero bytes; without it the string would end
  // at the first one, after five bytes.
  const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
  const struct {
    std::string name, bytes, type;
  } pictures[] = {{"a.png", png, "image/png"},
                  {"b.JPG", jpeg, "image/jpeg"},
                  {"c.webp", webp, "image/webp"},
                  // The content decides, not the name.
                  {"d.png", jpeg, "image/jpeg"}};
  for (const auto& p : pictures) {
    fakes::write_file(dir / p.name, p.bytes);
    auto read = profiles::picked_icon_data_uri((dir / p.name).string());
    // Stops here on failure, since the next line dereferences the result.
    ASSERT_TRUE(read) << p.name << ": " << read.error();
    EXPECT_EQ(*read, uri(p.type, p.bytes)) << p.name;
  }

  // Other files are refused, whatever their names say.
  fakes::write_file(dir / "tokens.png", "{\"access_token\": \"x\"}");
  EXPECT_EQ(
      profiles::picked_icon_data_uri((dir / "tokens.png").string()).error(),
      "Иконка " + (dir / "tokens.png").string() + " не является картинкой PNG, JPEG или WebP");
  // A directory is answered as a file not found, not as a file of the wrong kind.
  fs::create_directories(dir / "folder.png");
  EXPECT_EQ(profiles::picked_icon_data_uri((dir / "folder.png").string()).error(),
            "Файл иконки не найден: " + (dir / "folder.png").string());

  // At the bound it is read; one byte past it, it is refused with the file and the bound named.
  const fs::path big = dir / "big.png";
  // png is 12 bytes, 8 of signature and 4 of text, so taking its size off the filler makes the
  // file exactly PICKED_ICON_MAX_BYTES long. The second write adds one byte to that.
  fakes::write_file(big, png + std::string(profiles::PICKED_ICON_MAX_BYTES - png.size(), 'x'));
  EXPECT_TRUE(profiles::picked_icon_data_uri(big.string()));
  fakes::write_file(big, png + std::string(profiles::PICKED_ICON_MAX_BYTES - png.size() + 1, 'x'));
  EXPECT_EQ(profiles::picked_icon_data_uri(big.string()).error(),
            "Иконка " + big.string() + " больше 8 МБ");
}

TEST(AddFiles, CopiesUnderTheirOwnNames) {
  profiles_test::Instances instances;
  const fs::path folder = instances.add("inst", profiles_test::config_json("inst"));
  const fs::path picked = instances.home.path() / "picked";
  fakes::write_file(picked / "x.jar", "new");
  fakes::write_file(picked / "s.zip", "shader");
  fakes::write_file(folder / "mods/x.jar", "old");
  fakes::write_file(folder / "mods/x.jar.disabled", "off");
  fakes::write_file(folder / "mods/own.jar", "own");

  // With no files to add there is nothing to refuse: neither the unknown instance nor the misspelt
  // category makes the call fail.
  EXPECT_TRUE(profiles::add_profile_files("ghost", "Mods", {}));
  // One call with three kinds of source: a file that does not exist, which does not stop the
  // others; a file that replaces one of the same name; and a file that already is its own target,
  // which must keep its content.
  ASSERT_TRUE(
      profiles::add_profile_files("inst", "mods",
                                  {(picked / "missing.jar").string(), (picked / "x.jar").string(),
                                   (folder / "mods/own.jar").string()}));
  EXPECT_EQ(fakes::read_file(folder / "mods/x.jar"), "new");
  // The switched-off twin has another file name, so adding x.jar leaves it as it was.
  EXPECT_EQ(fakes::read_file(folder / "mods/x.jar.disabled"), "off");
  EXPECT_EQ(fakes::read_file(folder / "mods/own.jar"), "own");
  ASSERT_TRUE(profiles::add_profile_files("inst", "shaderpack", {(picked / "s.zip").string()}));
  EXPECT_EQ(fakes::read_file(folder / "shaderpacks/s.zip"), "shader");

  EXPECT_EQ(profiles::add_profile_files("inst", "Mods", {"x"}).error(),
            "Неизвестная категория контента сборки: Mods. Ожидается mod, resourcepack или shader.");
  // A good file comes first and a folder second, to show what remains after a failure halfway.
  auto folder_source = profiles::add_profile_files("inst", "resourcepacks",
                                                   {(picked / "s.zip").string(), picked.string()});
  ASSERT_FALSE(folder_source);
  // Only the start of the message is fixed; the reason after the colon is left open.
  EXPECT_TRUE(folder_source.error().starts_with("Не удалось скопировать файл сборки \"" +
                                                picked.string() + "\": "))
      << folder_source.error();
  // The file copied before the failure stays: there is no rollback.
  EXPECT_EQ(fakes::read_file(folder / "resourcepacks/s.zip"), "shader");
}

// A picked source is added under its own name or refused naming it, never skipped in silence:
// a name holding "\" is a plain name here, and a folder given with a closing "/" is that folder,
// which cannot be copied as a file.
TEST(AddFiles, NamesThatAreNotPlainComponentsElsewhereAreAddedOrRefusedByName) {
  profiles_test::Instances instances;
  const fs::path folder = instances.add("inst", profiles_test::config_json("inst"));
  const fs::path picked = instances.home.path() / "picked";
  // On POSIX systems a backslash is an ordinary character in a file name, so this is one file and
  // not a file inside "back".
  fakes::write_file(picked / "back\\slash.jar", "b");
  fakes::write_file(picked / "pack/inner.txt", "x");

  ASSERT_TRUE(profiles::add_profile_files("inst", "mods", {(picked / "back\\slash.jar").string()}));
  EXPECT_EQ(fakes::entry_names(folder / "mods"), std::vector<std::string>{"back\\slash.jar"});
  EXPECT_EQ(fakes::read_file(folder / "mods/back\\slash.jar"), "b");

  // Both spellings name the same folder, but std::filesystem gives them an empty and a "."
  // filename(), neither of which can serve as a target name. The error has to repeat the path as
  // it was given.
  for (const std::string& given :
       {(picked / "pack").string() + "/", (picked / "pack/.").string()}) {
    SCOPED_TRACE(given);
    auto refused = profiles::add_profile_files("inst", "resourcepacks", {given});
    ASSERT_FALSE(refused) << "the folder was skipped without a word";
    EXPECT_TRUE(
        refused.error().starts_with("Не удалось скопировать файл сборки \"" + given + "\": "))
        << refused.error();
  }
  EXPECT_TRUE(fakes::entry_names(folder / "resourcepacks").empty());
}

TEST(AddFiles, ModpackFoldersUnderTheGameRoot) {
  profiles_test::Instances instances;
  const fs::path source = instances.home.path() / "m.jar";
  fakes::write_file(source, "m");
  // The target folder modpacks/pack1/mods does not exist beforehand; the import makes it.
  ASSERT_TRUE(profiles::import_modpack_files("pack1", "mod", {source.string()}));
  const fs::path game = instances.home.launcher_dir() / "game";
  EXPECT_EQ(fakes::read_file(game / "modpacks/pack1/mods/m.jar"), "m");
  // The id becomes one folder under modpacks, so it must be a plain name. Joined as it stands,
  // ".." would put the file in game/mods and "a/b" in modpacks/a/b; the two checks after the loop
  // show that neither was made.
  for (const char* bad : {"..", "a/b", "."}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(profiles::import_modpack_files(bad, "mod", {source.string()}));
  }
  EXPECT_FALSE(fs::exists(game / "mods"));
  EXPECT_FALSE(fs::exists(game / "modpacks/a"));
  EXPECT_EQ(profiles::import_modpack_files("p", "x", {source.string()}).error(),
            "Неизвестный тип контента сборки: x. Ожидается mod, resourcepack или shader.");
}

}  // namespace
