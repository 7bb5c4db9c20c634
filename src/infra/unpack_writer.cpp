#include "infra/unpack_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>

#include "infra/disk_calls.hpp"
#include "infra/name_fold.hpp"
#include "infra/zip_reader.hpp"

namespace infra::unpack {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t CHUNK = 128 * 1024;

// A name of its own for each file kept aside, short enough beside any target name.
std::string aside_path_for(std::string_view target, std::uint64_t number) {
  const auto slash = target.rfind('/');
  const std::string folder(slash == std::string_view::npos ? "." : target.substr(0, slash));
  return folder + "/" + std::string(KEPT_ASIDE_PREFIX) + std::to_string(::getpid()) + "-" +
         std::to_string(number);
}

std::uint64_t next_aside_number() {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1);
}

// How many names `path` has below `root`; none when it does not lie in it.
std::optional<std::size_t> depth_below(std::string_view root, std::string_view path) {
  while (root.size() > 1 && root.ends_with('/')) root.remove_suffix(1);
  if (!path.starts_with(root)) return std::nullopt;
  path.remove_prefix(root.size());
  if (!path.empty() && !path.starts_with('/') && !root.ends_with('/')) return std::nullopt;
  std::size_t depth = 0;
  for (bool in_name = false; char c : path) {
    if (c != '/' && !in_name) ++depth;
    in_name = c != '/';
  }
  return depth;
}

// The folder itself when it is there, else its nearest ancestor that is: one no undo removes.
std::string nearest_existing(fs::path folder) {
  for (; !folder.empty(); folder = folder.parent_path()) {
    struct ::stat st {};
    if (::stat(folder.c_str(), &st) == 0) return folder.native();
    if (folder == folder.parent_path()) break;
  }
  return {};
}

}  // namespace

Writer::Writer(Budget budget, fs::path root)
    : budget_(std::move(budget)), root_(std::move(root)), undo_(nearest_existing(root_)) {}

Writer::~Writer() { roll_back(); }

std::expected<void, std::string> Writer::check_inside(const fs::path& path) const {
  const auto depth = depth_below(root_.native(), path.native());
  if (!depth) return std::unexpected(path.string() + " вне папки " + root_.string());
  return budget_.check_path(*depth, path.native().size());
}

std::expected<void, std::string> Writer::ensure_folder(const fs::path& folder) {
  if (auto inside = check_inside(folder); !inside) return inside;
  return make_missing(folder);
}

std::expected<void, std::string> Writer::make_missing(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    struct ::stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return std::unexpected(system_text(ENOTDIR));
      break;
    }
    if (errno != ENOENT) return std::unexpected(system_text(errno));
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // A folder is an entry like a file, so a few names cannot make millions of them.
    if (auto taken = budget_.take_entry(); !taken) return taken;
    if (auto room = undo_.reserve(it->native()); !room) return room;
    if (::mkdir(it->c_str(), 0777) == 0) {
      undo_.add(Undo::remove_folder, it->native());
      continue;
    }
    // Made meanwhile by someone else: it is theirs, not undone here.
    struct ::stat st {};
    if (errno == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return std::unexpected(system_text(errno));
  }
  return {};
}

std::expected<void, WriteError> Writer::write_file(const fs::path& target, const ReadChunk& read,
                                                   mode_t mode) {
  const auto failed = [&](Step step, std::string message) {
    return std::unexpected(WriteError{step, std::move(message), below_root(target.native())});
  };
  // A bound of the archive names the archive, not the entry (whose name may be the bound's
  // very excess).
  if (auto inside = check_inside(target); !inside)
    return std::unexpected(WriteError{Step::create_file, std::move(inside.error()), {}});
  if (auto taken = budget_.take_entry(); !taken)
    return std::unexpected(WriteError{Step::create_file, std::move(taken.error()), {}});
  if (auto made = make_missing(target.parent_path()); !made)
    return failed(Step::make_folder, std::move(made.error()));
  auto temp = TempFile::create_beside(target, -1, mode);
  if (!temp) return failed(Step::create_file, std::move(temp.error()));
  buffer_.resize(CHUNK);
  for (;;) {
    auto got = read(buffer_);
    if (!got) return failed(Step::copy, std::move(got.error()));
    if (*got == 0) break;
    if (auto taken = budget_.take_bytes(*got); !taken)
      return failed(Step::copy, std::move(taken.error()));
    if (auto written = temp->write(std::span<const char>(buffer_.data(), *got)); !written)
      return failed(Step::copy, std::move(written.error()));
  }
  if (auto closed = temp->close(); !closed) return failed(Step::copy, std::move(closed.error()));
  if (auto placed = put_in_place(*temp, target); !placed)
    return failed(Step::create_file, std::move(placed.error()));
  return {};
}

