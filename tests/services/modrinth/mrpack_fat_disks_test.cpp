// .mrpack imports onto disks of FAT's rules (a USB stick's FAT32 or exFAT): two spellings of one
// name in the overrides are refused by name instead of one silently replacing the other, and a
// name the disk refuses is named. On a disk of those rules standing in through the seam, and on
// a real exFAT where one can be mounted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/fat_mount.hpp"
#include "fakes/fat_rules_disk.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/mrpack_import.hpp"
#include "services/modrinth/test_instance.hpp"

namespace {

namespace fs = std::filesystem;
namespace download = services::modrinth::download;
using fakes::FatRulesDisk;
using install_test::ZipEntry;

const std::string INDEX =
    R"({"formatVersion": 1, "name": "Pack", "dependencies": {"minecraft": "1.20.1"}})";
const std::string TWO_SPELLINGS_REFUSED =
    "Не удалось создать файл override: config/case.txt: на этом диске это тот же файл, что и "
    "config/Case.txt";

class MrpackOnFatDisks : public testing::Test {
 protected:
  fs::path pack(const std::string& name, std::vector<ZipEntry> overrides) {
    overrides.insert(overrides.begin(), {"modrinth.index.json", INDEX});
    const fs::path path = home.path() / name;
    fakes::write_file(path, install_test::make_zip(overrides));
    return path;
  }
  static std::vector<std::string> instances() {
    const auto root = services::game::settings::instances_root_dir();
    std::error_code ec;
    if (!root || !fs::is_directory(*root, ec)) return {};
    return fakes::entry_names(*root);
  }
  void game_root_at(const fs::path& root) {
    fakes::write_file(home.launcher_dir() / "settings.json",
                      nlohmann::json{{"game_directory", root.string()}}.dump());
  }
  auto import_new(const fs::path& archive) {
    return download::import_mrpack_as_new_profile(app, archive.string(), std::nullopt);
  }

  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
};

TEST_F(MrpackOnFatDisks, TwoSpellingsOfOneNameLandWhereTheDiskKeepsThemApartAndAreRefusedElse) {
  const fs::path archive = pack("spellings.mrpack", {{"overrides/config/Case.txt", "upper"},
                                                     {"overrides/config/case.txt", "lower"},
                                                     {"overrides/mods/a.jar", "a"}});
  {
    // This disk keeps letter case apart: both files land, as they always did.
    auto summary = import_new(archive);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(fakes::read_file(fs::path(summary->directory) / "config/Case.txt"), "upper");
    EXPECT_EQ(fakes::read_file(fs::path(summary->directory) / "config/case.txt"), "lower");
    ASSERT_TRUE(services::game::profiles::delete_profile(summary->id));
  }
  FatRulesDisk disk(FatRulesDisk::Case::insensitive);
  auto refused = import_new(archive);
  ASSERT_FALSE(refused) << "one override silently replaced the other";
  EXPECT_EQ(refused.error(), TWO_SPELLINGS_REFUSED);
  EXPECT_TRUE(instances().empty()) << "the refused pack leaves no instance";

  // Into an instance that exists, the instance stays as it was.
  const auto existing = modrinth_test::make_instance("1.20.1", "vanilla");
  const auto before = fakes::entry_names(existing.dir);
  auto into = download::import_mrpack(app, existing.id, archive.string());
  ASSERT_FALSE(into);
  EXPECT_EQ(into.error(), TWO_SPELLINGS_REFUSED);
  EXPECT_EQ(fakes::entry_names(existing.dir), before);
}

TEST_F(MrpackOnFatDisks, ANameTheDiskRefusesIsNamedAndLeavesNoInstance) {
  const fs::path archive =
      pack("colon.mrpack", {{"overrides/config/ok.txt", "ok"}, {"overrides/config/a:b.txt", "x"}});
  FatRulesDisk disk(FatRulesDisk::Case::sensitive);
  auto refused = import_new(archive);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Не удалось создать файл override: config/a:b.txt: " +
                                 std::error_code(EINVAL, std::system_category()).message());
  EXPECT_TRUE(instances().empty());
}

TEST_F(MrpackOnFatDisks, OnARealExfat) {
  fakes::FatMount disk(fakes::FatMount::Kind::exfat);
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount exFAT here (" << disk.why()
                 << "); the cases on a disk of FAT's rules carry the proof";
  game_root_at(disk.path() / "game");

  auto refused = import_new(pack("spellings.mrpack", {{"overrides/config/Case.txt", "upper"},
                                                      {"overrides/config/case.txt", "lower"}}));
  ASSERT_FALSE(refused) << "one override silently replaced the other";
  EXPECT_EQ(refused.error(), TWO_SPELLINGS_REFUSED);

  // exFAT refuses ":" in a name; the message names the entry.
  auto colon = import_new(pack("colon.mrpack", {{"overrides/config/a:b.txt", "x"}}));
  ASSERT_FALSE(colon);
  EXPECT_TRUE(colon.error().starts_with("Не удалось создать файл override: config/a:b.txt: "))
      << colon.error();

  EXPECT_TRUE(instances().empty()) << "a refused pack leaves no instance on the disk";

  // A pack large enough that the undo of its unpack is kept on the disk itself, refused at its
  // last entry: nothing of it stays in the instance, not even a folder.
  std::vector<ZipEntry> many;
  for (int i = 0; i < 1500; ++i)
    many.push_back({"overrides/scripts/folder-" + std::to_string(i % 30) + "/script-" +
                        std::to_string(i) + ".zs",
                    "x"});
  many.push_back({"overrides/scripts/folder-0/SCRIPT-0.zs", "again"});
  const auto existing = modrinth_test::make_instance("1.20.1", "vanilla");
  const auto before = fakes::entry_names(existing.dir);
  auto large = download::import_mrpack(app, existing.id, pack("large.mrpack", many).string());
  ASSERT_FALSE(large);
  EXPECT_TRUE(large.error().ends_with("что и scripts/folder-0/script-0.zs")) << large.error();
  EXPECT_EQ(fakes::entry_names(existing.dir), before);

  many.pop_back();
  auto fine = import_new(pack("fine.mrpack", many));
  ASSERT_TRUE(fine) << fine.error();
  EXPECT_EQ(fakes::read_file(fs::path(fine->directory) / "scripts/folder-0/script-0.zs"), "x");
}

}  // namespace
