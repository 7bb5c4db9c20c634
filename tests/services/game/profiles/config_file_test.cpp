/*
 * Covers reading and writing an instance's config.json together with its backup, and the checks on
 * instance ids. Reading tries the primary file first and turns to config.json.bak when that is
 * missing, blank or invalid; a good backup is written back as the primary. The tests therefore
 * compare the file on disk after a read, not just the parsed values.
 */
#include "services/game/profiles/config_file.hpp"

#include <gtest/gtest.h>

#include "instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using fakes::read_file;
using fakes::write_file;
using profiles_test::config_json;

// A file of nothing but whitespace is handled like a missing one, so both rounds must end with the
// same restored primary.
TEST(InstanceConfigFile, BlankOrMissingPrimaryIsRepairedFromBackup) {
  for (bool blank_primary : {true, false}) {
    fakes::TempDir dir;
    const fs::path config = dir / "config.json";
    if (blank_primary) write_file(config, "  \n\t ");
    write_file(dir / "config.json.bak", config_json("abc", "Старый"));

    auto read = profiles::read_instance_config(config);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->id, "abc");
    EXPECT_EQ(read->name, "Старый");
    // The exact text pins the key order, the two-space indent and that unset values are written as
    // null instead of being left out.
    EXPECT_EQ(read_file(config), R"({
  "id": "abc",
  "name": "Старый",
  "icon_path": null,
  "game_version": "1.20.1",
  "loader": "vanilla",
  "loader_version": null,
  "created_at": 1,
  "play_time_seconds": 0,
  "last_played_at": null
})");
  }
}

TEST(InstanceConfigFile, OptionalKeysDefaultAndUnknownKeysAreDropped) {
  fakes::TempDir dir;
  const fs::path config = dir / "config.json";
  write_file(config, R"({"extra": 1, "id": "a", "name": "n", "game_version": "1", "loader": "x",
                        "created_at": 5})");
  auto read = profiles::read_instance_config(config);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->play_time_seconds, 0u);
  EXPECT_FALSE(read->last_played_at);
  EXPECT_FALSE(read->icon_path);
  ASSERT_TRUE(profiles::write_instance_config(config, *read));
  // Keys that the model does not know are lost on the first write, and that write also leaves a
  // backup beside the config.
  EXPECT_EQ(read_file(config).find("extra"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "config.json.bak"));
}

// Three states, built up step by step in one folder: no file at all, a broken primary without a
// backup, and a broken primary with an unusable backup. Each has its own message.
TEST(InstanceConfigFile, FailureMessagesNameTheCase) {
  fakes::TempDir dir;
  const fs::path config = dir / "config.json";
  auto missing = profiles::read_instance_config(config);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Не удалось прочитать config.json " + config.string() +
                                          ": отсутствует файл и backup ("));

  write_file(config, "{not json");
  auto invalid = profiles::read_instance_config(config);
  ASSERT_FALSE(invalid);
  EXPECT_TRUE(invalid.error().starts_with("Ошибка разбора config.json " + config.string() +
                                          ": невалидный JSON (backup: "));

  // Valid JSON, but without the required created_at, so the error has to name the backup and the
  // missing key.
  write_file(dir / "config.json.bak", R"({"id": "a", "name": "n", "game_version": "1",
                                          "loader": "x"})");
  auto bad_backup = profiles::read_instance_config(config);
  ASSERT_FALSE(bad_backup);
  EXPECT_TRUE(bad_backup.error().starts_with("Ошибка разбора config.json backup " +
                                             (dir / "config.json.bak").string() + ": "));
  EXPECT_NE(bad_backup.error().find("created_at"), std::string::npos);
  // A failed repair must leave the broken primary as it was, since its text may still be of use to
  // the user.
  EXPECT_EQ(read_file(config), "{not json");
}

TEST(InstanceConfigFile, OnlyPlainIdsNameAnInstance) {
  // An id is used as a folder name, so an empty one, the dot names and anything with a slash of
  // either kind are refused. A leading dot alone is fine.
  for (const char* id : {"", ".", "..", "a/b", "a\\b", "../x", "/abs"})
    EXPECT_FALSE(profiles::is_plain_instance_id(id)) << id;
  for (const char* id : {"abc", "Ab3dE5fG7hJ9", "my build", ".hidden"})
    EXPECT_TRUE(profiles::is_plain_instance_id(id)) << id;

  fakes::IsolatedHome home;
  // Looking up such an id succeeds with no folder, so callers see it as not found, not as a
  // failure.
  auto dir = profiles::find_instance_dir("../x");
  ASSERT_TRUE(dir);
  EXPECT_FALSE(*dir);
}

TEST(InstanceConfigFile, PresenceTestAcceptsTheBackupAlone) {
  fakes::TempDir dir;
  EXPECT_FALSE(profiles::has_instance_config(dir.path()));
  // The content is not JSON: only the presence of the file is tested, not whether it can be read.
  write_file(dir / "config.json.bak", "x");
  EXPECT_TRUE(profiles::has_instance_config(dir.path()));
}

}  // namespace
