/*
 * Writes a file under a temporary name beside its destination, or under no name at first, and
 * renames it into place once whole. The temporary name carries the process id and a clock reading,
 * which lets the sweeps remove what dead processes left. A TempFile gathers small writes in a
 * buffer, so end_writing, close or flush_to_disk comes before the rename. Until a rename succeeds
 * the object owns the name and its end removes the file. Calls go through the folder's descriptor
 * where they can, so they stay in that folder even if its path changes.
 */
#include "infra/temp_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>  // NAME_MAX
#include <optional>
#include <string_view>

#include "infra/disk_calls.hpp"
#include "infra/utf8.hpp"

namespace infra {
namespace {

std::uint64_t nanos_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock set before 1970 gives 0: a minus sign would make a name that temp_name_pid does not
  // recognise.
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

constexpr std::size_t WRITE_BLOCK = 128 * 1024;
// A piece this large goes out as it came: copying it into the block first costs more than the
// one more write it saves.
constexpr std::size_t DIRECT_WRITE = 64 * 1024;

// Two tasks fetching the same file could read the same clock value; a taken name is never
// reused, a new one is drawn instead.
constexpr int NAME_TRIES = 64;

// The process id of a temporary name's "{pid}-{nanos}" tail; none for any other text.
std::optional<pid_t> temp_name_pid(std::string_view tail) {
  const auto dash = tail.find('-');
  // Both sides of the dash must have text: "123-456" goes on and gives 123, while "-456" and
  // "123-" give none.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == tail.size()) return std::nullopt;
  const auto digits = [](std::string_view t) {
    return t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(tail.substr(0, dash)) || !digits(tail.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(tail.data(), tail.data() + dash, pid);
  // A number too large for pid_t is refused, and so is 0, which kill would take as the caller's
  // own process group.
  if (ec != std::errc{} || pid <= 0) return std::nullopt;
  return pid;
}

// Signal 0 delivers nothing and only checks. A failure other than ESRCH, such as EPERM for another
// user's process, still means that the process exists, so its files are kept.
bool process_running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

constexpr std::string_view TEMP_EXTENSION = PART_MARK;

// ".part-", then a process id and a time in nanoseconds at their longest.
constexpr std::size_t TAIL_ROOM = TEMP_EXTENSION.size() + 10 + 1 + 20;

// The destination's name without its extension, as its temporary names begin. A name too long
// to take the tail is cut where the whole fits the room a file system gives one name, never
// inside a UTF-8 character: the tail alone keeps the temporary names apart.
std::string temp_name_start(const std::filesystem::path& destination) {
  // The extension is not part of the start, so "a.zip" and "a.txt" begin their temporary names
  // alike; the sweep for one also covers dead files of the other.
  return std::string(utf8::cut_to(destination.stem().native(), NAME_MAX - TAIL_ROOM)) +
         std::string(TEMP_EXTENSION);
}

// Removes the files of the folder whose "{pid}-{nanos}" tail, as `tail_of` finds it in the name,
// names no running process.
template <typename TailOf>
void sweep_dead_temp_files(const std::filesystem::path& folder, const TailOf& tail_of) {
  std::error_code ec;
  // An empty folder path comes from a destination with no parent, which means the current
  // directory.
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
  if (ec) return;
  for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<std::string_view> tail = tail_of(std::string_view(name));
    if (!tail) continue;
    const auto pid = temp_name_pid(*tail);
    // A process id may have been given to a new process since; the file is then kept until a later
    // sweep.
    if (pid && !process_running(*pid)) remove_quietly(it->path());
  }
}

// The destination's folder, for calls by name within it.
UniqueFd open_folder_of(const std::filesystem::path& destination) {
  const std::filesystem::path parent = destination.parent_path();
  return UniqueFd(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

std::string system_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::filesystem::path temp_path_for(const std::filesystem::path& destination) {
  return destination.parent_path() / (temp_name_start(destination) + std::to_string(::getpid()) +
                                      "-" + std::to_string(nanos_since_epoch()));
}

namespace {

// The process id of the "{pid}-{n}" tail after `mark` in the name (not at its start).
std::optional<pid_t> pid_after(std::string_view name, std::string_view mark) {
  // The last mark counts, as the destination's own name may contain the same text.
  const auto at = name.rfind(mark);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  return temp_name_pid(name.substr(at + mark.size()));
}

// The process that named one of the program's temporary files; none for any other name.
std::optional<pid_t> temporary_file_pid(std::string_view name) {
  // Three shapes are known: a name with the part mark inside, a hidden name with the whole-write
  // mark, and a name that starts with the kept-aside prefix. Each ends in the same process-id
  // tail.
  if (auto pid = pid_after(name, TEMP_EXTENSION)) return pid;
  if (name.starts_with('.'))
    if (auto pid = pid_after(name, WHOLE_WRITE_MARK)) return pid;
  if (!name.starts_with(KEPT_ASIDE_PREFIX)) return std::nullopt;
  return temp_name_pid(name.substr(KEPT_ASIDE_PREFIX.size()));
}

}  // namespace

bool is_partial_file_name(std::string_view name) {
  return pid_after(name, TEMP_EXTENSION).has_value();
}

bool is_temporary_file_name(std::string_view name) { return temporary_file_pid(name).has_value(); }

bool is_live_temporary_file_name(std::string_view name) {
  const auto pid = temporary_file_pid(name);
  return pid && process_running(*pid);
}

void remove_stale_temp_files(const std::filesystem::path& destination) {
  // Built by the function that makes the names, so a long destination is cut at the same place
  // here and its files are still found.
  const std::string prefix = temp_name_start(destination);
  sweep_dead_temp_files(destination.parent_path(), [&](std::string_view name) {
    return name.starts_with(prefix) ? std::optional(name.substr(prefix.size())) : std::nullopt;
  });
}

void remove_stale_temp_files_in(const std::filesystem::path& folder) {
  sweep_dead_temp_files(folder, [](std::string_view name) -> std::optional<std::string_view> {
    const auto at = name.rfind(TEMP_EXTENSION);
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    return name.substr(at + TEMP_EXTENSION.size());
  });
}

std::expected<TempFile, std::string> TempFile::create_beside(
    const std::filesystem::path& destination, int folder, mode_t mode) {
  UniqueFd own;
  // A folder descriptor given by the caller is only borrowed and must stay open as long as the
  // TempFile, which uses it again to rename and to remove. Otherwise the object opens and owns
  // one.
  if (folder < 0) {
    own = open_folder_of(destination);
    if (!own) return std::unexpected(system_text(errno));
    folder = own.get();
  }
  // O_EXCL makes a taken name fail with EEXIST, so another writer's file is never opened; only
  // that error leads to another try, and any other ends the loop.
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int error = EEXIST;
  for (int i = 0; i < NAME_TRIES && error == EEXIST; ++i) {
    std::filesystem::path path = temp_path_for(destination);
    const int fd = ::openat(folder, path.filename().c_str(), flags, mode);
    if (fd >= 0) return TempFile(destination, std::move(path), fd, folder, std::move(own));
    error = errno;
  }
  return std::unexpected(system_text(error));
}

std::expected<TempFile, std::string> TempFile::create_unnamed_beside(
    const std::filesystem::path& destination) {
  UniqueFd own = open_folder_of(destination);
  if (!own) return std::unexpected(system_text(errno));
  const int fd = ::openat(own.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  // These two errors mean that the file system or the kernel has no unnamed files; a named one is
  // made instead.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) return create_beside(destination);
  if (fd < 0) return std::unexpected(system_text(errno));
  // Read before the descriptor is moved from, as the order in which arguments are evaluated is not
  // fixed.
  const int folder = own.get();
  TempFile file(destination, {}, fd, folder, std::move(own));
  // There is no name to unlink yet; if the file is dropped now, closing it is enough for the
  // system to free it.
  file.present_ = false;
  return file;
}

std::expected<void, std::string> TempFile::name_now() {
  if (!path_.empty()) return {};
  return take_name();
}

std::expected<void, std::string> TempFile::take_name() {
  const std::string open_file = "/proc/self/fd/" + std::to_string(fd_);
  int error = EEXIST;
  for (int i = 0; i < NAME_TRIES && error == EEXIST; ++i) {
    std::filesystem::path path = temp_path_for(destination_);
    const std::string name = path.filename().native();
    // Links the open file into the folder through its /proc entry, following that symbolic link to
    // the file itself. A link never replaces an existing name: it fails with EEXIST and the loop
    // draws another.
    int linked = ::linkat(AT_FDCWD, open_file.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc only a process that may search every folder can name the file.
    if (linked != 0 && errno == ENOENT)
      linked = ::linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      path_ = std::move(path);
      present_ = true;
      return {};
    }
    error = errno;
  }
  return std::unexpected(system_text(error));
}

std::optional<std::string> TempFile::name_in_folder(
    const std::filesystem::path& destination) const {
  // The folders are compared as written, not resolved. Two spellings of one folder count as
  // different, and rename_to then merely uses the full paths.
  if (destination.parent_path() != destination_.parent_path()) return std::nullopt;
  return destination.filename().native();
}

TempFile::TempFile(TempFile&& other) noexcept
    : destination_(std::move(other.destination_)),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      folder_(other.folder_),
      own_folder_(std::move(other.own_folder_)),
      present_(other.present_),
      pending_(std::move(other.pending_)) {
  // The source must neither close the descriptor nor unlink the file when it ends. The number in
  // folder_ stays good, since the descriptor behind it moved along if it was owned.
  other.fd_ = -1;
  other.present_ = false;
}

TempFile::~TempFile() { remove(); }

std::expected<void, std::string> TempFile::write(std::span<const char> bytes) {
  // What is pending goes out first to keep the bytes in order. With 100 KiB pending, a 40 KiB
  // piece would make 140, over the 128 KiB block, so the 100 are written and the 40 start a new
  // block.
  if (bytes.size() >= DIRECT_WRITE || pending_.size() + bytes.size() > WRITE_BLOCK) {
    if (auto written = write_pending(); !written) return written;
  }
  if (bytes.size() >= DIRECT_WRITE) return write_all(fd_, bytes);
  if (pending_.capacity() == 0) pending_.reserve(WRITE_BLOCK);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  return {};
}

std::expected<void, std::string> TempFile::write_last(std::span<const char> bytes) {
  // With nothing pending the last piece skips the buffer, whatever its size; otherwise a small one
  // joins the pending bytes and both go out in one write.
  if (pending_.empty()) return write_all(fd_, bytes);
  if (auto written = write(bytes); !written) return written;
  return write_pending();
}

std::expected<void, std::string> TempFile::write_pending() {
  if (pending_.empty()) return {};
  auto written = write_all(fd_, pending_);
  // Cleared after a failure too, so that a later call does not write again bytes that may already
  // be partly in the file.
  pending_.clear();
  return written;
}

std::expected<void, std::string> TempFile::flush_to_disk() {
  if (auto written = write_pending(); !written) return written;
  // The pending bytes had to be written first: fsync reaches only what the system has been given.
  if (::fsync(fd_) != 0) return std::unexpected(system_text(errno));
  return {};
}

std::expected<UniqueFd, std::string> TempFile::end_writing() {
  // Already ended or released: an empty descriptor, not an error, so close can be called twice.
  if (fd_ < 0) return UniqueFd();
  auto written = write_pending();
  // An unnamed file gets its temporary name only now, after its last bytes, so that the rename has
  // something to move.
  if (written && path_.empty()) written = take_name();
  // From here the descriptor has one owner: on failure it is closed on return, on success it goes
  // to the caller. The name stays with this object, which still removes the file unless it is
  // renamed.
  UniqueFd open(fd_);
  fd_ = -1;
  if (!written) return std::unexpected(std::move(written.error()));
  return open;
}

std::expected<void, std::string> TempFile::close() {
  auto open = end_writing();
  if (!open) return std::unexpected(std::move(open.error()));
  // Released first, so that it is not closed a second time. An EINTR is no failure here: Linux has
  // let the descriptor go by then, and a retry could close one opened since by another thread.
  if (*open && ::close(open->release()) != 0 && errno != EINTR)
    return std::unexpected(system_text(errno));
  return {};
}

std::expected<void, std::error_code> TempFile::rename_to(const std::filesystem::path& destination) {
  // The file needs its name by now, from name_now or end_writing if it began without one. Pending
  // bytes are not written here.
  const std::string from = path_.filename().native();
  const auto to = name_in_folder(destination);
  auto& disk = disk_calls::current();
  const int renamed = to ? disk.rename(folder_, from.c_str(), folder_, to->c_str())
                         : disk.rename(AT_FDCWD, path_.c_str(), AT_FDCWD, destination.c_str());
  if (renamed != 0) return std::unexpected(std::error_code(errno, std::system_category()));
  // The file now belongs to its destination, so remove must no longer unlink it. After a failed
  // rename the flag stays set and the temporary file is still cleaned up.
  present_ = false;
  return {};
}

std::expected<void, std::error_code> TempFile::rename_to_new(
    const std::filesystem::path& destination) {
  const std::string from = path_.filename().native();
  // Only the last part of the destination is used, so it must lie in the folder of the temporary
  // file.
  const std::string to = destination.filename().native();
  if (disk_calls::current().rename_noreplace(folder_, from.c_str(), folder_, to.c_str()) == 0) {
    present_ = false;
    return {};
  }
  const int error = errno;
  // Reported as one error of its own, so that the caller can tell a disk without this call from a
  // name that is taken, which comes back as EEXIST.
  if (error == EINVAL || error == ENOSYS)
    return std::unexpected(std::make_error_code(std::errc::not_supported));
  return std::unexpected(std::error_code(error, std::system_category()));
}

UniqueFd TempFile::release_fd() {
  // Pending bytes stay unwritten, so a flush goes before this. Later, end_writing finds no
  // descriptor and does nothing, while the name is still removed at the end unless it is renamed.
  const int fd = fd_;
  fd_ = -1;
  return UniqueFd(fd);
}

void TempFile::remove() {
  pending_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Cleared before the unlink, so a second call, such as the destructor's after an explicit
  // remove, does nothing. The folder's descriptor is still open here, as members end after the
  // destructor's body.
  if (present_) {
    present_ = false;
    ::unlinkat(folder_, path_.filename().c_str(), 0);
  }
}

}  // namespace infra
