/*
 * Runs whole moves on real temporary trees and compares snapshots of the roots before and after. A
 * move carries the launcher's own folders and files to the new root, then calls the commit
 * callback, whose result decides whether the move stands or is undone. A journal in the launcher
 * folder exists only while a move is unfinished; recover_interrupted_move reads it together with
 * the root in force to choose between undoing and finishing.
 */
#include "app/game_root_move.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app::game_root_move;
using fakes::read_file;
using fakes::write_file;

// A commit that succeeds at once, for tests where only the files matter.
std::expected<void, std::string> committed() { return {}; }

// Folders the move must carry. Each gets a file holding the folder's own name, so contents that
// land in the wrong folder show up when read back.
constexpr const char* kOwnFolders[] = {"libraries",        "versions",    "assets",
                                       "instances",        "screenshots", "runtimes",
                                       "forge_installers", "backups",     "modpacks"};

TEST(GameRootMove, MovesTheLaunchersFoldersAndFilesAndNothingElse) {
  fakes::IsolatedHome home;
  const fs::path s = home / "old", t = home / "new";
  for (const char* name : kOwnFolders) write_file(s / name / "f.txt", name);
  write_file(s / "versions" / "1.20.1" / "1.20.1.json", "{}");
  // A jar lying in the root goes along when a version has its name: versions/1.20.1 exists, so
  // 1.20.1.jar moves, while orphan.jar below has no such version and stays.
  write_file(s / "1.20.1.jar", "jar");
  write_file(s / "launcher_profiles.json", "{}");
  write_file(s / "orphan.jar", "no version of this name");
  write_file(s / "thesis.docx", "mine");
  write_file(s / "photos" / "a.png", "png");

  ASSERT_TRUE(move_game_root(s, t, committed));
  for (const char* name : kOwnFolders) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file(t / name / "f.txt"), name);
  }
  EXPECT_EQ(read_file(t / "1.20.1.jar"), "jar");
  EXPECT_EQ(read_file(t / "launcher_profiles.json"), "{}");
  // The comparison is exact and "/" marks a folder, so the emptied launcher folders must be gone
  // from the old root as well.
  EXPECT_EQ(fakes::tree_snapshot(s),
            (std::map<std::string, std::string>{{"orphan.jar", "no version of this name"},
                                                {"photos", "/"},
                                                {"photos/a.png", "png"},
                                                {"thesis.docx", "mine"}}));
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "game-root-move.journal"));
}

// A folder present in both roots is merged file by file: only-source.txt moves into the target's
// 1.20.1, while the clashing 1.20.1.json stays in the source. The order of left_behind is checked
// too, with the file from versions before the one in the root.
TEST(GameRootMove, WhatTheTargetHasWinsAndTheSourcesCopyStays) {
  fakes::IsolatedHome home;
  const fs::path s = home / "old", t = home / "new";
  write_file(s / "versions" / "1.20.1" / "1.20.1.json", "source json");
  write_file(s / "versions" / "1.20.1" / "only-source.txt", "moved");
  write_file(t / "versions" / "1.20.1" / "1.20.1.json", "target json");
  write_file(s / "launcher_profiles.json", "source");
  write_file(t / "launcher_profiles.json", "target");
  const auto moved = move_game_root(s, t, committed);
  ASSERT_TRUE(moved) << moved.error();
  // What stayed is named, so that the user can look at it.
  EXPECT_EQ(moved->left_behind, (std::vector<fs::path>{s / "versions" / "1.20.1" / "1.20.1.json",
                                                       s / "launcher_profiles.json"}));
  EXPECT_EQ(read_file(t / "versions" / "1.20.1" / "1.20.1.json"), "target json");
  EXPECT_EQ(read_file(s / "versions" / "1.20.1" / "1.20.1.json"), "source json");
  EXPECT_EQ(read_file(t / "versions" / "1.20.1" / "only-source.txt"), "moved");
  EXPECT_EQ(read_file(t / "launcher_profiles.json"), "target");
  EXPECT_EQ(read_file(s / "launcher_profiles.json"), "source");
}

// With nothing to carry, the commit must still run, or the new root would never be saved. Two
// calls give two commits; the first must not treat the link as a different folder, and the second
// must not create the target.
TEST(GameRootMove, TheSameFolderThroughALinkOrAMissingSourceOnlyCommits) {
  fakes::IsolatedHome home;
  write_file(home / "real" / "versions" / "v" / "v.json", "v");
  fs::create_directory_symlink(home / "real", home / "link");
  const auto before = fakes::tree_snapshot(home / "real");
  int commits = 0;
  auto commit = [&]() -> std::expected<void, std::string> {
    ++commits;
    return {};
  };
  EXPECT_TRUE(move_game_root(home / "real", home / "link", commit));
  EXPECT_TRUE(move_game_root(home / "missing", home / "new", commit));
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(fakes::tree_snapshot(home / "real"), before);
  EXPECT_FALSE(fs::exists(home / "new"));
}

