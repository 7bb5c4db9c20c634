// The machine's game lock lies in a folder every user writes to: what another user put at its
// name is refused and left as it is, and two runs of one user still meet at the file.
#include "fakes/machine_game_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Tries the lock without waiting and gives the refusal's text. An empty result means it was taken,
// and it is released again as the `try` block ends.
std::string lock_error(const fs::path& file) {
  try {
    fakes::MachineGameLock lock(seconds(0), file);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(MachineGameLock, WhatLiesAtItsNameIsNotFollowedNorChanged) {
  fakes::TempDir dir;
  const fs::path lock = dir / "game.lock";
  const fs::path target = dir / "someone's file";
  struct Row {
    std::string what;
    std::function<void()> plant;
    std::string refusal;
  };
  std::vector<Row> rows = {
      {"a link to a file",
       [&] {
         fakes::write_file(target, "kept");
         // Mode 0600 is set here so that a permission change made through the link would show in
         // the later check.
         fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
         fs::create_symlink(target, lock);
       },
       "it is a symbolic link"},
      {"a link to nothing", [&] { fs::create_symlink(target, lock); }, "it is a symbolic link"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, "it is not a regular file"},
  };
  // Only root can give a file to another user.
  if (::geteuid() == 0)
    rows.push_back({"another user's file",
                    [&] {
                      fakes::write_file(lock, "");
                      ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
                    },
                    "it belongs to another user"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // `fs::remove` deletes a link itself rather than its target, and a missing path is no error,
    // so each row starts with both names free.
    fs::remove(lock);
    fs::remove(target);
    // A failed `ASSERT` inside `plant` leaves only that lambda; the checks below still run.
    row.plant();
    EXPECT_EQ(lock_error(lock),
              "open the machine's game lock " + lock.string() + ": " + row.refusal);
    if (row.what == "a link to a file") {
      EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), 0600u);
      EXPECT_EQ(fakes::read_file(target), "kept");
    } else {
      EXPECT_FALSE(fs::exists(target)) << "nothing is made where a link points";
    }
  }
}

TEST(MachineGameLock, TwoHoldersOfOneUserMeetAtTheFile) {
  fakes::TempDir dir;
  const fs::path lock = dir / "game.lock";
  {
    const fakes::MachineGameLock first(seconds(0), lock);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    // The mask 0022 picks the write bits of group and others: 0644 gives 0, while 0664 would give
    // 0020.
    EXPECT_EQ(static_cast<unsigned>(fs::status(lock).permissions()) & 0022u, 0u)
        << "nobody else may write the file";
    // Both holders live in this one process, so the lock must conflict between two openings of the
    // file. A POSIX `fcntl` record lock belongs to the process and would let the second through.
    EXPECT_EQ(lock_error(lock),
              "take the machine's game lock " + lock.string() + ": another test's game still runs");
  }
  EXPECT_EQ(lock_error(lock), "") << "the lock is free once its holder has gone";
}

}  // namespace
