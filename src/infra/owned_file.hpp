#pragma once
// A file that lives as long as its owner: removed when the owner goes, on every path, and locked
// meanwhile (an exclusive flock), so that a sweep of its folder by this or another process
// leaves it alone. For files kept only while an operation uses them: a downloaded pack that is
// being imported.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "infra/unique_fd.hpp"

namespace infra {

// A hold of an exclusive lock of the open file `fd` for as long as it lives, on a descriptor of
// its own; the error is the system's text. `fd` is not to be closed while the hold lasts (that
// would let the lock go where locks belong to the process) but given to
// infra::file_lock::keep_open.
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

// Removes the plain file at `path` unless an operation holds it (its lock cannot be had at once,
// or cannot be tried); true when it went. It goes while this holds its lock, and only while the
// name still names the file locked.
bool remove_unless_held(const std::filesystem::path& path);

// A new file that its writer holds locked for as long as it writes it (a backup's partial
// archive), so that a sweep of its folder, from this process or from another that shares the
// disk (another machine on an NFS home, a program in another process-id namespace), can tell it
// from one whose writer is gone, which nobody holds.
struct HeldFile {
  std::filesystem::path path;
  // Open for writing, and the writer's hold of the exclusive lock: the lock's own descriptor,
  // written through and never closed but by its end, which lets the lock go.
  UniqueFd file;
};

// Makes the file at the name `name` gives, which must be new: a fresh one at each call. A sweep
// that found it in the moment before its lock was had has removed it: that is noticed once the
// lock is had, and it is made again under a new name. The error is the errno of the failed call.
std::expected<HeldFile, int> create_held(const std::function<std::filesystem::path()>& name,
                                         mode_t mode = 0644);

// Removes the partial files of the folder (infra::is_partial_file_name) that no writer holds
// locked, and keeps every other file and the partial files that a writer holds.
void remove_abandoned_partial_files_in(const std::filesystem::path& folder);

}  // namespace infra
