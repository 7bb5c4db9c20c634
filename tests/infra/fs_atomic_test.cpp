/*
 * Checks writing files so that even concurrent writers leave one whole text, and reading them back
 * with a fallback. write_atomic keeps the previous contents as a single backup beside the target,
 * read_to_string_with_backup turns to it when the main file gives no usable text, and
 * write_replacing keeps none. Folder listings are compared whole, so a temporary file left behind
 * fails a test as surely as wrong contents. Failures are told apart by the step their message
 * names.
 */
#include "infra/fs_atomic.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "json/record.hpp"

namespace {

namespace fs = std::filesystem;
using infra::fs_atomic::backup_path_for;
using infra::fs_atomic::read_to_string_with_backup;
using infra::fs_atomic::write_atomic;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Iteration order is unspecified, so the names are sorted to be compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FsAtomic, NewFileCreatesFoldersAndLeavesStaleBackupAlone) {
  fakes::TempDir tmp;
  fs::path target = tmp / "a/b/settings.json";
  auto ok = write_atomic(target, "{\"x\":1}");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(fakes::read_file(target), "{\"x\":1}");
  EXPECT_EQ(names_in(tmp / "a/b"), std::vector<std::string>{"settings.json"});

  fs::path other = tmp / "c/state.json";
  // With no target there is nothing to back up, so a first write must leave this older backup as
  // it is.
  fakes::write_file(backup_path_for(other), "stale");
  ASSERT_TRUE(write_atomic(other, "fresh"));
  EXPECT_EQ(fakes::read_file(backup_path_for(other)), "stale");
  EXPECT_EQ(fakes::read_file(other), "fresh");
}

TEST(FsAtomic, OverwriteKeepsPreviousContentsAsBackup) {
  fakes::TempDir tmp;
  fs::path target = tmp / "settings.json";
  EXPECT_EQ(backup_path_for(target), tmp / "settings.json.bak");
  ASSERT_TRUE(write_atomic(target, "one"));
  ASSERT_TRUE(write_atomic(target, "two"));
  EXPECT_EQ(fakes::read_file(target), "two");
  EXPECT_EQ(fakes::read_file(backup_path_for(target)), "one");
  // Only one generation is kept: after one, two, three the backup holds two and one is gone.
  ASSERT_TRUE(write_atomic(target, "three"));
  EXPECT_EQ(fakes::read_file(target), "three");
  EXPECT_EQ(fakes::read_file(backup_path_for(target)), "two");
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"settings.json", "settings.json.bak"}));
}

TEST(FsAtomic, BareFileNameIsWrittenInTheWorkingFolder) {
  fakes::TempDir tmp;
  fakes::WorkingFolder restore;
  ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
  // A bare name has an empty parent path, for which there is no folder to create.
  auto ok = write_atomic("state.json", "{}");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(fakes::read_file(tmp / "state.json"), "{}");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"state.json"});
}

TEST(FsAtomic, BackupNameTakenByFolderFailsAndKeepsTarget) {
  fakes::TempDir tmp;
  fs::path target = tmp / "config.json";
  fakes::write_file(target, "old");
  fs::create_directory(backup_path_for(target));  // empty: must not be removed either
  auto r = write_atomic(target, "new");
  ASSERT_FALSE(r);
  EXPECT_TRUE(
      r.error().starts_with("Не удалось создать бэкап " + backup_path_for(target).string() + ": "))
      << r.error();
  EXPECT_NE(r.error().find("; copy: "), std::string::npos) << r.error();
  // The backup has to come before the replacement, so that its failure leaves the target
  // untouched.
  EXPECT_EQ(fakes::read_file(target), "old");
  EXPECT_TRUE(fs::is_directory(backup_path_for(target)));
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"config.json", "config.json.bak"}));
}

