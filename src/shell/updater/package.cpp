/*
 * Unpacks a gzip tar into a folder, entry by entry, in the order the archive gives them. Each
 * entry's name is normalised, its type and path are checked and it is counted against a budget
 * before anything is created for it; file contents draw on the same budget block by block. The
 * first error ends the run and leaves what was already written in place.
 */
#include "shell/updater/package.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "infra/inside_path.hpp"
#include "infra/try.hpp"
#include "infra/unique_fd.hpp"

namespace shell::updater {
namespace {

namespace fs = std::filesystem;

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

// Reads errno, so it has to be called before another call can change it.
std::string system_text() { return std::system_category().message(errno); }

// Entries may be written "./bin/quarnel"; a plain "." is the folder itself.
std::string_view relative_name(std::string_view name) {
  while (name.starts_with("./")) name.remove_prefix(2);
  while (name.ends_with('/')) name.remove_suffix(1);
  // "./bin/" comes out as "bin"; "./" and "." both come out empty, which the caller takes as the
  // top folder.
  return name == "." ? std::string_view() : name;
}

// O_EXCL makes creation fail when the path exists, so a package naming the same file twice is
// refused instead of overwriting the first copy.
std::expected<void, std::string> write_file(archive* a, const fs::path& path, mode_t mode,
                                            infra::unpack::Budget& budget) {
  infra::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return std::unexpected(path.string() + ": " + system_text());
  char buffer[64 * 1024];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n == ARCHIVE_RETRY) continue;
    if (n < 0) return std::unexpected(archive_text(a));
    if (n == 0) break;
    // Charged before the write, so a block that exceeds the bound never reaches the disk.
    TRY(budget.take_bytes(static_cast<std::uint64_t>(n)));
    if (auto written = infra::write_all(fd.get(), std::span<const char>(buffer, n)); !written)
      return std::unexpected(path.string() + ": " + written.error());
  }
  // The umask must not take the execute bit the package gave.
  if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0)
    return std::unexpected(path.string() + ": " + system_text());
  if (auto closed = fd.close(); !closed)
    return std::unexpected(path.string() + ": " + closed.error());
  return {};
}

}  // namespace

std::expected<void, std::string> unpack_package(const fs::path& package, const fs::path& folder) {
  auto budget = infra::unpack::Budget::for_file(package, PACKAGE_UNPACK_LIMITS);
  if (!budget) return std::unexpected("reading the package: " + budget.error());
  std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
  if (!reader) return std::unexpected(std::string("out of memory"));
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), package.c_str(), 64 * 1024) != ARCHIVE_OK)
    return std::unexpected("the package is not a gzip tar: " + archive_text(reader.get()));
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    // Reaching the end of the archive is the only successful way out of this loop.
    if (status == ARCHIVE_EOF) return {};
    // libarchive's codes fall as they get worse, so a mere warning passes and the entry is still
    // used.
    if (status < ARCHIVE_WARN) return std::unexpected(archive_text(reader.get()));
    const char* raw = archive_entry_pathname(entry);
    // `relative` is a view into this string, which therefore has to last for the whole iteration.
    const std::string name = raw ? raw : "";
    const std::string_view relative = relative_name(name);
    const auto type = archive_entry_filetype(entry);
    // A hard link that carries data reads as a plain file; it is still a link.
    if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
      return std::unexpected("the package entry " + name + " is neither a file nor a folder");
    if (relative.empty()) {
      if (type == AE_IFDIR) continue;
      return std::unexpected("the package holds a file without a name");
    }
    // Has to come before the join below: with an absolute right-hand side, `folder / relative`
    // would drop `folder` altogether.
    if (!infra::relative_path_stays_inside(relative))
      return std::unexpected("the package entry " + name + " leaves the program folder");
    TRY(budget->take_entry());
    const fs::path target = folder / relative;
    std::error_code ec;
    // A file may come before the entry of its folder, or without one, so its parent folders are
    // made here too.
    fs::create_directories(type == AE_IFDIR ? target : target.parent_path(), ec);
    if (ec) return std::unexpected(target.string() + ": " + ec.message());
    if (type == AE_IFDIR) {
      fs::permissions(target, static_cast<fs::perms>(0755), ec);
      continue;
    }
    // One execute bit for anyone is enough: 0700 becomes 0755, 0640 becomes 0644. Other bits, such
    // as setuid, are dropped.
    const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
    TRY(write_file(reader.get(), target, mode, *budget));
  }
}

}  // namespace shell::updater
