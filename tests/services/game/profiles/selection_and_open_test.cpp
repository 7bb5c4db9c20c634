/*
 * Covers the selected instance, kept as an id in selected_profile.json, and the opening of
 * instance folders through an opener passed in by the caller. Selecting an id does not require
 * that the instance exists; only turning the selection into a folder does.
 */
#include <gtest/gtest.h>

#include "fakes/recording_opener.hpp"
#include "instance_fixture.hpp"
#include "services/game/profiles/open_folders.hpp"
#include "services/game/profiles/selected_profile.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using fakes::read_file;
using fakes::write_file;

TEST(InstanceSelection, ReadWriteAndClear) {
  profiles_test::Instances inst;
  const fs::path file = inst.home.launcher_dir() / "selected_profile.json";
  EXPECT_FALSE(profiles::read_selected_profile_id());
  EXPECT_FALSE(profiles::selected_instance_dir());
  // Clearing a selection that was never made succeeds and creates no file.
  ASSERT_TRUE(profiles::set_selected_profile(std::nullopt));
  EXPECT_FALSE(fs::exists(file));

  // The id is stored with its spaces, not trimmed. Only an id that is blank throughout counts as
  // no selection, both when read and when set.
  ASSERT_TRUE(profiles::set_selected_profile(" a "));
  EXPECT_EQ(read_file(file), "{\n  \"id\": \" a \"\n}");
  EXPECT_EQ(profiles::read_selected_profile_id(), " a ");
  EXPECT_FALSE(profiles::selected_instance_dir());  // no such instance

  const fs::path dir = inst.add("a", profiles_test::config_json("a"));
  ASSERT_TRUE(profiles::set_selected_profile("a"));
  EXPECT_EQ(profiles::selected_instance_dir(), dir);

  write_file(file, "{\"id\": \"   \"}");
  EXPECT_FALSE(profiles::read_selected_profile_id());
  write_file(file, "{broken");
  write_file(inst.home.launcher_dir() / "selected_profile.json.bak", "{\"id\": \"a\"}");
  EXPECT_FALSE(profiles::read_selected_profile_id());  // the backup is never read

  // A blank id acts like nullopt and removes the file.
  ASSERT_TRUE(profiles::set_selected_profile("  "));
  EXPECT_FALSE(fs::exists(file));
}

TEST(OpenInstanceFolders, CreatesThenOpens) {
  profiles_test::Instances inst;
  fakes::RecordingOpener opener;
  // Without an id the shared game folder is opened. "ghost" names no instance, yet its folder is
  // created first and then opened.
  ASSERT_TRUE(profiles::open_game_folder(opener, std::nullopt));
  ASSERT_TRUE(profiles::open_profile_folder(opener, "ghost"));
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_EQ(opener.opened[0], inst.home.launcher_dir() / "game");
  EXPECT_EQ(opener.opened[1], inst.root() / "ghost");
  EXPECT_TRUE(fs::is_directory(inst.root() / "ghost"));

  // These ids are refused before anything is created or opened, so the recorder still holds two
  // paths afterwards.
  for (const char* id : {"", "../x", "a/b"}) {
    auto game = profiles::open_game_folder(opener, id);
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error(), "Папка сборки не найдена");
    auto profile = profiles::open_profile_folder(opener, id);
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error(), "Папка сборки не найдена");
  }
  EXPECT_FALSE(fs::exists(inst.root().parent_path() / "x"));
  EXPECT_EQ(opener.opened.size(), 2u);

  opener.failure = "No such file or directory";
  auto failed = profiles::open_profile_folder(opener, "ghost");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Не удалось открыть папку: No such file or directory");

  // An ordinary file stands where the folder should be. The opener is still set to fail, so the
  // creation message shows that the call stopped before reaching it.
  write_file(inst.root() / "plainfile", "x");
  auto not_dir = profiles::open_profile_folder(opener, "plainfile");
  ASSERT_FALSE(not_dir);
  EXPECT_TRUE(not_dir.error().starts_with("Не удалось создать папку сборки: "));
}

}  // namespace
