#include "infra/unpack_journal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "infra/temp_file.hpp"
#include "infra/try.hpp"

namespace infra::unpack {
namespace {

// A record is the path, a NUL, then a trailer read first when walking back from the end:
// the aside number, the path's length and the kind.
constexpr std::size_t TRAILER = sizeof(std::uint64_t) + sizeof(std::uint32_t) + 1;
// What stays in memory before older steps go to the file; far above one record (a path is at
// most PATH_MAX bytes), so a spill is rare and large.
constexpr std::size_t RECENT_BYTES = 64 * 1024;

std::size_t record_size(std::size_t path_bytes) { return path_bytes + 1 + TRAILER; }

// The step whose record ends at `end` of `bytes`, which must hold all of it.
UndoStep decode_at(std::string_view bytes, std::size_t end) {
  UndoStep step{};
  std::uint32_t length = 0;
  std::memcpy(&step.aside, bytes.data() + end - TRAILER, sizeof step.aside);
  std::memcpy(&length, bytes.data() + end - TRAILER + sizeof step.aside, sizeof length);
  step.kind = static_cast<Undo>(bytes[end - 1]);
  step.path = bytes.substr(end - TRAILER - 1 - length, length);
  return step;
}

// Where a step's path is, a folder that existed when it was taken.
std::string folder_of(const UndoStep& step) {
  if (step.kind == Undo::remove_folder) return std::string(step.path);
  const auto slash = step.path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(step.path.substr(0, slash == 0 ? 1 : slash));
}

// An unnamed file in `folder`; where the file system cannot make one, a named one that is
// unlinked at once.
std::expected<UniqueFd, std::string> unnamed_file_in(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  std::string name = folder + "/.unpack-journal-XXXXXX";
  fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) return std::unexpected(system_text(errno));
  ::unlink(name.c_str());
  return fd;
}

// Reads a file from its end towards its start, a window at a time.
class BackwardReader {
 public:
  BackwardReader(int fd, std::uint64_t size) : fd_(fd), end_(size) {}

  // The record that ends where the last one began; none at the start or when reading fails.
  std::optional<UndoStep> previous() {
    if (end_ < TRAILER || !cover(end_ - TRAILER, end_)) return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, at(end_ - TRAILER + sizeof(std::uint64_t)), sizeof length);
    const std::uint64_t size = record_size(length);
    if (size > end_ || !cover(end_ - size, end_)) return std::nullopt;
    const UndoStep step = decode_at(std::string_view(window_.data(), end_ - start_), end_ - start_);
    end_ -= size;
    return step;
  }

 private:
  // Makes the window hold [from, to); reads it anew, ending at `to`, when it does not.
  bool cover(std::uint64_t from, std::uint64_t to) {
    if (from >= start_ && to <= start_ + window_.size()) return true;
    const std::uint64_t want = std::max<std::uint64_t>(to - from, RECENT_BYTES);
    start_ = to > want ? to - want : 0;
    window_.resize(to - start_);
    std::size_t got = 0;
    while (got < window_.size()) {
      const ssize_t n = ::pread(fd_, window_.data() + got, window_.size() - got,
                                static_cast<off_t>(start_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
  const char* at(std::uint64_t offset) const { return window_.data() + (offset - start_); }

  int fd_;
  std::uint64_t end_;
  std::uint64_t start_ = 0;
  std::vector<char> window_;
};

}  // namespace

std::expected<void, std::string> UndoJournal::reserve(std::string_view path) {
  if (recent_.empty() || recent_.size() + record_size(path.size()) <= RECENT_BYTES) return {};
  return spill();
}

void UndoJournal::add(Undo kind, std::string_view path, std::uint64_t aside) {
  if (recent_.capacity() < RECENT_BYTES) recent_.reserve(RECENT_BYTES);
  const auto length = static_cast<std::uint32_t>(path.size());
  recent_.append(path);
  recent_.push_back('\0');
  recent_.append(reinterpret_cast<const char*>(&aside), sizeof aside);
  recent_.append(reinterpret_cast<const char*>(&length), sizeof length);
  recent_.push_back(static_cast<char>(kind));
}

std::expected<void, std::string> UndoJournal::spill() {
  if (!older_) {
    older_ =
        TRY(unnamed_file_in(home_.empty() ? folder_of(decode_at(recent_, recent_.size())) : home_));
  }
  // Written at its own offset, so a write that failed half-way is simply written again.
  if (::ftruncate(older_.get(), static_cast<off_t>(spilled_)) != 0 ||
      ::lseek(older_.get(), static_cast<off_t>(spilled_), SEEK_SET) < 0)
    return std::unexpected(system_text(errno));
  if (auto written = write_all(older_.get(), recent_); !written) return written;
  spilled_ += recent_.size();
  recent_.clear();
  return {};
}

void UndoJournal::take_newest_first(const std::function<void(const UndoStep&)>& each) {
  visit_newest_first([&each](const UndoStep& step) {
    each(step);
    return true;
  });
  recent_.clear();
  older_ = UniqueFd();
  spilled_ = 0;
}

void UndoJournal::visit_newest_first(const std::function<bool(const UndoStep&)>& each) const {
  for (std::size_t end = recent_.size(); end > 0;) {
    const UndoStep step = decode_at(recent_, end);
    if (!each(step)) return;
    end -= record_size(step.path.size());
  }
  if (older_) {
    BackwardReader reader(older_.get(), spilled_);
    while (const auto step = reader.previous())
      if (!each(*step)) return;
  }
}

}  // namespace infra::unpack
