// .mrpack imports onto disks of FAT's rules (a USB stick's FAT32 or exFAT): two spellings of one
// name in the overrides are refused by name instead of one silently replacing the other, and a
// name the disk refuses is named. On a disk of those rules standing in through the seam, and on
// a real exFAT and FAT32 where one can be mounted.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "fakes/fat_mount.hpp"
#include "fakes/fat_rules_disk.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/mrpack_import.hpp"
#include "services/modrinth/index_entry.hpp"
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
  fs::path pack(const std::string& name, std::vector<ZipEntry> overrides,
                const nlohmann::json& files = nlohmann::json::array()) {
    nlohmann::json index = nlohmann::json::parse(INDEX);
    index["files"] = files;
    overrides.insert(overrides.begin(), {"modrinth.index.json", index.dump()});
    const fs::path path = home.path() / name;
    fakes::write_file(path, install_test::make_zip(overrides));
    return path;
  }
  // A file of the index, hosted on the fake under a name of its bytes.
  nlohmann::json listed(const std::string& path, const std::string& bytes) {
    return modrinth_test::index_entry(path, fake.host_file(bytes, bytes), bytes);
  }

  // Packs whose listed files a disk that ignores letter case makes one with another file: what
  // lands where the disk keeps them apart, and the refusal where it does not.
  struct OneNameCase {
    const char* name;
    fs::path archive;
    std::map<std::string, std::string> landed;
    std::string refusal;
  };
  std::vector<OneNameCase> one_name_cases() {
    return {
        {"two listed files",
         pack("files.mrpack", {{"overrides/config/kept.txt", "k"}},
              {listed("mods/A.jar", "upper"), listed("mods/a.jar", "lower")}),
         {{"mods/A.jar", "upper"}, {"mods/a.jar", "lower"}, {"config/kept.txt", "k"}},
         "Не удалось сохранить файл сборки: mods/a.jar: на этом диске это тот же файл, что и "
         "mods/A.jar"},
        {"a listed file over an override",
         pack("over.mrpack", {{"overrides/config/Case.txt", "override"}},
              nlohmann::json::array({listed("config/case.txt", "listed")})),
         {{"config/Case.txt", "override"}, {"config/case.txt", "listed"}},
         "Не удалось сохранить файл сборки: config/case.txt: на этом диске это тот же файл, что "
         "и config/Case.txt"},
    };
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
  std::expected<models::profile::InstanceProfileSummary, std::string> import_new(
      const fs::path& archive) {
    auto imported =
        TRY(download::import_mrpack_as_new_profile(app, archive.string(), std::nullopt));
    EXPECT_TRUE(imported.files.failed_files.empty());
    return imported.summary;
  }

  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  fakes::ModrinthFake fake;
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

// The files an index lists are placed by the same rule as the overrides: two that the disk would
// make one, or one that would replace an override of another spelling, refuse the pack by both
// names before anything is fetched, and the import leaves nothing. Where the disk keeps the
// names apart, every file lands as it always did.
TEST_F(MrpackOnFatDisks, ListedFilesTheDiskMakesOneAreRefusedBeforeAnyDownload) {
  const auto cases = one_name_cases();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto summary = import_new(c.archive);
      ASSERT_TRUE(summary) << summary.error();
      for (const auto& [path, bytes] : c.landed)
        EXPECT_EQ(fakes::read_file(fs::path(summary->directory) / path), bytes) << path;
      for (const auto& name : fakes::entry_names(summary->directory))
        EXPECT_FALSE(infra::is_temporary_file_name(name)) << name;
      ASSERT_TRUE(services::game::profiles::delete_profile(summary->id));
    }
    const std::size_t fetched = fake.file_requests().size();
    FatRulesDisk disk(FatRulesDisk::Case::insensitive);
    auto refused = import_new(c.archive);
    ASSERT_FALSE(refused) << "one file silently took the other's place";
    EXPECT_EQ(refused.error(), c.refusal);
    EXPECT_TRUE(instances().empty());

    const auto existing = modrinth_test::make_instance("1.20.1", "vanilla");
    const auto before = fakes::entry_names(existing.dir);
    auto into = download::import_mrpack(app, existing.id, c.archive.string());
    ASSERT_FALSE(into);
    EXPECT_EQ(into.error(), c.refusal);
    EXPECT_EQ(fakes::entry_names(existing.dir), before) << "the overrides are undone";
    EXPECT_EQ(fake.file_requests().size(), fetched) << "nothing is fetched for a refused pack";
    ASSERT_TRUE(services::game::profiles::delete_profile(existing.id));
  }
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

// A FAT32 that FUSE gives without a size (its file system reports 0 blocks, as fusefat does) is
// not taken for a full disk: the sizes the index declares are not held against a "free" 0, and
// the pack lands; a write the disk cannot take fails on its own.
TEST_F(MrpackOnFatDisks, OnARealFat32ThatReportsNoSizeThePackLands) {
  fakes::FatMount disk(fakes::FatMount::Kind::fat32);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount FAT32 here (" << disk.why() << ")";
  game_root_at(disk.path() / "game");
  auto summary = import_new(pack("sized.mrpack", {{"overrides/config/ok.txt", "ok"}},
                                 nlohmann::json::array({listed("mods/a.jar", "jar-bytes")})));
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(fakes::read_file(fs::path(summary->directory) / "mods/a.jar"), "jar-bytes");
  EXPECT_EQ(fakes::read_file(fs::path(summary->directory) / "config/ok.txt"), "ok");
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

  // Listed files, each other's or an override's under another spelling, before any is fetched.
  for (const auto& c : one_name_cases()) {
    SCOPED_TRACE(c.name);
    const std::size_t fetched = fake.file_requests().size();
    auto one = import_new(c.archive);
    ASSERT_FALSE(one) << "one file silently took the other's place";
    EXPECT_EQ(one.error(), c.refusal);
    EXPECT_EQ(fake.file_requests().size(), fetched);
  }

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
