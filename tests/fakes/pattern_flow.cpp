/*
 * A writer thread and a reader thread share the counters and flags under `mutex_`, and every
 * change to them is announced on `changed_`. The reader advances `received_`, which both opens the
 * window for the writer and wakes a waiting test. Both sides compute the expected bytes from
 * offset and seed, so no copy of the stream is kept. Only the reader sets `cut_` and
 * `corrupt_at_`.
 */
#include "fakes/pattern_flow.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace fakes {

// Eight neighbouring offsets share one word, and the xor with the offset tells them apart. With
// seed 0, offset 9 gives word 1, whose product ends in byte 177, and 177 xor 9 is 184.
std::uint8_t pattern_byte(std::uint64_t offset, std::uint32_t seed) {
  const auto word = static_cast<std::uint32_t>(offset >> 3) + seed;
  return static_cast<std::uint8_t>((word * 2654435761u) ^ static_cast<std::uint32_t>(offset));
}

PatternFlow::PatternFlow(const TcpSocket& from, const TcpSocket& to, std::uint32_t seed,
                         std::uint64_t total, std::uint64_t window)
    : seed_(seed), window_(window), from_(from), to_(to), total_(total) {
  reader_ = std::thread([this] { read_loop(); });
  writer_ = std::thread([this] { write_loop(); });
}

PatternFlow::~PatternFlow() {
  stop_sending();
  // Wakes both threads out of a blocked send or receive.
  ::shutdown(from_.fd(), SHUT_WR);
  ::shutdown(to_.fd(), SHUT_RD);
  writer_.join();
  reader_.join();
}

void PatternFlow::write_loop() {
  std::vector<char> chunk;
  std::uint64_t sent = 0;
  for (std::uint64_t n = 0;; ++n) {
    // Sizes from a byte to past the bridge's 16 KiB reads, so pieces split and merge.
    const std::uint64_t wanted = 1 + (n * 7919) % 24000;
    std::uint64_t size = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        return stopped_ || cut_ || (sent < total_ && sent + wanted <= received_ + window_);
      });
      if (stopped_ || cut_) return;
      size = std::min(wanted, total_ - sent);
    }
    // Filling and sending happen without the lock: a send that blocks must not keep the reader
    // from recording arrivals.
    chunk.resize(size);
    for (std::uint64_t i = 0; i < size; ++i)
      chunk[i] = static_cast<char>(pattern_byte(sent + i, seed_));
    if (!from_.send_all({chunk.data(), chunk.size()})) return;
    sent += size;
  }
}

void PatternFlow::read_loop() {
  std::vector<unsigned char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::recv(to_.fd(), buffer.data(), buffer.size(), 0);
    // The socket's receive limit ran out: a stalled stream, which wait_received tells apart
    // from a connection that ended.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    std::lock_guard lock(mutex_);
    if (n <= 0) {
      // An end after the last expected byte is no cut, so `wait_cut` does not report it.
      cut_ = received_ < total_;
      changed_.notify_all();
      return;
    }
    for (ssize_t i = 0; i < n && !corrupt_at_; ++i)
      if (buffer[i] != pattern_byte(received_ + i, seed_)) corrupt_at_ = received_ + i;
    received_ += static_cast<std::uint64_t>(n);
    changed_.notify_all();
  }
}

std::uint64_t PatternFlow::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::optional<std::uint64_t> PatternFlow::corrupt_at() const {
  std::lock_guard lock(mutex_);
  return corrupt_at_;
}

std::string PatternFlow::report() const {
  std::lock_guard lock(mutex_);
  std::string text = std::to_string(received_) + " bytes arrived";
  if (corrupt_at_) text += ", the first wrong one at " + std::to_string(*corrupt_at_);
  if (cut_) text += ", then the connection ended";
  return text;
}

bool PatternFlow::cut() const {
  std::lock_guard lock(mutex_);
  return cut_;
}

bool PatternFlow::wait_received(std::uint64_t bytes, std::chrono::seconds stall) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (corrupt_at_ || cut_) return false;
    if (received_ >= bytes) return true;
    const std::uint64_t before = received_;
    // `stall` starts afresh after each arrival, so a slow stream may take far longer in all. A
    // wrong byte needs no test here, since it is recorded together with a growth of `received_`.
    if (!changed_.wait_for(lock, stall, [&] { return received_ != before || cut_; })) return false;
  }
}

bool PatternFlow::wait_cut(std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return cut_; });
}

// A writer that has sent everything sleeps rather than ends, so raising the total and waking it is
// enough to resume at the next offset.
void PatternFlow::extend(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  total_ += bytes;
  changed_.notify_all();
}

void PatternFlow::stop_sending() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace fakes
