#pragma once
// SHA-1 computed on a thread of its own while the caller goes on receiving and writing: a large
// body then takes the longer of the two, not their sum. The bytes are gathered into blocks of
// 256 KiB, each handed over once, and a few blocks circulate: a slow hash holds the feeder back
// instead of piling data up.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "infra/sha1.hpp"

namespace infra::sha1 {

class HashPipe {
 public:
  HashPipe();
  ~HashPipe();
  HashPipe(const HashPipe&) = delete;
  HashPipe& operator=(const HashPipe&) = delete;

  void update(std::span<const char> bytes);
  // 40 lower-case hexadecimal digits of everything fed so far; waits for the thread to catch up.
  std::string finish_hex();

 private:
  void hand_over();
  void run();

  std::vector<char> filling_;  // the caller's side only
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<char>> spare_;
  std::vector<std::vector<char>> queued_;  // in feeding order
  std::size_t blocks_ = 0;                 // made so far
  bool hashing_ = false;
  bool closing_ = false;
  Hasher hasher_;
  std::thread thread_;
};

}  // namespace infra::sha1
