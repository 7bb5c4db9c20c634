/*
 * Sets up real files, folders and symlinks in a temporary folder and asks the same four questions
 * of each path. In these cases exists, is_file and is_folder answer for what a link leads to,
 * while anything_at answers for the name itself, so they part only where a link leads nowhere.
 */
#include "infra/fs_query.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FsQuery, EachKindOfPathAnswersEveryQuestion) {
  fakes::TempDir tmp;
  fakes::write_file(tmp / "file.txt", "text");
  fs::create_directory(tmp / "folder");
  fs::create_symlink(tmp / "file.txt", tmp / "file-link");
  fs::create_directory_symlink(tmp / "folder", tmp / "folder-link");
  // The target is never created: following this link finds nothing, so exists is false, while the
  // link itself still makes anything_at true.
  fs::create_symlink(tmp / "gone.txt", tmp / "dangling");

  struct Case {
    const char* rel;
    bool exists, anything_at, is_file, is_folder;
  };
  const Case cases[] = {
      {"file.txt", true, true, true, false},          {"folder", true, true, false, true},
      {"file-link", true, true, true, false},         {"folder-link", true, true, false, true},
      {"dangling", false, true, false, false},        {"missing", false, false, false, false},
      {"file.txt/under", false, false, false, false},  // ENOTDIR: a path below a regular file
  };
  for (const Case& c : cases) {
    const fs::path path = tmp / c.rel;
    EXPECT_EQ(infra::fs_query::exists(path), c.exists) << c.rel;
    EXPECT_EQ(infra::fs_query::anything_at(path), c.anything_at) << c.rel;
    EXPECT_EQ(infra::fs_query::is_file(path), c.is_file) << c.rel;
    EXPECT_EQ(infra::fs_query::is_folder(path), c.is_folder) << c.rel;
  }
}

TEST(FsQuery, LinkLoopIsNothingButStillTakesThePlace) {
  fakes::TempDir tmp;
  fs::create_symlink(tmp / "b", tmp / "a");
  fs::create_symlink(tmp / "a", tmp / "b");
  // Following the loop fails (ELOOP): nothing there to use, yet the name is occupied.
  EXPECT_FALSE(infra::fs_query::exists(tmp / "a"));
  // Code that took a false exists for a free name would collide with the link here.
  EXPECT_TRUE(infra::fs_query::anything_at(tmp / "a"));
}

}  // namespace
