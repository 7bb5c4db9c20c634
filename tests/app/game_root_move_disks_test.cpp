// A game root moved onto another disk: its progress and cancel, the room it needs, its links,
// and a target that already holds one of its instances.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/game_root_move.hpp"
#include "fakes/other_volume.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/tiny_device.hpp"
#include "infra/fs_copy.hpp"
#include "infra/metered_copy.hpp"

namespace {

namespace fs = std::filesystem;
using app::game_root_move::move_game_root;
using fakes::read_file;
using fakes::write_file;

std::expected<void, std::string> moved_and_saved() { return {}; }

std::string disk_instance_config(const std::string& id, const std::string& name) {
  return R"({"id": ")" + id + R"(", "name": ")" + name +
         R"(", "game_version": "1.20.1", "loader": "vanilla", "created_at": 1})";
}

TEST(GameRootMoveDisks, TellsItsProgressAndItsCancelPutsEverythingBack) {
  fakes::IsolatedHome home;
  fakes::OtherVolume other(home.path());
  SKIP_WITHOUT_OTHER_VOLUME(other);
  const fs::path s = home / "old", t = other / "new";
  write_file(s / "libraries" / "a.jar", std::string(1 << 20, 'a'));
  write_file(s / "versions" / "v" / "v.jar", std::string(2 << 20, 'v'));
  write_file(s / "instances" / "A" / "saves" / "w" / "region.mca", std::string(3 << 20, 'r'));
  write_file(s / "launcher_profiles.json", "{}");
  const auto before = fakes::tree_snapshot(s);

  std::vector<std::pair<infra::CopyCount, infra::CopyCount>> figures;
  infra::CopyMeter* running = nullptr;
  // Cancelled once two files are across: the move stops in its middle.
  infra::CopyMeter meter([&](const infra::CopyCount& done,
                             const infra::CopyCount& total) { figures.emplace_back(done, total); },
                         [&] { return running && running->done().files >= 2; });
  running = &meter;
  int commits = 0;
  auto r = move_game_root(
      s, t,
      [&] {
        ++commits;
        return moved_and_saved();
      },
      &meter);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), infra::COPY_CANCELLED);
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(fakes::tree_snapshot(s), before);
  EXPECT_TRUE(!fs::exists(t) || fakes::tree_snapshot(t).empty());
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "game-root-move.journal"));
  ASSERT_FALSE(figures.empty());
  EXPECT_EQ(figures.front().second.bytes, (1u << 20) + (2u << 20) + (3u << 20) + 2);
  EXPECT_EQ(figures.front().second.files, 4u);
  EXPECT_EQ(figures.front().first.bytes, 0u);

  // Uncancelled, the last figure has everything done.
  figures.clear();
  infra::CopyMeter whole([&](const infra::CopyCount& done, const infra::CopyCount& total) {
    figures.emplace_back(done, total);
  });
  ASSERT_TRUE(move_game_root(s, t, moved_and_saved, &whole));
  ASSERT_FALSE(figures.empty());
  EXPECT_EQ(figures.back().first.bytes, figures.back().second.bytes);
  EXPECT_EQ(figures.back().first.files, 4u);
  EXPECT_EQ(read_file(t / "versions" / "v" / "v.jar"), std::string(2 << 20, 'v'));
}

// The room is added up before a byte is copied: a disk too small refuses the move, naming what
// it has and what the move needs, and nothing moves.
TEST(GameRootMoveDisks, ADiskWithTooLittleRoomIsRefusedBeforeAnythingMoves) {
  fakes::IsolatedHome home;
  fakes::TinyDevice device(home / "small");
  if (!device.mounted) GTEST_SKIP() << "no right to mount a tmpfs here";
  const fs::path s = home / "old", t = home / "small" / "game";
  write_file(s / "versions" / "v" / "v.jar", std::string(200 << 10, 'v'));
  write_file(s / "libraries" / "l.jar", "l");
  const auto before = fakes::tree_snapshot(s);
  auto r = move_game_root(s, t, moved_and_saved);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("свободно 64.0 КиБ, а нужно 200.0 КиБ"), std::string::npos) << r.error();
  EXPECT_EQ(fakes::tree_snapshot(s), before);
  EXPECT_FALSE(fs::exists(t));
}

