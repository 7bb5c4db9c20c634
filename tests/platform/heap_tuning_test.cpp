#include "platform/heap_tuning.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

long minor_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Faults taken while filling a 4 MiB block, counted in a forked child: there every page of the
// heap is either fresh or shared with the parent, so each first write faults unless the heap was
// made resident beforehand.
long faults_filling_a_block(bool prefaulted) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (prefaulted) platform::prefault_heap(8 * 1024 * 1024);
    const long before = minor_faults();
    const std::size_t size = 4 * 1024 * 1024;
    auto block = std::make_unique<char[]>(size);
    std::memset(block.get(), 1, size);
    long faults = minor_faults() - before;
    if (block[size - 1] != 1) faults = -1;
    const bool written = ::write(fds[1], &faults, sizeof faults) == sizeof faults;
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  long faults = -1;
  if (::read(fds[0], &faults, sizeof faults) != sizeof faults) faults = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return faults;
}

TEST(HeapTuning, APrefaultedHeapServesItsNextBlocksWithoutFaults) {
  platform::keep_freed_heap_for_reuse();
  // 4 MiB is 1024 pages: touched one by one, each takes a fault.
  EXPECT_GT(faults_filling_a_block(false), 512);
  const long prefaulted = faults_filling_a_block(true);
  EXPECT_GE(prefaulted, 0);
  EXPECT_LT(prefaulted, 64);
}

}  // namespace
