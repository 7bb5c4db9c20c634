#pragma once
// A file that lives as long as its owner: removed when the owner goes, on every path, and locked
// meanwhile (an exclusive flock), so that a sweep of its folder by this or another process
// leaves it alone. For files kept only while an operation uses them: a downloaded pack that is
// being imported.
#include <expected>
#include <filesystem>
#include <string>

#include "infra/unique_fd.hpp"

namespace infra {

// A new descriptor of the open file `fd` that holds an exclusive lock on it for as long as it is
// open (closing `fd` itself does not release it); the error is the system's text.
std::expected<UniqueFd, std::string> lock_open_file(int fd);

class OwnedFile {
 public:
  // Takes over the file at `path`; `lock` is a descriptor of it from lock_open_file.
  OwnedFile(std::filesystem::path path, UniqueFd lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  OwnedFile(OwnedFile&& other) noexcept;
  OwnedFile& operator=(OwnedFile&&) = delete;
  OwnedFile(const OwnedFile&) = delete;
  ~OwnedFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  UniqueFd lock_;
};

// Removes every plain file of the folder that no running operation holds (no lock on it), such
// as what a killed program left; a missing folder is nothing to do.
void remove_unowned_files_in(const std::filesystem::path& folder);

}  // namespace infra
