/*
 * Checks copying folder trees, single entries and single files onto targets that may already
 * exist. A tree copy merges into the target: files of the same name are replaced, others there
 * stay. Symbolic links are followed, so the result holds real files and folders, and a link back
 * to a folder being copied is left out. Failed steps are told by the start of the message, up to
 * the system's own text, and a file that cannot be copied whole must leave the old one in place.
 */
#include "infra/fs_copy.hpp"

#include <gtest/gtest.h>

#include "fakes/file_size_limit.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using infra::fs_copy::copy_dir_recursive;

TEST(FsCopy, CopiesTreeOverwritesAndKeepsOtherTargetFiles) {
  fakes::TempDir tmp;
  fs::path src = tmp / "src", dst = tmp / "out/nested/dst";
  fakes::write_file(src / "options.txt", "new options");
  fakes::write_file(src / "mods/a.jar", "jar a");
  fakes::write_file(src / "saves/world/level.dat", "level");
  fs::create_directories(src / "empty");
  fakes::write_file(src / "run.sh", "#!/bin/sh\n");
  // Owner rwx plus group read, 0740, is not a mode that plain file creation gives, so it must have
  // been carried over.
  fs::permissions(src / "run.sh", fs::perms::owner_all | fs::perms::group_read);
  fakes::write_file(dst / "options.txt", "old options");
  fakes::write_file(dst / "mods/keep.jar", "kept");

  auto r = copy_dir_recursive(src, dst);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fakes::read_file(dst / "options.txt"), "new options");
  EXPECT_EQ(fakes::read_file(dst / "mods/a.jar"), "jar a");
  EXPECT_EQ(fakes::read_file(dst / "mods/keep.jar"), "kept");
  EXPECT_EQ(fakes::read_file(dst / "saves/world/level.dat"), "level");
  EXPECT_TRUE(fs::is_directory(dst / "empty"));
  EXPECT_EQ(fs::status(dst / "run.sh").permissions(), fs::perms::owner_all | fs::perms::group_read);
  EXPECT_EQ(fakes::read_file(src / "options.txt"), "new options");
}

TEST(FsCopy, LinksAreFollowedAndCyclesAreNotEntered) {
  fakes::TempDir tmp;
  fs::path src = tmp / "src", dst = tmp / "dst";
  fakes::write_file(src / "real/data.txt", "data");
  fakes::write_file(tmp / "outside/shared.txt", "shared");
  fs::create_directory_symlink(src / "real", src / "alias");        // inside the source
  fs::create_directory_symlink(tmp / "outside", src / "external");  // elsewhere
  fs::create_symlink(src / "real/data.txt", src / "file-link.txt");
  // While src/real is being copied, src and src/real are both open above these links, so neither
  // is entered. The alias is another matter: real is not above it, so its contents are copied a
  // second time. Skipping every folder already seen would leave one of the two without its files,
  // depending on the listing order.
  fs::create_directory_symlink(src, src / "real/loop");           // back to the root
  fs::create_directory_symlink(src / "real", src / "real/self");  // back to its own folder

  auto r = copy_dir_recursive(src, dst);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(fs::is_symlink(dst / "alias"));
  EXPECT_EQ(fakes::read_file(dst / "alias/data.txt"), "data");
  EXPECT_EQ(fakes::read_file(dst / "external/shared.txt"), "shared");
  EXPECT_FALSE(fs::is_symlink(dst / "file-link.txt"));
  EXPECT_EQ(fakes::read_file(dst / "file-link.txt"), "data");
  EXPECT_EQ(fakes::read_file(dst / "real/data.txt"), "data");
  EXPECT_FALSE(fs::exists(dst / "real/loop"));
  EXPECT_FALSE(fs::exists(dst / "real/self"));
  // Reached through "alias", the loop links still lead back to folders being copied.
  EXPECT_FALSE(fs::exists(dst / "alias/loop"));
  // Here self leads to src/real, the folder reached as alias, so folders must be recognised by
  // what they resolve to and not by the path taken.
  EXPECT_FALSE(fs::exists(dst / "alias/self"));
}

TEST(FsCopy, ErrorsNameTheFailedStep) {
  fakes::TempDir tmp;
  auto missing = copy_dir_recursive(tmp / "nope", tmp / "dst");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Ошибка чтения " + (tmp / "nope").string() + ": "))
      << missing.error();

  fakes::write_file(tmp / "src/a.txt", "a");
  fakes::write_file(tmp / "file", "x");
  auto target = copy_dir_recursive(tmp / "src", tmp / "file/dst");
  ASSERT_FALSE(target);
  EXPECT_TRUE(
      target.error().starts_with("Не удалось создать " + (tmp / "file/dst").string() + ": "))
      << target.error();

  fs::create_directories(tmp / "broken-src");
  // Links are followed, so one without a target has nothing to copy; it ends the copy with an
  // error instead of being skipped.
  fs::create_symlink(tmp / "gone", tmp / "broken-src/dangling");
  auto broken = copy_dir_recursive(tmp / "broken-src", tmp / "broken-dst");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("Не удалось скопировать " +
                                         (tmp / "broken-src/dangling").string() + " → " +
                                         (tmp / "broken-dst/dangling").string() + ": "))
      << broken.error();
}

