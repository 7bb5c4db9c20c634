// Locks of named files: holders of this process are ordered by the process's table and keep the
// file system's lock while any of them holds the file, so that another process is kept out as
// long, on a local disk and on an NFS home alike. The NfsRules cases check the rule that the CTest
// entry locks.on_nfs preloads (tests/fakes/nfs_flock.c), so they run only there.
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>

#include "fakes/other_process_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/unique_fd.hpp"

namespace {

namespace lock = platform::file_lock;
using fakes::OtherProcessLock;

// What another process's try of the lock answers now.
std::string others_try(const std::filesystem::path& file, OtherProcessLock::Kind kind) {
  OtherProcessLock other(file, kind, OtherProcessLock::Wait::no);
  return other.answer();
}

// The rule stands in for the file system here: without it the run of the other cases on "NFS"
// would prove nothing.
TEST(NfsRules, AnExclusiveLockNeedsADescriptorOpenForWriting) {
  fakes::TempDir dir;
  const auto file = dir / "x.lock";
  fakes::write_file(file, "");
  const infra::UniqueFd read_only(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(read_only);
  EXPECT_EQ(::flock(read_only.get(), LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(::flock(read_only.get(), LOCK_SH | LOCK_NB), 0);
}

// The lock belongs to the process: its two descriptors never exclude each other, and closing
// either lets the lock go for both.
TEST(NfsRules, TwoDescriptorsOfOneProcessShareOneLockThatEitherClosedLetsGo) {
  fakes::TempDir dir;
  const auto file = dir / "x.lock";
  fakes::write_file(file, "");
  const infra::UniqueFd first(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  infra::UniqueFd second(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(::flock(first.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(::flock(second.get(), LOCK_EX | LOCK_NB), 0) << "the process's own lock kept it out";
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::shared), "busy");
  second = infra::UniqueFd();
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::exclusive), "held");
}

TEST(FileLocks, HoldersHereGoTogetherOrAloneAndKeepOthersOutUntilTheLastGoes) {
  fakes::TempDir dir;
  const auto file = dir / "x.lock";
  const int writer = lock::take(file, lock::Kind::exclusive, lock::Wait::no, 0644);
  ASSERT_GE(writer, 0) << std::system_category().message(errno);
  for (const auto kind : {lock::Kind::shared, lock::Kind::exclusive}) {
    EXPECT_EQ(lock::take(file, kind, lock::Wait::no, 0644), -1) << "a second holder got in";
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::shared), "busy");
  lock::release(writer);

  const int reader = lock::take(file, lock::Kind::shared, lock::Wait::no, 0644);
  ASSERT_GE(reader, 0);
  const int beside = lock::take(file, lock::Kind::shared, lock::Wait::no, 0644);
  EXPECT_EQ(beside, reader) << "readers share the one descriptor that holds the lock";
  EXPECT_EQ(lock::take(file, lock::Kind::exclusive, lock::Wait::no, 0644), -1);
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::shared), "held") << "readers go together";
  lock::release(beside);
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::exclusive), "busy")
      << "one reader's end let the other's lock go";
  lock::release(reader);
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::exclusive), "held");
}

// A wait for a holder of this process, and one for another process's, each ends once the holder
// lets go.
TEST(FileLocks, AWaitEndsWhenTheHolderHereOrInAnotherProcessLetsGo) {
  fakes::TempDir dir;
  const auto file = dir / "x.lock";
  const int held = lock::take(file, lock::Kind::exclusive, lock::Wait::yes, 0644);
  ASSERT_GE(held, 0);
  auto waiting = std::async(std::launch::async, [&] {
    return lock::take(file, lock::Kind::shared, lock::Wait::yes, 0644);
  });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  lock::release(held);
  const int had = waiting.get();
  ASSERT_GE(had, 0);
  lock::release(had);

  OtherProcessLock other(file, OtherProcessLock::Kind::exclusive);
  ASSERT_TRUE(other.held()) << other.answer();
  auto behind = std::async(std::launch::async, [&] {
    return lock::take(file, lock::Kind::exclusive, lock::Wait::yes, 0644);
  });
  EXPECT_EQ(behind.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  other.let_go();
  const int after = behind.get();
  ASSERT_GE(after, 0);
  lock::release(after);
}

// A file just made is held on its own descriptor, which its writer writes through; the table
// answers for it by its name too, and a copy of an open file's descriptor holds it as long.
TEST(FileLocks, AnOpenFileIsHeldOnItsOwnDescriptorOrACopyThatTheNameFinds) {
  fakes::TempDir dir;
  const auto made_path = dir / "made.part";
  const int made = ::open(made_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(made, 0);
  ASSERT_EQ(lock::take_over(made, lock::Kind::exclusive, lock::Wait::no), made);
  EXPECT_EQ(lock::take(made_path, lock::Kind::exclusive, lock::Wait::no, 0, lock::Missing::fail),
            -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(others_try(made_path, OtherProcessLock::Kind::exclusive), "busy");
  ASSERT_EQ(::write(made, "x", 1), 1);
  lock::release(made);
  EXPECT_EQ(fakes::read_file(made_path), "x");
  EXPECT_EQ(others_try(made_path, OtherProcessLock::Kind::exclusive), "held");

  const auto copied_path = dir / "copied.part";
  const int open = ::open(copied_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(open, 0);
  const int copy = lock::take_copy(open, lock::Kind::exclusive, lock::Wait::no);
  ASSERT_GE(copy, 0);
  EXPECT_NE(copy, open);
  lock::keep_open(copy, open);
  EXPECT_EQ(others_try(copied_path, OtherProcessLock::Kind::exclusive), "busy");
  lock::release(copy);
  // The kept descriptor shares the copy's open file, whose flock it would keep were it open.
  EXPECT_EQ(others_try(copied_path, OtherProcessLock::Kind::exclusive), "held");
}

// A reader that opened a held file by its name closes it beside the hold: the lock stays.
TEST(FileLocks, AReaderOfAHeldFileLetsGoOfItWithoutLettingTheLockGo) {
  fakes::TempDir dir;
  const auto file = dir / "pack.zip";
  const int held = lock::take(file, lock::Kind::exclusive, lock::Wait::no, 0644);
  ASSERT_GE(held, 0);
  const int read = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read, 0);
  lock::close_beside(read);
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::exclusive), "busy");
  lock::release(held);
  EXPECT_EQ(others_try(file, OtherProcessLock::Kind::exclusive), "held");
}

}  // namespace
