/*
 * Lets a descriptor go through its give-back function or ::close, and writes whole buffers; the
 * destructor and move assignment drop a close error, which close() reports.
 */
#include "infra/unique_fd.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace infra {

void UniqueFd::let_go() noexcept {
  if (fd_ < 0) return;
  if (give_back_)
    give_back_(fd_);
  else
    ::close(fd_);
  fd_ = -1;
  give_back_ = nullptr;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    let_go();
    // Copied before release(), which clears it in `other`.
    give_back_ = other.give_back_;
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() { let_go(); }

std::expected<void, std::string> UniqueFd::close() {
  if (give_back_) {
    let_go();
    return {};
  }
  // release() empties the object first, so the destructor cannot close the same number again, even
  // after a failure.
  if (::close(release()) != 0) return std::unexpected(std::system_category().message(errno));
  return {};
}

std::expected<void, std::string> write_all(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::system_category().message(errno));
    // Nothing written and no error would repeat for ever, so it counts as an I/O error.
    if (n == 0) return std::unexpected(std::system_category().message(EIO));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace infra