// Such a target would have to be moved into itself. The cases cover a moved folder itself, an
// existing folder in it and paths that do not exist yet; each round gets a fresh home, so no case
// sees another's leftovers.
TEST(GameRootMove, RefusesANewRootInsideAMovedFolderAndChangesNothing) {
  for (const char* inside : {"versions/x", "versions", "instances/a/b", "backups/root"}) {
    SCOPED_TRACE(inside);
    fakes::IsolatedHome home;
    const fs::path s = home / "old";
    write_file(s / "versions" / "x" / "keep.txt", "k");
    write_file(s / "instances" / "a" / "config.json", "{}");
    write_file(s / "backups" / "b.zip", "b");
    const auto before = fakes::tree_snapshot(s);
    auto r = move_game_root(s, s / inside, committed);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("находится внутри папки"), std::string::npos) << r.error();
    EXPECT_EQ(fakes::tree_snapshot(s), before);
  }
}

TEST(GameRootMove, ANewRootInsideAFolderThatStaysTakesTheGameData) {
  fakes::IsolatedHome home;
  // "mine" is not one of the launcher's folders, so it stays put and the target inside it is not
  // swept along by the move.
  const fs::path s = home / "old", t = s / "mine" / "root";
  write_file(s / "versions" / "v" / "v.json", "v");
  ASSERT_TRUE(move_game_root(s, t, committed));
  EXPECT_EQ(read_file(t / "versions" / "v" / "v.json"), "v");
  EXPECT_FALSE(fs::exists(s / "versions"));
}

// The commit is the move's last step: when it fails, every step goes back.
TEST(GameRootMove, AFailedCommitPutsEverythingBack) {
  fakes::IsolatedHome home;
  const fs::path s = home / "old", t = home / "new";
  write_file(s / "versions" / "v" / "v.json", "v");
  write_file(s / "instances" / "A" / "config.json", "{}");
  write_file(s / "1.jar", "x");
  write_file(t / "instances" / "B" / "config.json", "b");
  const auto before_s = fakes::tree_snapshot(s);
  const auto before_t = fakes::tree_snapshot(t);
  // The target "deeper" does not exist beforehand, so the equal snapshot of t below also proves
  // that folders made for the move are removed again, while instance B, there from the start, is
  // kept.
  auto r = move_game_root(s, t / "deeper", [] {
    return std::expected<void, std::string>(std::unexpected("the settings could not be saved"));
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the settings could not be saved");
  EXPECT_EQ(fakes::tree_snapshot(s), before_s);
  EXPECT_EQ(fakes::tree_snapshot(t), before_t);
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "game-root-move.journal"));
}

// A journal that a killed move left: put back while the settings still name the old root,
// finished once they name the new one.
TEST(GameRootMove, AMoveCutShortIsPutBackOrFinishedByTheRootInForce) {
  for (bool in_force : {false, true}) {
    SCOPED_TRACE(in_force ? "new root in force" : "old root in force");
    fakes::IsolatedHome home;
    const fs::path s = home / "old", t = home / "new";
    write_file(s / "versions" / "v" / "v.json", "v");
    write_file(s / "libraries" / "l.jar", "l");
    const fs::path file = home.launcher_dir() / "game-root-move.journal";
    fs::create_directories(file.parent_path());
    {
      // The enclosing block destroys the journal and the move objects before recovery starts,
      // leaving just the file on disk, as after a kill. The journal is declared first because the
      // move holds a pointer to it.
      auto journal = app::move_journal::Journal::begin(file, s, t);
      ASSERT_TRUE(journal);
      app::tree_move::TreeMove move(s, &*journal);
      ASSERT_TRUE(move.make_folders(t));
      ASSERT_TRUE(move.move(s / "libraries", t / "libraries"));
      // A copy across file systems, as it stands when the kill comes: both there.
      fs::copy(s / "versions", t / "versions", fs::copy_options::recursive);
      // Written by hand, since fs::copy bypasses the TreeMove that was given the journal.
      ASSERT_TRUE(
          journal->write({app::move_journal::Step::Kind::moved, s / "versions", t / "versions"}));
    }
    ASSERT_TRUE(recover_interrupted_move(in_force ? t : s));
    // With the old root in force, libraries must come back from t and the copy of versions in t
    // must go; with the new one, t keeps both and the original versions in s must go.
    const fs::path kept = in_force ? t : s, left = in_force ? s : t;
    EXPECT_EQ(read_file(kept / "libraries" / "l.jar"), "l");
    EXPECT_EQ(read_file(kept / "versions" / "v" / "v.json"), "v");
    EXPECT_FALSE(fs::exists(left / "libraries"));
    EXPECT_FALSE(fs::exists(left / "versions"));
    EXPECT_FALSE(fs::exists(file));
    // The journal is gone by now, and a call without one counts as success.
    EXPECT_TRUE(recover_interrupted_move(kept)) << "nothing left to do";
  }
}

}  // namespace