// A disk that fills anyway says so: a short copy's ENOSPC is no input/output error.
TEST(GameRootMoveDisks, ADiskThatFillsAnywaySaysItIsFull) {
  fakes::IsolatedHome home;
  fakes::TinyDevice device(home / "small");
  if (!device.mounted) GTEST_SKIP() << "no right to mount a tmpfs here";
  write_file(home / "big.bin", std::string(200 << 10, 'b'));
  auto r = infra::fs_copy::copy_file_replacing(home / "big.bin", home / "small" / "big.bin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), infra::DISK_FULL);
  EXPECT_TRUE(fakes::entry_names(home / "small").empty()) << "no part file stays";
}

// A folder link inside the game folder (an instance's saves shared with another) arrives as a
// link across disks, as a rename keeps it on one; what it leads to stays where it is.
TEST(GameRootMoveDisks, ALinkMovesAsALink) {
  for (bool across : {false, true}) {
    SCOPED_TRACE(across ? "onto another disk" : "on one disk");
    fakes::IsolatedHome home;
    fakes::OtherVolume other(home.path());
    if (across) SKIP_WITHOUT_OTHER_VOLUME(other);
    const fs::path s = home / "old", t = across ? other / "new" : home / "new";
    write_file(home / "shared" / "World" / "level.dat", "shared");
    write_file(s / "instances" / "A" / "config.json", disk_instance_config("id-A", "A"));
    fs::create_directory_symlink(home / "shared", s / "instances" / "A" / "saves");
    fs::create_symlink("../config.json", s / "instances" / "A" / "config-link.json");
    ASSERT_TRUE(move_game_root(s, t, moved_and_saved));
    const fs::path moved = t / "instances" / "A";
    ASSERT_TRUE(fs::is_symlink(moved / "saves"));
    EXPECT_EQ(fs::read_symlink(moved / "saves"), home / "shared");
    EXPECT_EQ(fs::read_symlink(moved / "config-link.json"), "../config.json");
    EXPECT_EQ(read_file(home / "shared" / "World" / "level.dat"), "shared");
    EXPECT_FALSE(fs::exists(s / "instances" / "A"));
  }
}

// A target that holds one of the instances already (an earlier move left it): never merged file
// by file, where last month's level.dat would join today's regions. Refused, naming it, with
// both copies as they were.
TEST(GameRootMoveDisks, AnInstanceBothRootsHoldIsNotMixed) {
  fakes::IsolatedHome home;
  const fs::path s = home / "old", t = home / "new";
  write_file(s / "instances" / "Pack" / "config.json", disk_instance_config("id-P", "Pack"));
  write_file(s / "instances" / "Pack" / "saves" / "W" / "level.dat", "today");
  write_file(s / "instances" / "Pack" / "saves" / "W" / "region" / "r.mca", "today");
  write_file(t / "instances" / "Pack" / "config.json", disk_instance_config("id-P", "Pack"));
  write_file(t / "instances" / "Pack" / "saves" / "W" / "level.dat", "last month");
  write_file(s / "versions" / "v" / "v.json", "{}");
  const auto before_s = fakes::tree_snapshot(s);
  const auto before_t = fakes::tree_snapshot(t);
  auto r = move_game_root(s, t, moved_and_saved);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("сборка «Pack» уже есть в новой папке игры"), std::string::npos)
      << r.error();
  EXPECT_NE(r.error().find((t / "instances" / "Pack").string()), std::string::npos);
  EXPECT_EQ(fakes::tree_snapshot(s), before_s);
  EXPECT_EQ(fakes::tree_snapshot(t), before_t);
}

}  // namespace
