#pragma once
// The temporary file of one download attempt, beside its destination. It is removed when the
// owner goes away unless it was renamed into place, so no attempt leaves one behind.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "infra/unique_fd.hpp"  // write_all

namespace infra {

// The system's text for an errno value.
std::string system_text(int error);

// Deletes the file if it is there; a failure is ignored (what is left is cleaned up later).
void remove_quietly(const std::filesystem::path& path);

// The destination with its extension replaced by "part-{pid}-{nanos}"; of a name too long to
// take that within the file system's room for a name, only the start is kept.
std::filesystem::path temp_path_for(const std::filesystem::path& destination);

// The marks by which the program's own temporary files are known: a whole-file write's
// ".{name}.tmp-{pid}-{n}" and the file an unpack keeps aside, ".unpack-old-{pid}-{n}", beside the
// "{name}.part-{pid}-{nanos}" of temp_path_for. A partial file of another writer's own naming
// (a backup's ".{id}.zip.part-{pid}-{n}") ends in the same mark and tail, so the same names know
// it (its sweep judges by its writer's lock, owned_file.hpp).
inline constexpr std::string_view PART_MARK = ".part-";
inline constexpr std::string_view WHOLE_WRITE_MARK = ".tmp-";
inline constexpr std::string_view KEPT_ASIDE_PREFIX = ".unpack-old-";

// Whether a file of this name is one of the program's own temporary or partial files, of a live
// process or not: such a file is never part of what it lies among (an instance's backup, copy
// or export).
bool is_temporary_file_name(std::string_view name);
// Of those, whether it is a partial file: PART_MARK and a "{pid}-{n}" tail.
bool is_partial_file_name(std::string_view name);
// Whether it is such a file of a process that still runs (this one included): one being written.
bool is_live_temporary_file_name(std::string_view name);

// Removes the temporary files beside the destination that a killed attempt left behind: those
// whose process id names no running process. Files of live processes, this one included, stay.
void remove_stale_temp_files(const std::filesystem::path& destination);
// The same for every destination in the folder at once: one listing for a folder of many files.
// Every name with PART_MARK and a "{pid}-{n}" tail counts, whoever named it.
void remove_stale_temp_files_in(const std::filesystem::path& folder);

class TempFile {
 public:
  // Creates a new empty file; the error is the system's text. `folder` is an open descriptor of
  // the destination's folder, or -1 for one of its own: the file is made, renamed and removed by
  // its name within that folder, so all of it follows the folder where it is moved meanwhile
  // (an instance renamed during a download keeps no stray file). A given `folder` must stay
  // open as long as this object. The file is made with `mode` before the umask.
  static std::expected<TempFile, std::string> create_beside(
      const std::filesystem::path& destination, int folder = -1, mode_t mode = 0644);
  // The same, but the file has no name until close(), once it is whole: nothing that lists the
  // folder sees it before its writer could lock it. Where the file system cannot make such a
  // file, it is named at once as create_beside names it.
  static std::expected<TempFile, std::string> create_unnamed_beside(
      const std::filesystem::path& destination);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile();

  // Gives a file without a name its temporary name now, before it is whole: once its writer
  // holds it locked, what lists the folder (a size, a clear) may see it grow.
  std::expected<void, std::string> name_now();

  // Where the file was made; empty while it has no name yet.
  const std::filesystem::path& path() const { return path_; }
  // The open file, for a writer beside this object (nothing written here may be pending).
  int descriptor() const { return fd_; }

  // Writes every byte; the error is the system's text. Small pieces are gathered and written
  // in blocks (large ones go out at once), so a failure may show at a later write or at close().
  std::expected<void, std::string> write(std::span<const char> bytes);
  // The same for a body's last piece, which nothing can join: it goes out at once, so a body
  // that arrives in one piece is written from where it was received.
  std::expected<void, std::string> write_last(std::span<const char> bytes);
  // Writes the gathered bytes and waits until every byte of the file is on the disk; a failure
  // here is a failed write.
  std::expected<void, std::string> flush_to_disk();
  // Ends the writing, the gathered bytes first, and gives a file without a name its temporary
  // name; a failure here is a failed write.
  std::expected<void, std::string> close();
  // The same, but the open descriptor is handed over instead of closed (to the hold of the
  // file's lock, which a close could let go: infra::file_lock::keep_open).
  std::expected<UniqueFd, std::string> end_writing();
  // Moves the finished file onto `destination`; afterwards nothing is left to remove.
  std::expected<void, std::error_code> rename_to(const std::filesystem::path& destination);
  // The same, but only where nothing is there yet: a present file fails with file_exists, and
  // a file system that cannot tell fails with not_supported. The destination is the one this
  // file was made beside.
  std::expected<void, std::error_code> rename_to_new(const std::filesystem::path& destination);
  // Closes and deletes the file now; failures are ignored.
  void remove();
  // Hands the open descriptor to a writer of its own (nothing written here may be pending);
  // the file is still renamed or removed through this object.
  UniqueFd release_fd();

 private:
  TempFile(std::filesystem::path destination, std::filesystem::path path, int fd, int folder,
           UniqueFd own_folder)
      : destination_(std::move(destination)),
        path_(std::move(path)),
        fd_(fd),
        folder_(folder),
        own_folder_(std::move(own_folder)) {}
  std::expected<void, std::string> write_pending();
  std::expected<void, std::string> take_name();
  // The name within the folder that `destination` gets, or none when it lies elsewhere.
  std::optional<std::string> name_in_folder(const std::filesystem::path& destination) const;

  std::filesystem::path destination_;
  std::filesystem::path path_;
  int fd_ = -1;
  int folder_ = -1;  // borrowed, or own_folder_'s
  UniqueFd own_folder_;
  bool present_ = true;
  // Small pieces of a body (a few KiB each from a slow peer) are gathered here.
  std::vector<char> pending_;
};

}  // namespace infra
