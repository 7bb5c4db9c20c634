#pragma once
// An owned file descriptor, closed when it goes, and writing a whole buffer to one.
#include <expected>
#include <span>
#include <string>

namespace infra {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; a failing close (a delayed write error) is the system's text.
  std::expected<void, std::string> close();

 private:
  int fd_ = -1;
};

// Every byte, resuming after interruptions; the error is the system's text.
std::expected<void, std::string> write_all(int fd, std::span<const char> bytes);

}  // namespace infra
