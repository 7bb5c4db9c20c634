#pragma once
// An owned file descriptor, closed when it goes, and writing a whole buffer to one.
#include <expected>
#include <span>
#include <string>

namespace infra {

class UniqueFd {
 public:
  // Where a descriptor that is not its holder's to close goes instead.
  using GiveBack = void (*)(int fd);

  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  // A holder's share of a descriptor that others share too: handed to `give_back` when it
  // goes, never closed here (a lock file's descriptor, which the process's table of held locks
  // keeps open while any holder holds the file: platform/file_lock.hpp).
  UniqueFd(int fd, GiveBack give_back) : fd_(fd), give_back_(give_back) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_), give_back_(other.give_back_) {
    other.fd_ = -1;
    other.give_back_ = nullptr;
  }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives up the descriptor; a shared one's give-back is then the caller's to make.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    give_back_ = nullptr;
    return fd;
  }
  // Closes now (or gives a shared descriptor back); a failing close (a delayed write error) is
  // the system's text.
  std::expected<void, std::string> close();

 private:
  void let_go() noexcept;

  int fd_ = -1;
  GiveBack give_back_ = nullptr;
};

// Every byte, resuming after interruptions; the error is the system's text.
std::expected<void, std::string> write_all(int fd, std::span<const char> bytes);

}  // namespace infra
