/*
 * Replaces whole files by writing a temporary file beside the target and renaming it into place,
 * so that a failed write leaves the target as it was. The plain replacement stops there, while
 * write_atomic first moves the current file to its backup. The reading functions complete that
 * scheme: they try the file, then the backup, which covers a save interrupted between the two
 * moves. The last function decides whether the current file deserves to become the backup at all.
 */
#include "infra/fs_atomic.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>  // NAME_MAX
#include <cstdint>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/temp_file.hpp"
#include "infra/utf8.hpp"

namespace infra::fs_atomic {
namespace {

namespace fs = std::filesystem;

std::string system_text(int err) { return std::system_category().message(err); }

// "dir/file/" and "dir/file/." name the same file as "dir/file".
fs::path without_trailing_dots(fs::path p) {
  // "dir/file/" has an empty filename and "dir/file/." has ".", and both step up to "dir/file". A
  // lone "." ends as an empty path, which the callers refuse.
  while (p.has_relative_path() && (p.filename().empty() || p.filename() == ".")) {
    fs::path parent = p.parent_path();
    if (parent == p) break;
    p = std::move(parent);
  }
  return p;
}

// Unique per call inside the process, so two threads writing one target never share a
// temporary file; the process id keeps processes apart.
std::string temporary_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

void remove_quietly(const fs::path& p) { ::unlink(p.c_str()); }

// Creates or truncates `path`, writes everything and, unless told not to, flushes it to the disk.
std::expected<void, std::string> write_and_sync(const fs::path& path, std::string_view contents,
                                                Flush flush = Flush::to_disk) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(system_text(errno));
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      // Interrupted before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return std::unexpected(system_text(err));
    }
    // write may take fewer bytes than asked; the loop goes on from where it stopped.
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // Flushed before the caller renames, so that the new name does not reach the disk ahead of its
  // contents.
  if (flush == Flush::to_disk && ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(system_text(err));
  }
  // close can still report a delayed write error, so the file counts as written only after it
  // succeeds.
  if (::close(fd) != 0) return std::unexpected(system_text(errno));
  return {};
}

// Renames `from` to `to`; when that fails, copies and removes `from`. Errors are "{e1}; copy:
// {e2}".
std::expected<void, std::string> move_or_copy(const fs::path& from, const fs::path& to,
                                              std::error_code& rename_error) {
  // Handed back to the caller too, since a missing `from` means something different to
  // write_atomic than other failures.
  fs::rename(from, to, rename_error);
  if (!rename_error) return {};
  std::error_code copy_error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, copy_error);
  if (copy_error)
    return std::unexpected(rename_error.message() + "; copy: " + copy_error.message());
  remove_quietly(from);
  return {};
}

std::optional<std::string> read_non_blank(const fs::path& path) {
  auto text = file_text::read_text(path, file_text::File::state);
  if (!text || utf8::is_blank(*text)) return std::nullopt;
  return std::move(*text);
}

// ".{name}.tmp-{pid}-{n}"; of a name too long to take the marks within the room a file system
// gives one name, only the start is kept (the tail alone keeps the temporary names apart).
fs::path temporary_beside(const fs::path& target) {
  // The leading dot and the tail are taken from the room first: with a NAME_MAX of 255 and a tail
  // of 11 bytes, 243 are left for the name.
  const std::string tail = std::string(WHOLE_WRITE_MARK) + temporary_suffix();
  const std::string name = utf8::to_lossy(target.filename().string());
  return target.parent_path() /
         ("." + std::string(utf8::cut_to(name, NAME_MAX - 1 - tail.size())) + tail);
}

}  // namespace

std::expected<void, std::string> replace_whole(const fs::path& path, std::string_view contents,
                                               Flush flush) {
  // In the target's own folder, so the rename normally stays within one file system, where it
  // replaces the target in one step.
  const fs::path tmp = temporary_beside(path);
  if (auto written = write_and_sync(tmp, contents, flush); !written) {
    remove_quietly(tmp);
    return written;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    remove_quietly(tmp);
    return std::unexpected(ec.message());
  }
  return {};
}

fs::path backup_path_for(const fs::path& path) {
  fs::path backup = path;
  backup += ".bak";
  return backup;
}

