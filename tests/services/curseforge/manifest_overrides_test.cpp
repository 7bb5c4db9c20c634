// Reading a modpack's manifest and copying its overrides, on real archives.
#include <gtest/gtest.h>

#include "fakes/command_job.hpp"
#include "fakes/fat_rules_disk.hpp"
#include "fakes/temp_dir.hpp"
#include "services/curseforge/installer/manifest.hpp"
#include "services/curseforge/installer/overrides.hpp"
#include "services/curseforge/pack_builder.hpp"
#include "services/game/runtime/cancel.hpp"

namespace {

namespace fs = std::filesystem;
namespace installer = services::curseforge::installer;
using curseforge_test::folder_entry;
using curseforge_test::link_entry;
using curseforge_test::make_zip;
using curseforge_test::ZipEntry;

// Writes to the same pack.zip each time, so a path from an earlier call then leads to the new
// archive; finish with one pack before making the next.
fs::path cf_manifest_write_pack(const fakes::TempDir& dir, const std::vector<ZipEntry>& entries) {
  const fs::path path = dir / "pack.zip";
  fakes::write_file(path, make_zip(entries));
  return path;
}

// A manifest with just a game version, which doubles as a label showing which entry was read.
std::string cf_manifest_version_text(const std::string& version) {
  return R"({"minecraft":{"version":")" + version + R"("}})";
}

TEST(CurseforgeManifest, WhichEntryIsTheManifest) {
  fakes::TempDir dir;
  // A manifest.json at the root wins even when a nested one comes earlier; without it the first
  // nested entry in archive order is taken, with slash or backslash as separator. The name must
  // match in letter case and as the whole last part, so mymanifest.json does not count. Bytes that
  // are not UTF-8 give the reading error, while a byte-order mark, trailing text, a null overrides
  // or a negative id give the parsing error.
  const struct {
    const char* name;
    std::vector<ZipEntry> entries;
    std::string outcome;  // the game version, or the message
  } cases[] = {
      {"root after nested",
       {{"overrides/config/manifest.json", cf_manifest_version_text("nested")},
        {"manifest.json", cf_manifest_version_text("root")}},
       "root"},
      {"nested only",
       {{"pack/manifest.json", cf_manifest_version_text("nested")},
        {"pack\\other\\manifest.json", cf_manifest_version_text("second")}},
       "nested"},
      {"backslash nested",
       {{"pack\\manifest.json", cf_manifest_version_text("slashed")}},
       "slashed"},
      {"capital M",
       {{"Manifest.json", cf_manifest_version_text("x")}},
       "В архиве CurseForge нет manifest.json"},
      {"suffix only",
       {{"mymanifest.json", cf_manifest_version_text("x")}},
       "В архиве CurseForge нет manifest.json"},
      {"empty archive", {}, "В архиве CurseForge нет manifest.json"},
      {"byte-order mark",
       {{"manifest.json", "\xEF\xBB\xBF" + cf_manifest_version_text("x")}},
       "Ошибка разбора manifest.json: "},
      {"trailing text",
       {{"manifest.json", cf_manifest_version_text("x") + " x"}},
       "Ошибка разбора manifest.json: "},
      {"overrides null",
       {{"manifest.json", R"({"minecraft":{"version":"1"},"overrides":null})"}},
       "Ошибка разбора manifest.json: "},
      {"negative id",
       {{"manifest.json",
         R"({"minecraft":{"version":"1"},"files":[{"projectID":-1,"fileID":1}]})"}},
       "Ошибка разбора manifest.json: "},
      {"missing minecraft",
       {{"manifest.json", "{}"}},
       "Ошибка разбора manifest.json: missing field `minecraft`"},
      {"not UTF-8",
       {{"manifest.json", "{\"minecraft\":{\"version\":\"\xFF\"}}"}},
       "Ошибка чтения manifest.json: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = installer::read_manifest_from_zip(cf_manifest_write_pack(dir, c.entries));
    // outcome is used according to what happened: the exact version on success, the beginning of
    // the message on failure.
    if (read) {
      EXPECT_EQ(read->manifest.minecraft.version, c.outcome);
    } else {
      EXPECT_TRUE(read.error().starts_with(c.outcome)) << read.error();
      EXPECT_FALSE(c.outcome == "root" || c.outcome == "nested") << read.error();
    }
  }
  // A file that is no archive and a file that is not there have different messages.
  fakes::write_file(dir / "not.zip", "plain text");
  EXPECT_TRUE(installer::read_manifest_from_zip(dir / "not.zip")
                  .error()
                  .starts_with("Ошибка чтения ZIP CurseForge: "));
  EXPECT_TRUE(installer::read_manifest_from_zip(dir / "absent.zip")
                  .error()
                  .starts_with("Не удалось открыть архив CurseForge: "));

  // A left-out field takes its default: overrides becomes the folder overrides and required
  // becomes true. That differs from an explicit null for overrides, which is refused above.
  auto defaults = installer::read_manifest_from_zip(cf_manifest_write_pack(
      dir,
      {{"manifest.json",
        R"({"minecraft":{"version":"1"},"files":[{"projectID":1,"fileID":2},{"projectID":3,"fileID":4,"required":false}]})"}}));
  ASSERT_TRUE(defaults) << defaults.error();
  EXPECT_EQ(defaults->manifest.overrides, "overrides");
  EXPECT_TRUE(defaults->manifest.files[0].required);
  EXPECT_FALSE(defaults->manifest.files[1].required);
  EXPECT_FALSE(defaults->manifest.name);

  // Valid JSON with a name of 17 * 1048576 = 17825792 letters. It ends in the reading error and
  // not the parsing one, so it is stopped before it is parsed.
  const std::string big =
      R"({"minecraft":{"version":"1"},"name":")" + std::string(17u << 20, 'a') + "\"}";
  auto bounded =
      installer::read_manifest_from_zip(cf_manifest_write_pack(dir, {{"manifest.json", big}}));
  ASSERT_FALSE(bounded);
  EXPECT_TRUE(bounded.error().starts_with("Ошибка чтения manifest.json: ")) << bounded.error();
}

TEST(CurseforgeManifest, PrimaryLoaderChoice) {
  using installer::ManifestModLoader;
  // A loader marked primary wins over the order; with none marked the first is used. The id splits
  // at the first dash: Forge-47.2.0-BETA gives forge and 47.2.0-beta, both in lower case, and the
  // version is trimmed. An empty version, as in fabric-, becomes none. An unknown loader keeps its
  // whole id as its name, and the id itself is returned as written.
  const struct {
    std::vector<ManifestModLoader> loaders;
    std::string loader;
    std::optional<std::string> version;
    std::optional<std::string> id;
  } cases[] = {
      {{}, "vanilla", {}, {}},
      {{{"forge-47.2.0", false}, {"NeoForge-20.4.1", true}},
       "neoforge",
       "20.4.1",
       "NeoForge-20.4.1"},
      {{{"forge-47.2.0", false}, {"NeoForge-20.4.1", false}}, "forge", "47.2.0", "forge-47.2.0"},
      {{{"fabric-", false}}, "fabric", {}, "fabric-"},
      {{{"neoforge", false}}, "neoforge", {}, "neoforge"},
      {{{"liteloader-1.0", false}}, "liteloader-1.0", {}, "liteloader-1.0"},
      {{{"forge- 47.1 ", false}}, "forge", "47.1", "forge- 47.1 "},
      {{{"Forge-47.2.0-BETA", false}}, "forge", "47.2.0-beta", "Forge-47.2.0-BETA"},
      {{{"quilt-0.26", false}}, "quilt", "0.26", "quilt-0.26"},
  };
  for (const auto& c : cases) {
    const auto choice = installer::primary_loader({.version = "1.20.1", .mod_loaders = c.loaders});
    SCOPED_TRACE(c.loader);
    EXPECT_EQ(choice.loader, c.loader);
    EXPECT_EQ(choice.loader_version, c.version);
    EXPECT_EQ(choice.loader_id, c.id);
  }
}

TEST(CurseforgeOverrides, CopiesFilesOnlyInsideTheInstance) {
  fakes::TempDir dir;
  const fs::path instance = dir / "instance";
  fs::create_directories(instance / "config");
  // old.cfg must give way to the pack's copy, while the instance's own config.json must survive.
  fakes::write_file(instance / "config/old.cfg", "old");
  fakes::write_file(instance / "config.json", "mine");
  // Three of these are copied: config/a.cfg, config/old.cfg and a/b.txt. The others are passed
  // over without an error: folders, the link, names with .. in them, overrides//abs.txt, whose
  // rest begins with a slash, the top-level config.json, and overridesX/c.txt, which lies outside
  // the folder despite its similar beginning.
  const fs::path pack =
      cf_manifest_write_pack(dir, {
                                      folder_entry("overrides/"),
                                      folder_entry("overrides/empty"),
                                      {"overrides\\config\\a.cfg", "a"},
                                      {"overrides/config/old.cfg", "new"},
                                      {"overrides/a//b.txt", "b"},
                                      {"overrides/../escape.txt", "no"},
                                      {"overrides/x/../../escape.txt", "no"},
                                      {"overrides//abs.txt", "no"},
                                      link_entry("overrides/link", "/etc/hostname"),
                                      {"overrides/config.json", "theirs"},
                                      {"overridesX/c.txt", "no"},
                                      {"manifest.json", "{}"},
                                  });
  // Slashes around the folder name do not matter. The second and third rounds copy over the files
  // of the first and still count 3.
  for (const char* folder : {"overrides", "/overrides", "overrides/"}) {
    SCOPED_TRACE(folder);
    auto copied = installer::extract_overrides(pack, folder, instance);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(*copied, 3u);
  }
  EXPECT_EQ(fakes::read_file(instance / "config/a.cfg"), "a");
  EXPECT_EQ(fakes::read_file(instance / "config/old.cfg"), "new");
  EXPECT_EQ(fakes::read_file(instance / "a/b.txt"), "b");
  EXPECT_EQ(fakes::read_file(instance / "config.json"), "mine");
  EXPECT_FALSE(fs::exists(instance / "empty"));
  // symlink_status looks at the link itself; exists on the plain path would follow it and miss a
  // dangling one.
  EXPECT_FALSE(fs::exists(fs::symlink_status(instance / "link")));
  // Where both .. entries would land, one level above the instance.
  EXPECT_FALSE(fs::exists(dir / "escape.txt"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
  std::size_t leftovers = 0;
  for (const auto& e : fs::recursive_directory_iterator(instance))
    if (e.path().filename().string().find(".part-") != std::string::npos) ++leftovers;
  EXPECT_EQ(leftovers, 0u) << "no temporary file stays";

  EXPECT_EQ(*installer::extract_overrides(pack, "", instance), 0u)
      << "the prefix \"/\" matches nothing";

  const fakes::CommandJob job;
  // Called after the job began, so it takes effect on the copying below.
  services::game::runtime::cancel_running_jobs();
  const fs::path fresh = dir / "fresh";
  // The archive has no override in it and is still cancelled, so the cancel check does not wait
  // for an entry that matches the folder. The empty archive below has no entry to check at and
  // returns 0 under the same cancel.
  auto cancelled = installer::extract_overrides(cf_manifest_write_pack(dir, {{"elsewhere/x", "x"}}),
                                                "overrides", fresh);
  EXPECT_EQ(cancelled.error(), "Загрузка отменена пользователем");
  EXPECT_EQ(*installer::extract_overrides(cf_manifest_write_pack(dir, {}), "overrides", fresh), 0u);
}

TEST(CurseforgeOverrides, ABombIsRefusedAndLeavesTheInstanceAsItWas) {
  fakes::TempDir dir;
  const fs::path instance = dir / "instance";
  fakes::write_file(instance / "config/old.cfg", "old");
  // Past the ratio-free 4 MiB and some thousand times its compressed size.
  const fs::path pack =
      cf_manifest_write_pack(dir, {{"overrides/config/old.cfg", "new"},
                                   {"overrides/scripts/new.zs", "new"},
                                   {"overrides/huge.bin", std::string(5u << 20, 'z')}});
  // Two ordinary files stand ahead of the oversized one, whose 5 MiB are 5242880 bytes against the
  // 4194304 allowed whatever the ratio. After the refusal old.cfg must hold its former bytes and
  // no scripts folder may remain.
  auto refused = installer::extract_overrides(pack, "overrides", instance);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(
      "Ошибка распаковки override: архив pack.zip при распаковке превышает свой размер ("))
      << refused.error();
  EXPECT_EQ(fakes::read_file(instance / "config/old.cfg"), "old");
  EXPECT_EQ(fakes::entry_names(instance), std::vector<std::string>{"config"});
  EXPECT_EQ(fakes::entry_names(instance / "config"), std::vector<std::string>{"old.cfg"});
}

TEST(CurseforgeOverrides, TwoSpellingsOfOneNameOnADiskThatTakesThemForOneAreRefusedByName) {
  fakes::TempDir dir;
  const fs::path instance = dir / "instance";
  fakes::write_file(instance / "config/old.cfg", "old");
  const fs::path pack = cf_manifest_write_pack(
      dir, {{"overrides/config/Case.txt", "upper"}, {"overrides/config/case.txt", "lower"}});
  fakes::FatRulesDisk disk(fakes::FatRulesDisk::Case::insensitive);
  auto refused = installer::extract_overrides(pack, "overrides", instance);
  ASSERT_FALSE(refused) << "one file silently replaced the other";
  // The entry that comes later is named first, followed by the one whose place it would take;
  // neither is left behind in config.
  EXPECT_EQ(refused.error(),
            "Не удалось создать файл override: config/case.txt: на этом диске это тот же файл, "
            "что и config/Case.txt");
  EXPECT_EQ(fakes::entry_names(instance / "config"), std::vector<std::string>{"old.cfg"});
}

}  // namespace
