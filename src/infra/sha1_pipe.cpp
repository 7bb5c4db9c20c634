#include "infra/sha1_pipe.hpp"

#include <algorithm>

namespace infra::sha1 {
namespace {

constexpr std::size_t BLOCK = 256 * 1024;
constexpr std::size_t MAX_BLOCKS = 4;

}  // namespace

HashPipe::HashPipe() : thread_([this] { run(); }) { filling_.reserve(BLOCK); }

HashPipe::~HashPipe() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HashPipe::update(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), BLOCK - filling_.size());
    filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    if (filling_.size() == BLOCK) hand_over();
  }
}

void HashPipe::hand_over() {
  std::unique_lock lock(mutex_);
  queued_.push_back(std::move(filling_));
  changed_.notify_all();
  changed_.wait(lock, [&] { return !spare_.empty() || blocks_ < MAX_BLOCKS; });
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
    filling_.clear();
  } else {
    ++blocks_;
    filling_ = {};
    filling_.reserve(BLOCK);
  }
}

std::string HashPipe::finish_hex() {
  if (!filling_.empty()) hand_over();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queued_.empty() && !hashing_; });
  return hasher_.finish_hex();
}

void HashPipe::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !queued_.empty(); });
    if (closing_) return;
    std::vector<char> block = std::move(queued_.front());
    queued_.erase(queued_.begin());
    hashing_ = true;
    lock.unlock();
    hasher_.update(block);
    lock.lock();
    hashing_ = false;
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace infra::sha1