TEST(FsAtomic, RefusedPathsAndFailedSteps) {
  fakes::TempDir tmp;
  auto root = write_atomic("/", "x");
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error(), "Некорректный путь для записи: /");
  auto empty = write_atomic("", "x");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Некорректный путь для записи: ");
  // Unlike / and the empty path, this one has a last component, "..", but it cannot name a file;
  // hence the other message.
  auto dots = write_atomic(tmp / "dir/..", "x");
  ASSERT_FALSE(dots);
  EXPECT_EQ(dots.error(), "Некорректное имя файла: " + (tmp / "dir/..").string());

  fakes::write_file(tmp / "plain", "file, not a folder");
  auto folder = write_atomic(tmp / "plain/sub/x.json", "x");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(
      folder.error().starts_with("Не удалось создать папку " + (tmp / "plain/sub").string() + ": "))
      << folder.error();

  // No file can be created in /proc/self, not even by root.
  auto temp = write_atomic("/proc/self/quarnel.json", "x");
  ASSERT_FALSE(temp);
  // The temporary file is a hidden one in the target's own folder, where a rename into place can
  // stay within one file system; its name carries the process id.
  EXPECT_TRUE(
      temp.error().starts_with("Не удалось записать временный файл /proc/self/.quarnel.json.tmp-" +
                               std::to_string(::getpid())))
      << temp.error();
}

TEST(FsAtomic, ConcurrentWritersOfOneFileLeaveAWholeFile) {
  fakes::TempDir tmp;
  fs::path target = tmp / "shared.json";
  constexpr int threads = 8, rounds = 40;
  // One slot per thread, sized before any starts, so the threads share no element and need no
  // lock. Each slot keeps its thread's first error only.
  std::vector<std::string> errors(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        // Each thread has its own letter and length, from 20000 up to 26979 padding characters, so
        // a short text written over a longer one would leave a tail that does not parse.
        std::string body = "{\"thread\":" + std::to_string(t) + ",\"round\":" + std::to_string(i) +
                           ",\"pad\":\"" + std::string(20000 + t * 997, 'a' + t) + "\"}";
        if (auto r = write_atomic(target, body); !r && errors[t].empty()) errors[t] = r.error();
      }
    });
  }
  for (auto& th : pool) th.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");
  auto text = read_to_string_with_backup(target);
  ASSERT_TRUE(text);
  auto parsed = ::json::parse_value(*text);
  EXPECT_TRUE(parsed) << parsed.error();
  // The writers compete for the backup as well, so it too must hold one whole text.
  auto backup = ::json::parse_value(fakes::read_file(backup_path_for(target)));
  EXPECT_TRUE(backup) << backup.error();
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"shared.json", "shared.json.bak"}));
}

TEST(FsAtomic, ReadFallsBackToBackupOnlyForMissingUnreadableOrBlank) {
  struct Case {
    const char* name;
    std::optional<std::string> primary;  // none: file absent
    std::optional<std::string> backup;
    std::optional<std::string> expected;
  };
  // Blank counts as missing, Unicode spaces included, but only for choosing the file: text that is
  // used comes back untrimmed and unparsed. If both are blank or absent there is no result rather
  // than an empty string.
  const Case cases[] = {
      {"missing primary", std::nullopt, "{}", "{}"},
      {"blank primary", " \n\n\t", "{\"a\":1}", "{\"a\":1}"},
      {"unicode blanks", "\u00a0\u3000\n", "b", "b"},
      {"blank both", "\n", "  ", std::nullopt},
      {"blank primary, no backup", " ", std::nullopt, std::nullopt},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
      {"invalid utf-8", "{\"a\":\"\xff\"}", "{}", "{}"},
      {"kept untrimmed", "  {}\n", "backup", "  {}\n"},
      {"unparseable text is still text", "{not json", "{}", "{not json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir tmp;
    fs::path target = tmp / "config.json";
    if (c.primary) fakes::write_file(target, *c.primary);
    if (c.backup) fakes::write_file(backup_path_for(target), *c.backup);
    EXPECT_EQ(read_to_string_with_backup(target), c.expected);
  }

  fakes::TempDir tmp;
  // A folder in the file's place cannot be read as text, so it too leads to the backup.
  fs::create_directory(tmp / "folder.json");
  fakes::write_file(tmp / "folder.json.bak", "{}");
  EXPECT_EQ(read_to_string_with_backup(tmp / "folder.json"), "{}");
}

TEST(FsAtomic, ReplacingKeepsNoBackupAndCreatesTheFolder) {
  fakes::TempDir tmp;
  const auto target = tmp / "sub/options.txt";
  ASSERT_TRUE(infra::fs_atomic::write_replacing(target, "one"));
  ASSERT_TRUE(infra::fs_atomic::write_replacing(target, "two"));
  EXPECT_EQ(fakes::read_file(target), "two");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp / "sub"))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"options.txt"});
  // options.txt is a file, so it cannot serve as the folder for another.
  EXPECT_FALSE(infra::fs_atomic::write_replacing(target / "below-a-file", "x"));
}

}  // namespace
