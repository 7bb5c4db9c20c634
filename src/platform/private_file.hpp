#pragma once
// Files only the user may read: mode 0600 inside a folder of mode 0700, replaced whole (a
// temporary file flushed to disk, then renamed), tightened back when found looser.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::private_file {

// Creates the folder (and its parents) when missing and tightens it to 0700.
std::expected<void, std::string> ensure_folder(const std::filesystem::path& folder);

// Replaces folder/name with `contents`; the error is the system's text.
std::expected<void, std::string> replace(const std::filesystem::path& folder, std::string_view name,
                                         std::string_view contents);

// An exclusive lock of the file folder/name (made 0600 when missing) for as long as it lives,
// so that the processes that change the folder's files take turns.
class HeldLock {
 public:
  // Waits for the lock; one that cannot be had is the failure message naming `what`.
  static std::expected<HeldLock, std::string> take(const std::filesystem::path& folder,
                                                   std::string_view name, std::string_view what);
  HeldLock(HeldLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HeldLock& operator=(HeldLock&&) = delete;
  HeldLock(const HeldLock&) = delete;
  ~HeldLock();

 private:
  explicit HeldLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The contents of folder/name, none when it does not exist; a file or folder readable by
// others is tightened once it is read. A file past `max_bytes`, or one that is no regular file,
// is refused at once ("Файл {path} больше {bound}", "… не является обычным файлом").
std::expected<std::optional<std::string>, std::string> read(const std::filesystem::path& folder,
                                                            std::string_view name,
                                                            std::uint64_t max_bytes);

}  // namespace platform::private_file
