#pragma once
// SHA-1 computed on a thread of its own while the caller goes on receiving: a large body then
// takes the longest of the steps, not their sum. Given a file, the pipe also writes the bytes to
// it on a second thread, in order, so receiving, hashing and writing all overlap. The bytes are
// gathered into blocks of 256 KiB, each handed over once, and a few blocks circulate: a slow
// hash or write holds the feeder back instead of piling data up.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "infra/sha1.hpp"
#include "infra/unique_fd.hpp"

namespace infra::sha1 {

class HashPipe {
 public:
  // `file`, when given, is an open descriptor the bytes are written to; the pipe writes through
  // a duplicate of its own, so closing `file` meanwhile cannot send them anywhere else.
  explicit HashPipe(int file = -1);
  ~HashPipe();
  HashPipe(const HashPipe&) = delete;
  HashPipe& operator=(const HashPipe&) = delete;

  // False once a write has failed: the bytes are not taken and the failure is final.
  bool update(std::span<const char> bytes);
  // Waits until every byte fed so far is in the file; the first write failure, the system's text.
  std::expected<void, std::string> finish_writing();
  // 40 lower-case hexadecimal digits of everything fed so far; waits for the thread to catch up.
  std::string finish_hex();

 private:
  static constexpr std::size_t SLOTS = 4;

  void hand_over();
  void flush();
  // Blocks the slowest stage has not yet released.
  std::size_t in_use() const;
  // One stage: takes the fed blocks in order and releases each once `step` is done with it; the
  // first failure of a step is the pipe's write failure.
  template <class Step>
  void run_stage(std::size_t& done, Step step);
  void hash_blocks();
  void write_blocks();

  std::mutex mutex_;
  // The stages wait for blocks fed, the feeder and the finishers for blocks released: apart, so
  // one stage's progress wakes nobody but those.
  std::condition_variable blocks_fed_;
  std::condition_variable blocks_released_;
  // Block n lives in slot n % SLOTS; the caller fills slot fed_ % SLOTS once both stages are
  // past what it held.
  std::array<std::vector<char>, SLOTS> slots_;
  std::size_t fed_ = 0;
  std::size_t hashed_ = 0;
  std::size_t written_ = 0;
  bool closing_ = false;
  Hasher hasher_;
  UniqueFd file_;
  std::optional<std::string> write_failure_;
  std::atomic<bool> failed_{false};
  std::thread hashing_;
  std::thread writing_;
};

}  // namespace infra::sha1
