/*
 * Moves trees between temporary folders and checks the outcome by file contents and tree
 * snapshots. A move object gathers steps from moving, merging and making folders, and is then
 * closed in one of two ways: finishing clears what was emptied or copied at the source, while
 * undoing restores the earlier state. The other tests cover the comparison that tells whether a
 * copy is whole, and the journal that keeps such steps in a file.
 */
#include "app/tree_move.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fakes/other_volume.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using app::tree_move::TreeMove;
using fakes::read_file;
using fakes::write_file;

TEST(TreeMove, MergeMovesWhatTheTargetLacksAndFinishRemovesWhatItEmptied) {
  fakes::TempDir dir;
  const fs::path from = dir / "from", to = dir / "to";
  write_file(from / "v" / "v.json", "source json");
  write_file(from / "v" / "only-source.txt", "moved");
  write_file(from / "w" / "w.json", "w");
  write_file(from / "file-here", "file");
  write_file(from / "folder-there" / "x", "x");
  write_file(to / "v" / "v.json", "target json");
  write_file(to / "file-here" / "inside", "folder");
  write_file(to / "folder-there", "file");
  fs::create_directories(from / "empty");

  TreeMove move(from);
  // "v" is a folder on both sides, so the merge goes inside it: "v.json" stays and
  // "only-source.txt" crosses over. "file-here" and "folder-there" are a file on one side and a
  // folder on the other, so neither is touched.
  ASSERT_TRUE(move.merge(from, to));
  // Afterwards "w" and "empty" must be gone from the source, while "v" stays because it still
  // holds its "v.json".
  ASSERT_TRUE(move.finish());
  EXPECT_EQ(read_file(to / "v" / "v.json"), "target json");
  EXPECT_EQ(read_file(to / "v" / "only-source.txt"), "moved");
  EXPECT_EQ(read_file(to / "w" / "w.json"), "w");
  EXPECT_TRUE(fs::is_directory(to / "empty"));
  // What the target had wins; the source's stays where it was.
  EXPECT_EQ(fakes::tree_snapshot(from),
            (std::map<std::string, std::string>{{"file-here", "file"},
                                                {"folder-there", "/"},
                                                {"folder-there/x", "x"},
                                                {"v", "/"},
                                                {"v/v.json", "source json"}}));
}

TEST(TreeMove, UndoPutsEveryStepBackAndRemovesTheFoldersItMade) {
  fakes::TempDir dir;
  const fs::path from = dir / "from", to = dir / "to";
  write_file(from / "a" / "1.txt", "1");
  write_file(from / "b" / "2.txt", "2");
  write_file(to / "b" / "old.txt", "old");
  // The snapshot covers both trees, so a folder left behind by the undo would show up as well as a
  // lost file.
  const auto before = fakes::tree_snapshot(dir.path());

  TreeMove move(from);
  // Two levels are made here, "new" and "deep", and the undo has to remove both, after it has
  // taken "a" back out of them.
  ASSERT_TRUE(move.make_folders(to / "new" / "deep"));
  ASSERT_TRUE(move.move(from / "a", to / "new" / "deep" / "a"));
  ASSERT_TRUE(move.merge(from / "b", to / "b"));
  EXPECT_EQ(read_file(to / "b" / "2.txt"), "2");
  ASSERT_TRUE(move.undo());
  EXPECT_EQ(fakes::tree_snapshot(dir.path()), before);
}

TEST(TreeMove, RefusesToMoveOverAnythingOrIntoItself) {
  fakes::TempDir dir;
  write_file(dir / "src" / "a.txt", "a");
  write_file(dir / "taken", "t");
  const auto before = fakes::tree_snapshot(dir.path());
  TreeMove move(dir.path());
  // A target below its own source, or equal to it, would have the tree moved into itself.
  EXPECT_FALSE(move.merge(dir / "src", dir / "src" / "sub"));
  EXPECT_FALSE(move.merge(dir / "src", dir / "src"));
  EXPECT_FALSE(move.move(dir / "src", dir / "src" / "deeper" / "src"));
  EXPECT_FALSE(move.move(dir / "src" / "a.txt", dir / "taken"));
  EXPECT_EQ(fakes::tree_snapshot(dir.path()), before);

  write_file(dir / "blocker", "file");
  // The parent of the target is a file, so the folder cannot be made; the move must fail before it
  // touches the source.
  auto blocked = move.move(dir / "src" / "a.txt", dir / "blocker" / "a.txt");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Не удалось создать папку " + (dir / "blocker").string()))
      << blocked.error();
  EXPECT_EQ(read_file(dir / "src" / "a.txt"), "a");
}