TEST(FsCopy, OneEntryIsCopiedAsTheTreeCopiesEach) {
  fakes::TempDir tmp;
  fakes::write_file(tmp / "src/options.txt", "new");
  fakes::write_file(tmp / "src/mods/a.jar", "jar a");
  // Longer than its replacement: a write that did not cut the file would leave "new and longer".
  fakes::write_file(tmp / "dst/options.txt", "old and longer");
  // A file over the one there; a file into a folder not made yet; a folder with its tree.
  ASSERT_TRUE(infra::fs_copy::copy_entry(tmp / "src/options.txt", tmp / "dst/options.txt"));
  ASSERT_TRUE(infra::fs_copy::copy_entry(tmp / "src/options.txt", tmp / "dst/new/options.txt"));
  ASSERT_TRUE(infra::fs_copy::copy_entry(tmp / "src/mods", tmp / "dst/mods"));
  EXPECT_EQ(fakes::read_file(tmp / "dst/options.txt"), "new");
  EXPECT_EQ(fakes::read_file(tmp / "dst/new/options.txt"), "new");
  EXPECT_EQ(fakes::read_file(tmp / "dst/mods/a.jar"), "jar a");

  auto missing = infra::fs_copy::copy_entry(tmp / "src/none", tmp / "dst/none");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Не удалось скопировать " + (tmp / "src/none").string() +
                                          " → " + (tmp / "dst/none").string() + ": "))
      << missing.error();
  // Parent folders are made on demand, but here the parent is an existing file, so the folder step
  // fails before any copying.
  auto blocked = infra::fs_copy::copy_entry(tmp / "src/options.txt", tmp / "dst/options.txt/x");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Не удалось создать папку " +
                                          (tmp / "dst/options.txt").string() + ": "))
      << blocked.error();
}

TEST(FsCopy, OneFileReplacesAndACopyOntoItselfKeepsIt) {
  fakes::TempDir tmp;
  fakes::write_file(tmp / "a", "new");
  fakes::write_file(tmp / "b", "old and longer");
  ASSERT_TRUE(infra::fs_copy::copy_file_replacing(tmp / "a", tmp / "b"));
  EXPECT_EQ(fakes::read_file(tmp / "b"), "new");
  fs::create_symlink(tmp / "b", tmp / "link-to-b");
  // The link has another name but is the same file, so comparing paths as text would not catch it.
  // Emptying the target before reading the source would lose the contents.
  ASSERT_TRUE(infra::fs_copy::copy_file_replacing(tmp / "link-to-b", tmp / "b"));
  ASSERT_TRUE(infra::fs_copy::copy_file_replacing(tmp / "b", tmp / "b"));
  EXPECT_EQ(fakes::read_file(tmp / "b"), "new");
  EXPECT_FALSE(infra::fs_copy::copy_file_replacing(tmp / "missing", tmp / "c"));
}

TEST(FsCopy, ACopyThatFailsPartWayLeavesTheOldTargetWhole) {
  fakes::TempDir tmp;
  fakes::write_file(tmp / "src/mods/big.jar", std::string(256 * 1024, 'n'));
  fakes::write_file(tmp / "dst/mods/big.jar", "old");
  {
    // The disk fills a quarter of the way through.
    fakes::FileSizeLimit limit(64 * 1024);
    // The source is 256 KiB against a 64 KiB limit, so both this copy and the tree copy have to
    // fail midway.
    EXPECT_FALSE(
        infra::fs_copy::copy_file_replacing(tmp / "src/mods/big.jar", tmp / "dst/mods/big.jar"));
    auto tree = copy_dir_recursive(tmp / "src", tmp / "dst");
    ASSERT_FALSE(tree);
    EXPECT_TRUE(tree.error().starts_with("Не удалось скопировать ")) << tree.error();
  }
  const std::string kept = fakes::read_file(tmp / "dst/mods/big.jar");
  // Compared inside EXPECT_TRUE so that a failure prints the size and not a long run of file
  // contents.
  EXPECT_TRUE(kept == "old") << "the target holds " << kept.size() << " bytes";
  // A partly written file left under another name would show up in this listing.
  EXPECT_EQ(fakes::entry_names(tmp / "dst/mods"), std::vector<std::string>{"big.jar"});
}

}  // namespace
