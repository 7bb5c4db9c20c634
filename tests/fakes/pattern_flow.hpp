#pragma once
// A checkable byte stream between two loopback TCP sockets of a test: one thread writes a
// pattern (a lost, doubled or reordered piece breaks it) into one socket in chunks of varying
// size, another reads it from the other socket and checks every byte in order. The writer stays
// at most `window` bytes ahead of what arrived, so a tunnel in between never has to hold more.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "fakes/loopback_tcp.hpp"

namespace fakes {

// Byte `offset` of the stream of `seed`.
std::uint8_t pattern_byte(std::uint64_t offset, std::uint32_t seed);

class PatternFlow {
 public:
  // Sends `total` bytes from `from`, checked as they arrive at `to`; both sockets must outlive
  // the flow, which shuts their directions down when it goes.
  PatternFlow(const TcpSocket& from, const TcpSocket& to, std::uint32_t seed, std::uint64_t total,
              std::uint64_t window = 1024 * 1024);
  ~PatternFlow();
  PatternFlow(const PatternFlow&) = delete;
  PatternFlow& operator=(const PatternFlow&) = delete;

  std::uint64_t received() const;
  // The offset of the first wrong byte, if any.
  std::optional<std::uint64_t> corrupt_at() const;
  // What arrived, for a failure message: the count, the first wrong byte, a cut.
  std::string report() const;
  // The reading end saw the connection end (or fail) before the whole stream.
  bool cut() const;
  // Waits until `bytes` arrived intact; false when the stream broke, was cut or stalled for
  // `stall` with nothing arriving.
  bool wait_received(std::uint64_t bytes, std::chrono::seconds stall = std::chrono::seconds(90));
  // Waits until the reading end sees the connection end; false after `limit`.
  bool wait_cut(std::chrono::seconds limit = std::chrono::seconds(90));
  // The stream goes on for `bytes` more.
  void extend(std::uint64_t bytes);
  // The writer sends nothing more.
  void stop_sending();

 private:
  void write_loop();
  void read_loop();

  const std::uint32_t seed_;
  const std::uint64_t window_;
  const TcpSocket& from_;
  const TcpSocket& to_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t total_;
  std::uint64_t received_ = 0;
  std::optional<std::uint64_t> corrupt_at_;
  bool cut_ = false;
  bool stopped_ = false;
  std::thread writer_;
  std::thread reader_;
};

}  // namespace fakes