// Across file systems an entry is copied; its source goes only at finish(), and undo() takes
// the copy away instead.
TEST(TreeMove, AcrossFileSystemsCopiesWholeAndRemovesTheSourceOnlyAtTheEnd) {
  fakes::TempDir dir;
  fakes::OtherVolume other(dir.path());
  SKIP_WITHOUT_OTHER_VOLUME(other);
  write_file(dir / "old" / "versions" / "v" / "v.json", "v");
  write_file(dir / "old" / "top.jar", "jar");
  // The link points back to its own ancestor: a copy that followed it would go round without end,
  // so it has to be handled as a link.
  fs::create_directory_symlink(dir / "old" / "versions", dir / "old" / "versions" / "v" / "loop");

  TreeMove undone(dir / "old");
  ASSERT_TRUE(undone.move(dir / "old" / "versions", other / "new" / "versions"));
  EXPECT_EQ(read_file(other / "new" / "versions" / "v" / "v.json"), "v");
  // Both copies exist at this point, which is what lets the undo simply drop the new one.
  EXPECT_EQ(read_file(dir / "old" / "versions" / "v" / "v.json"), "v");
  ASSERT_TRUE(undone.undo());
  // The folder "new" did not exist before the move, so it must go along with the copy.
  EXPECT_FALSE(fs::exists(other / "new"));
  EXPECT_EQ(read_file(dir / "old" / "versions" / "v" / "v.json"), "v");

  // The second run starts from the same source, which works only because the undo left it whole.
  TreeMove finished(dir / "old");
  ASSERT_TRUE(finished.move(dir / "old" / "versions", other / "new" / "versions"));
  ASSERT_TRUE(finished.move(dir / "old" / "top.jar", other / "new" / "top.jar"));
  ASSERT_TRUE(finished.finish());
  EXPECT_EQ(read_file(other / "new" / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(read_file(other / "new" / "top.jar"), "jar");
  EXPECT_EQ(fakes::entry_names(dir / "old"), std::vector<std::string>{});
}

TEST(CopyIsWhole, NamesTheFirstFileThatDiffers) {
  fakes::TempDir dir;
  write_file(dir / "a" / "x" / "1.bin", "1234");
  write_file(dir / "a" / "2.bin", "22");
  fs::copy(dir / "a", dir / "b", fs::copy_options::recursive);
  EXPECT_TRUE(app::tree_move::copy_is_whole(dir / "a", dir / "b"));

  // The copy is now 3 bytes long against 4 in the source, and the error must name the file on the
  // copy's side.
  write_file(dir / "b" / "x" / "1.bin", "123");
  auto cut = app::tree_move::copy_is_whole(dir / "a", dir / "b");
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().find((dir / "b" / "x" / "1.bin").string()), std::string::npos)
      << cut.error();
  // The cut file is mended first, so that the missing "2.bin" is the only difference left to find.
  write_file(dir / "b" / "x" / "1.bin", "1234");
  fs::remove(dir / "b" / "2.bin");
  EXPECT_FALSE(app::tree_move::copy_is_whole(dir / "a", dir / "b"));
}

TEST(MoveJournal, ReadsBackEveryWholeRecordAndDropsOneCutShort) {
  fakes::TempDir dir;
  const fs::path file = dir / "journal";
  using app::move_journal::Step;
  {
    // The newline in the target path shows that a line break cannot serve as the end of a record.
    auto journal = app::move_journal::Journal::begin(file, dir / "a", dir / "b\nwith newline");
    ASSERT_TRUE(journal) << journal.error();
    // A made step has one path, the folder, and leaves the second empty.
    ASSERT_TRUE(journal->write({Step::Kind::made, dir / "b", {}}));
    ASSERT_TRUE(journal->write({Step::Kind::moved, dir / "a" / "x", dir / "b" / "x"}));
  }
  std::string bytes = read_file(file);
  // This adds the start of a third record, its kind and half a path with no end, as an interrupted
  // write would leave it.
  write_file(file, bytes + "moved" + std::string(1, '\0') + "half");
  auto read = app::move_journal::read(file);
  // The first check is for a failed read, the second for a journal being there at all; a missing
  // file is no failure but an empty optional, as the last line expects.
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->source_root, dir / "a");
  EXPECT_EQ((*read)->target_root, dir / "b\nwith newline");
  ASSERT_EQ((*read)->steps.size(), 2u);
  EXPECT_EQ((*read)->steps[0].kind, Step::Kind::made);
  EXPECT_EQ((*read)->steps[1].from, dir / "a" / "x");
  EXPECT_EQ((*read)->steps[1].to, dir / "b" / "x");
  ASSERT_TRUE(app::move_journal::remove(file));
  EXPECT_EQ(app::move_journal::read(file).value(), std::nullopt);
}

}  // namespace
