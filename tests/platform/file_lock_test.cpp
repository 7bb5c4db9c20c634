// The locks of named files on an NFS home, where flock is emulated with byte-range locks: run
// only by the CTest entry locks.on_nfs, which preloads that rule (tests/fakes/nfs_flock.c).
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "fakes/temp_dir.hpp"
#include "infra/unique_fd.hpp"

namespace {

namespace lock = platform::file_lock;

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

TEST(NfsRules, EveryKindOfLockIsHadAndExcludesTheOther) {
  fakes::TempDir dir;
  for (const auto kind : {lock::Kind::shared, lock::Kind::exclusive}) {
    SCOPED_TRACE(kind == lock::Kind::shared ? "shared" : "exclusive");
    const auto file = dir / (kind == lock::Kind::shared ? "shared.lock" : "exclusive.lock");
    const infra::UniqueFd held(lock::take(file, kind, lock::Wait::no, 0644));
    ASSERT_TRUE(held) << std::system_category().message(errno);
    const infra::UniqueFd other(lock::take(file, lock::Kind::exclusive, lock::Wait::no, 0644));
    EXPECT_FALSE(other);
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
}

}  // namespace
