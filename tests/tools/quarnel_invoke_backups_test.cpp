// Backups, restores, instance tools and thumbnails through the real quarnel-invoke tool in an
// isolated home.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "infra/zip_reader.hpp"
#include "services/game/install/zip_builder.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using invoke_tool::invoke;
using nlohmann::json;

// Reads the archive front to back, so the names keep their stored order, which the check on the
// first entry relies on. An archive that does not open gives an empty list, and a failed read ends
// the loop just as the last entry does, so the caller has to check for emptiness itself.
std::vector<std::string> entry_names(const fs::path& zip) {
  std::vector<std::string> names;
  auto reader = infra::ZipReader::open(zip);
  while (reader) {
    auto header = reader->next();
    if (!header || !*header) break;
    names.push_back((*header)->name);
  }
  return names;
}

TEST(QuarnelInvokeBackups, BackupRestoreToolsAndThumbnail) {
  fakes::IsolatedHome home;
  auto made = invoke("create_profile",
                     {{"name", "Survival"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  const fs::path folder = made.value["directory"].get<std::string>();
  fakes::write_file(folder / "mods/a.jar", "jar");
  fakes::write_file(folder / "logs/latest.log", "log");
  fakes::write_file(folder / "saves/World/level.dat", "level");

  auto backup = invoke("create_profile_backup", {{"profileId", id}},
                       {"--wait-event", "profile-backup-finished", "--timeout", "60"});
  ASSERT_TRUE(backup.ok) << backup.output << backup.errors;
  // Events reach the error output as compact JSON. The text stops right after the key, so the byte
  // figure is free, but the order of the keys is not.
  EXPECT_NE(backup.errors.find(R"({"event":"profile-backup-progress","payload":{"bytes_written":)"),
            std::string::npos)
      << backup.errors;
  const auto names = entry_names(backup.value["path"].get<std::string>());
  // Has to stop the test here: `front()` of an empty vector is undefined, and the loop over the
  // names would pass without checking one.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "quarnel-backup.json");
  for (const auto& name : names) EXPECT_FALSE(name.starts_with("logs/")) << name;

  auto restored = invoke("restore_profile_backup_as_new",
                         {{"profileId", id}, {"backupId", backup.value["id"]}});
  ASSERT_TRUE(restored.ok) << restored.output;
  EXPECT_EQ(restored.value["name"], "Survival (бэкап)");
  EXPECT_NE(restored.value["id"], id);
  EXPECT_EQ(
      fakes::read_file(fs::path(restored.value["directory"].get<std::string>()) / "mods/a.jar"),
      "jar");

  // A hand-made archive that tries to climb out writes nothing outside the new instance.
  const fs::path backups = backup.value["path"].get<std::string>();
  // The file name without its ending is the backup id, so "hand" below finds this archive. It
  // holds no quarnel-backup.json, and the restore is still expected to work from config.json
  // alone.
  fakes::write_file(
      backups.parent_path() / "hand.zip",
      install_test::make_zip(
          {{"config.json",
            R"({"id":"x","name":"Hand","game_version":"1.20.1","loader":"vanilla","created_at":1})"},
           {"../x", "climb"},
           {"../../escaped.txt", "climb"}}));
  auto hand = invoke("restore_profile_backup_as_new", {{"profileId", id}, {"backupId", "hand"}});
  ASSERT_TRUE(hand.ok) << hand.output;
  // Instances are folders side by side, so from the new one "../x" would land next to `folder`,
  // and "../../escaped.txt" one level higher.
  EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
  EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "escaped.txt"));

  auto copy = invoke("duplicate_profile", {{"profileId", id}});
  ASSERT_TRUE(copy.ok) << copy.output;
  EXPECT_EQ(copy.value["name"], "Survival (копия)");
  // Comes after the backup, whose check on logs/ needs the log file still in place. The 3 freed
  // bytes are the text "log" in logs/latest.log.
  auto cleaned = invoke("cleanup_profile", {{"profileId", id}});
  ASSERT_TRUE(cleaned.ok) << cleaned.output;
  EXPECT_EQ(cleaned.output, R"({"freedBytes":3,"removed":["logs"]})"
                            "\n");
  auto usage = invoke("get_profile_disk_usage", {{"profileId", id}});
  ASSERT_TRUE(usage.ok) << usage.output;
  bool saves_listed = false;
  // The file lies in a folder inside saves, so the row has to count nested files: "level" is 5
  // bytes. With no such row the flag stays false.
  for (const auto& row : usage.value["folders"])
    if (row["id"] == "saves") saves_listed = row["sizeBytes"] == 5;
  EXPECT_TRUE(saves_listed) << usage.output;

  std::vector<unsigned char> pixels(1920 * 1080 * 3, 90);
  fs::create_directories(folder / "screenshots");
  // The last argument is the length of a row in bytes, 1920 pixels of 3 bytes. Both sides shrink
  // by 7.5 in the thumbnail: 1920 / 7.5 = 256 and 1080 / 7.5 = 144.
  ASSERT_TRUE(stbi_write_png((folder / "screenshots/shot.png").c_str(), 1920, 1080, 3,
                             pixels.data(), 1920 * 3));
  auto thumb = invoke("get_screenshot_thumbnail", {{"profileId", id}, {"name", "shot.png"}});
  ASSERT_TRUE(thumb.ok) << thumb.output;
  const std::string uri = thumb.value;
  const std::string prefix = "data:image/jpeg;base64,";
  ASSERT_TRUE(uri.starts_with(prefix));
  // Text that does not decode becomes an empty string, which the size check below then refuses, so
  // the test fails there without reading a missing value.
  const std::string jpeg = infra::base64::decode(uri.substr(prefix.size())).value_or("");
  int w = 0, h = 0, n = 0;
  ASSERT_TRUE(stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(jpeg.data()),
                                    static_cast<int>(jpeg.size()), &w, &h, &n));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 144);
}

}  // namespace
