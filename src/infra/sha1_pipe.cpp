/*
 * Passes bytes through a ring of four blocks to a hashing thread and, given a file, a writing
 * thread. One caller feeds it: update fills the current slot without the lock, since the stages do
 * not touch a block until hand_over raises fed_. Each stage counts the blocks it is done with, and
 * the feeder reuses a slot once the slower one is past it. The finishing calls hand over the
 * partly filled block and wait for the counters to catch up.
 */
#include "infra/sha1_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace infra::sha1 {
namespace {

constexpr std::size_t BLOCK = 256 * 1024;

}  // namespace

HashPipe::HashPipe(int file) {
  slots_[0].reserve(BLOCK);
  if (file >= 0) {
    file_ = UniqueFd(::fcntl(file, F_DUPFD_CLOEXEC, 0));
    if (!file_)
      write_failure_ = std::error_code(errno, std::system_category()).message();
    else
      writing_ = std::thread([this] { write_blocks(); });
    // A descriptor that could not be duplicated counts as a write failure from the start: update
    // refuses bytes and finish_writing reports it, with no writer thread to wait for.
    failed_ = !file_;
  }
  hashing_ = std::thread([this] { hash_blocks(); });
}

HashPipe::~HashPipe() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  blocks_fed_.notify_all();
  hashing_.join();
  if (writing_.joinable()) writing_.join();
}

std::size_t HashPipe::in_use() const {
  // Without a writer thread written_ stays at 0, and counting it would stall the feeder after four
  // blocks.
  return fed_ - (writing_.joinable() ? std::min(hashed_, written_) : hashed_);
}

bool HashPipe::update(std::span<const char> bytes) {
  if (failed_.load(std::memory_order_relaxed)) return false;
  while (!bytes.empty()) {
    std::vector<char>& filling = slots_[fed_ % SLOTS];
    const std::size_t n = std::min(bytes.size(), BLOCK - filling.size());
    filling.insert(filling.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    if (filling.size() == BLOCK) hand_over();
  }
  return true;
}

void HashPipe::hand_over() {
  std::unique_lock lock(mutex_);
  ++fed_;
  blocks_fed_.notify_all();
  // After the fourth block fed_ is 4 and the next slot is 4 % 4 = 0, so this waits until block 0
  // is released before clearing it.
  blocks_released_.wait(lock, [&] { return in_use() < SLOTS; });
  std::vector<char>& next = slots_[fed_ % SLOTS];
  next.clear();
  next.reserve(BLOCK);
}

void HashPipe::flush() {
  if (!slots_[fed_ % SLOTS].empty()) hand_over();
}

std::expected<void, std::string> HashPipe::finish_writing() {
  if (!writing_.joinable()) {
    if (write_failure_) return std::unexpected(*write_failure_);
    return {};
  }
  flush();
  std::unique_lock lock(mutex_);
  blocks_released_.wait(lock, [&] { return written_ == fed_; });
  if (write_failure_) return std::unexpected(*write_failure_);
  return {};
}

std::string HashPipe::finish_hex() {
  flush();
  std::unique_lock lock(mutex_);
  blocks_released_.wait(lock, [&] { return hashed_ == fed_; });
  return hasher_.finish_hex();
}

template <class Step>
void HashPipe::run_stage(std::size_t& done, Step step) {
  std::unique_lock lock(mutex_);
  for (;;) {
    blocks_fed_.wait(lock, [&] { return closing_ || done < fed_; });
    // Blocks still queued are dropped here, so a caller that wants them hashed or written finishes
    // before destroying the pipe.
    if (closing_) return;
    const std::vector<char>& block = slots_[done % SLOTS];
    // The step runs unlocked so that feeder and stages overlap; the block stays put because `done`
    // has not moved past it yet.
    lock.unlock();
    std::expected<void, std::string> result = step(block);
    lock.lock();
    if (!result && !write_failure_) {
      write_failure_ = std::move(result.error());
      failed_ = true;
    }
    ++done;
    blocks_released_.notify_all();
  }
}

void HashPipe::hash_blocks() {
  run_stage(hashed_, [this](const std::vector<char>& block) -> std::expected<void, std::string> {
    hasher_.update(block);
    return {};
  });
}

void HashPipe::write_blocks() {
  // After a failure the blocks are only released, so the feeder never waits on them.
  run_stage(written_, [this](const std::vector<char>& block) -> std::expected<void, std::string> {
    if (failed_) return {};
    return write_all(file_.get(), block);
  });
}

}  // namespace infra::sha1
