#include "infra/unpack_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "infra/zip_reader.hpp"

namespace infra::unpack {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t CHUNK = 128 * 1024;

// A name of its own for each file kept aside, short enough beside any target name.
fs::path aside_path_for(const fs::path& target) {
  static std::atomic<std::uint64_t> next{0};
  return target.parent_path() /
         (".unpack-old-" + std::to_string(::getpid()) + "-" + std::to_string(next.fetch_add(1)));
}

WriteError failed(Step step, std::string message) { return WriteError{step, std::move(message)}; }

}  // namespace

Writer::Writer(Budget budget) : budget_(std::move(budget)) {}

Writer::~Writer() { roll_back(); }

std::expected<void, std::string> Writer::ensure_folder(const fs::path& folder) {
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
    if (::mkdir(it->c_str(), 0777) == 0) {
      folders_.push_back(*it);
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
  if (auto taken = budget_.take_entry(); !taken)
    return std::unexpected(failed(Step::create_file, std::move(taken.error())));
  if (auto made = ensure_folder(target.parent_path()); !made)
    return std::unexpected(failed(Step::make_folder, std::move(made.error())));
  auto temp = TempFile::create_beside(target, -1, mode);
  if (!temp) return std::unexpected(failed(Step::create_file, std::move(temp.error())));
  buffer_.resize(CHUNK);
  for (;;) {
    auto got = read(buffer_);
    if (!got) return std::unexpected(failed(Step::copy, std::move(got.error())));
    if (*got == 0) break;
    if (auto taken = budget_.take_bytes(*got); !taken)
      return std::unexpected(failed(Step::copy, std::move(taken.error())));
    if (auto written = temp->write(std::span<const char>(buffer_.data(), *got)); !written)
      return std::unexpected(failed(Step::copy, std::move(written.error())));
  }
  if (auto closed = temp->close(); !closed)
    return std::unexpected(failed(Step::copy, std::move(closed.error())));
  if (auto placed = put_in_place(*temp, target); !placed)
    return std::unexpected(failed(Step::create_file, std::move(placed.error())));
  return {};
}

std::expected<void, WriteError> Writer::write_file(const fs::path& target, ZipReader& zip,
                                                   mode_t mode) {
  return write_file(
      target, [&zip](std::span<char> buffer) { return zip.read(buffer); }, mode);
}

std::expected<void, std::string> Writer::put_in_place(TempFile& temp, const fs::path& target) {
  // A file this unpack wrote already (two entries of one name): the later one wins.
  if (written_.contains(target)) {
    if (auto renamed = temp.rename_to(target); !renamed)
      return std::unexpected(renamed.error().message());
    return {};
  }
  auto fresh = temp.rename_to_new(target);
  if (fresh) {
    placed_.push_back({target, std::nullopt});
    written_.insert(target);
    return {};
  }
  if (fresh.error() != std::errc::file_exists && fresh.error() != std::errc::not_supported)
    return std::unexpected(fresh.error().message());

  struct ::stat st {};
  const bool present = ::lstat(target.c_str(), &st) == 0;
  if (present && S_ISDIR(st.st_mode)) return std::unexpected(system_text(EISDIR));
  std::optional<fs::path> aside;
  bool moved_aside = false;
  if (present) {
    // A second name for the old file keeps it whole while the new one takes its place in one
    // rename; where links cannot be made, it is moved aside first.
    aside = aside_path_for(target);
    if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, aside->c_str(), 0) != 0) {
      if (::rename(target.c_str(), aside->c_str()) != 0) return std::unexpected(system_text(errno));
      moved_aside = true;
    }
  }
  if (auto renamed = temp.rename_to(target); !renamed) {
    if (aside) {
      if (moved_aside)
        ::rename(aside->c_str(), target.c_str());
      else
        ::unlink(aside->c_str());
    }
    return std::unexpected(renamed.error().message());
  }
  placed_.push_back({target, aside});
  written_.insert(target);
  return {};
}

void Writer::commit() {
  for (const auto& placed : placed_)
    if (placed.replaced) ::unlink(placed.replaced->c_str());
  placed_.clear();
  written_.clear();
  folders_.clear();
}

void Writer::roll_back() {
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    if (it->replaced)
      ::rename(it->replaced->c_str(), it->target.c_str());
    else
      ::unlink(it->target.c_str());
  }
  // Only folders left empty go: anything put there meanwhile by someone else stays.
  for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) ::rmdir(it->c_str());
  placed_.clear();
  written_.clear();
  folders_.clear();
}

}  // namespace infra::unpack