std::expected<void, WriteError> Writer::write_file(const fs::path& target, ZipReader& zip,
                                                   mode_t mode) {
  return write_file(
      target, [&zip](std::span<char> buffer) { return zip.read(buffer); }, mode);
}

std::string Writer::below_root(std::string_view path) const {
  std::string_view root = root_.native();
  while (root.size() > 1 && root.ends_with('/')) root.remove_suffix(1);
  if (!path.starts_with(root)) return std::string(path);
  path.remove_prefix(root.size());
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(path);
}

std::expected<void, std::string> Writer::check_not_merged(const fs::path& target,
                                                          std::uint64_t key) const {
  const auto stored = stored_spelling(root_.native(), target.native());
  // Stored under its own name, the file there is this name's: a second entry of one name, or a
  // file that was there before, is replaced as any other.
  if (!stored || *stored == target.native()) return {};
  std::optional<std::string> other;
  undo_.visit_newest_first([&](const UndoStep& step) {
    if (step.kind == Undo::remove_folder || step.path == target.native()) return true;
    if (name_fold_key(below_root(step.path)) != key) return true;
    if (stored_spelling(root_.native(), step.path) != stored) return true;
    other = below_root(step.path);
    return false;
  });
  if (!other) return {};
  return std::unexpected("на этом диске это тот же файл, что и " + *other);
}

std::expected<void, WriteError> Writer::check_not_taken(const fs::path& target) const {
  const std::uint64_t key = name_fold_key(below_root(target.native()));
  struct ::stat st {};
  if (!placed_.may_hold(key) || disk_calls::current().lstat(target.c_str(), &st) != 0) return {};
  if (auto apart = check_not_merged(target, key); !apart)
    return std::unexpected(
        WriteError{Step::create_file, std::move(apart.error()), below_root(target.native())});
  return {};
}

std::expected<void, std::string> Writer::put_in_place(TempFile& temp, const fs::path& target) {
  if (auto room = undo_.reserve(target.native()); !room) return room;
  const std::uint64_t key = name_fold_key(below_root(target.native()));
  auto fresh = temp.rename_to_new(target);
  if (fresh) {
    undo_.add(Undo::remove_file, target.native());
    placed_.add(key);
    return {};
  }
  if (fresh.error() != std::errc::file_exists && fresh.error() != std::errc::not_supported)
    return std::unexpected(fresh.error().message());

  // What is there may be a file this unpack wrote already (two entries of one name): it is kept
  // aside like any other, and undoing the steps newest first brings back each in turn.
  struct ::stat st {};
  auto& disk = disk_calls::current();
  const bool present = disk.lstat(target.c_str(), &st) == 0;
  if (present && S_ISDIR(st.st_mode)) return std::unexpected(system_text(EISDIR));
  // Only a name whose key this unpack may have placed can be another entry's file.
  if (present && placed_.may_hold(key))
    if (auto apart = check_not_merged(target, key); !apart) return apart;
  const std::uint64_t number = next_aside_number();
  const std::string aside = present ? aside_path_for(target.native(), number) : std::string();
  bool moved_aside = false;
  if (present) {
    // A second name for the old file keeps it whole while the new one takes its place in one
    // rename; where links cannot be made, it is moved aside first.
    if (disk.link(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str()) != 0) {
      if (disk.rename(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str()) != 0)
        return std::unexpected(system_text(errno));
      moved_aside = true;
    }
  }
  if (auto renamed = temp.rename_to(target); !renamed) {
    if (moved_aside)
      disk.rename(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str());
    else if (present)
      ::unlink(aside.c_str());
    return std::unexpected(renamed.error().message());
  }
  if (present)
    undo_.add(Undo::restore_file, target.native(), number);
  else
    undo_.add(Undo::remove_file, target.native());
  placed_.add(key);
  return {};
}

void Writer::commit() {
  undo_.take_newest_first([](const UndoStep& step) {
    if (step.kind == Undo::restore_file) ::unlink(aside_path_for(step.path, step.aside).c_str());
  });
  // What is kept is as any file that was there before.
  placed_.clear();
}

void Writer::roll_back() {
  // Newest first: a file goes before the folder it was put in, and a name written twice gets
  // its earlier content back before that is undone in turn. Only folders left empty go:
  // anything put there meanwhile by someone else stays.
  undo_.take_newest_first([](const UndoStep& step) {
    switch (step.kind) {
      case Undo::remove_file:
        ::unlink(step.path.data());
        break;
      case Undo::restore_file:
        disk_calls::current().rename(AT_FDCWD, aside_path_for(step.path, step.aside).c_str(),
                                     AT_FDCWD, step.path.data());
        break;
      case Undo::remove_folder:
        ::rmdir(step.path.data());
        break;
    }
  });
}

}  // namespace infra::unpack