std::expected<void, std::string> write_replacing(const fs::path& path, std::string_view contents) {
  const fs::path target = without_trailing_dots(path);
  if (target.empty() || !target.has_filename()) return std::unexpected("invalid file path");
  const fs::path dir = target.parent_path();
  std::error_code ec;
  // A bare file name has no parent to create; `ec` then stays clear and the check below passes.
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (ec) return std::unexpected(ec.message());
  return replace_whole(target, contents);
}

std::expected<void, std::string> write_atomic(const fs::path& path, std::string contents) {
  const fs::path target = without_trailing_dots(path);
  // Refuses an empty path and a bare root, which name no file.
  if (target.empty() || !target.has_relative_path())
    return std::unexpected("Некорректный путь для записи: " + path.string());
  const fs::path dir = target.parent_path();

  if (!dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
      return std::unexpected("Не удалось создать папку " + dir.string() + ": " + ec.message());
  }

  const fs::path name = target.filename();
  // ".." does have a filename but names a folder, so the check above lets it through.
  if (name == "..") return std::unexpected("Некорректное имя файла: " + path.string());

  const fs::path tmp = temporary_beside(target);
  // The new contents are complete on disk before the target or its backup is touched, so a failure
  // here costs neither.
  if (auto written = write_and_sync(tmp, contents); !written) {
    remove_quietly(tmp);
    return std::unexpected("Не удалось записать временный файл " + tmp.string() + ": " +
                           written.error());
  }

  std::error_code ec;
  // A failing check counts as no file: the backup step is skipped and the old backup stays.
  if (fs::exists(target, ec)) {
    const fs::path backup = backup_path_for(target);
    remove_quietly(backup);
    std::error_code rename_error;
    // From here until the last move the target's name is vacant and the old contents are only in
    // the backup, so readers must use the functions that fall back to it.
    auto moved = move_or_copy(target, backup, rename_error);
    // A concurrent writer of the same target moved it away after the check: its contents are
    // its own backup's business, and this write simply takes the target's place.
    bool target_vanished = rename_error == std::errc::no_such_file_or_directory;
    if (!moved && !target_vanished) {
      remove_quietly(tmp);
      return std::unexpected("Не удалось создать бэкап " + backup.string() + ": " + moved.error());
    }
  }

  std::error_code rename_error;
  // If this fails, the previous contents are not moved back; they stay readable through the
  // backup.
  if (auto replaced = move_or_copy(tmp, target, rename_error); !replaced) {
    remove_quietly(tmp);
    return std::unexpected("Не удалось заменить " + target.string() + ": " + replaced.error());
  }
  return {};
}

std::optional<std::string> read_to_string_with_backup(const fs::path& path) {
  if (auto text = read_non_blank(path)) return text;
  return read_non_blank(backup_path_for(path));
}

std::optional<std::string> read_checked_with_backup(const fs::path& path, const TextCheck& good) {
  // The check sees only text that was read, is valid UTF-8 and is not blank.
  if (auto text = read_non_blank(path); text && good(*text)) return text;
  if (auto text = read_non_blank(backup_path_for(path)); text && good(*text)) return text;
  return std::nullopt;
}

std::expected<void, std::string> write_atomic_keeping_good_backup(const fs::path& path,
                                                                  std::string contents,
                                                                  const TextCheck& good) {
  const fs::path target = without_trailing_dots(path);
  std::error_code ec;
  // A missing target needs no special care: write_atomic then has nothing to move and leaves the
  // backup alone.
  if (target.has_relative_path() && fs::exists(target, ec)) {
    const auto current = read_non_blank(target);
    const auto backup = read_non_blank(backup_path_for(target));
    // Only a bad current file beside a good backup takes this branch. If the current file is good
    // it becomes the new backup, and if both are bad there is nothing to protect, so write_atomic
    // handles both cases.
    if (!(current && good(*current)) && backup && good(*backup)) {
      if (auto replaced = replace_whole(target, contents); !replaced)
        return std::unexpected("Не удалось заменить " + target.string() + ": " + replaced.error());
      return {};
    }
  }
  return write_atomic(path, std::move(contents));
}

}  // namespace infra::fs_atomic
