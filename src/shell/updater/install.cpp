#include "shell/updater/install.hpp"

#include <unistd.h>

#include <system_error>
#include <vector>

#include "infra/file_text.hpp"
#include "infra/random_text.hpp"
#include "infra/text.hpp"
#include "platform/path_exchange.hpp"
#include "shell/updater/failure_steps.hpp"
#include "shell/updater/package.hpp"

namespace shell::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view VERSION_FILE = "VERSION";
// Files of the user's that may sit in the program folder (the .env files the start-up finds
// beside the program); a package never brings them, so they move into the new folder.
constexpr std::string_view KEPT_FILES[] = {".env", "bin/.env"};

bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

// ".quarnel.update-" or ".quarnel.old-" beside a program folder named "quarnel".
std::string sibling_prefix(const InstallLocation& where, std::string_view kind) {
  return "." + where.folder.filename().string() + "." + std::string(kind) + "-";
}

fs::path new_sibling(const InstallLocation& where, std::string_view kind) {
  return where.folder.parent_path() /
         (sibling_prefix(where, kind) + infra::random_text::alphanumeric(10));
}

std::expected<void, std::string> check_staging(const fs::path& staging, std::string_view version,
                                               const InstallLocation& where) {
  auto text =
      infra::file_text::read_text(staging / VERSION_FILE, infra::file_text::File::package_version);
  if (!text) return std::unexpected(std::string("the package has no VERSION file"));
  const std::string_view found = infra::text::trim(*text);
  if (found != version)
    return std::unexpected("the package is version " + std::string(found) + ", not the offered " +
                           std::string(version));
  std::error_code ec;
  const fs::path program = staging / where.executable.lexically_relative(where.folder);
  if (!fs::is_regular_file(fs::symlink_status(program, ec)))
    return std::unexpected("the package holds no " +
                           where.executable.lexically_relative(where.folder).string());
  return {};
}

// Each copy is flushed: the old folder, which holds the only other copy, goes at the next start,
// so a power cut after the exchange must not find an empty file in the new one. A file that
// cannot be carried stops the install, which would lose it.
std::expected<void, std::string> carry_user_files(const fs::path& staging,
                                                  const InstallLocation& where) {
  for (auto relative : KEPT_FILES) {
    std::error_code ec;
    const fs::path from = where.folder / relative;
    const fs::path to = staging / relative;
    if (!fs::is_regular_file(fs::symlink_status(from, ec)) ||
        fs::exists(fs::symlink_status(to, ec)))
      continue;
    fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::copy_file(from, to, ec);
    if (!ec) {
      if (auto synced = platform::sync_file(to); !synced) ec = synced.error();
    }
    if (ec)
      return std::unexpected("carrying " + std::string(relative) +
                             " into the new program folder: " + ec.message());
  }
  return {};
}

// Every folder of the new tree, deepest first: their entries reach the disk before the tree
// takes the program's place, so a power cut after the swap never finds names that were lost.
std::expected<void, std::string> sync_folders(const fs::path& top) {
  std::vector<fs::path> folders{top};
  std::error_code ec;
  for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
  if (ec) return std::unexpected(top.string() + ": " + ec.message());
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    if (auto synced = platform::sync_folder(*folder); !synced)
      return std::unexpected(folder->string() + ": " + synced.error().message());
  return {};
}

// The new folder and the program folder trade names in one step, so the program's name never
// stands empty; the replaced folder then takes a name that marks it for removal.
std::expected<void, std::string> swap_in(const fs::path& staging, const InstallLocation& where) {
  std::error_code ec;
  fs::permissions(staging, fs::status(where.folder, ec).permissions(), ec);
  if (auto synced = sync_folders(staging); !synced)
    return std::unexpected("writing the new program folder to the disk: " + synced.error());
  if (auto swapped = platform::exchange_paths(staging, where.folder); !swapped) {
    if (platform::exchange_unsupported(swapped.error()))
      return std::unexpected("the file system of " + where.folder.parent_path().string() +
                             " cannot swap two folders in one step (" + swapped.error().message() +
                             "), and the program folder must never be missing: install the "
                             "release by hand");
    return std::unexpected("swapping in the new program folder: " + swapped.error().message());
  }
  // Failures from here on leave the new program in place; what is left beside it goes at the
  // next start whichever of the two names it has.
  (void)platform::sync_folder(where.folder.parent_path());
  fs::rename(staging, new_sibling(where, "old"), ec);
  return {};
}

}  // namespace

std::expected<InstallLocation, std::string> install_location(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  const fs::path folder = bin.parent_path();
  std::error_code ec;
  if (bin.filename() != "bin" || folder.empty() || !fs::is_regular_file(folder / VERSION_FILE, ec))
    return std::unexpected("the program was not installed in a folder of its own: " +
                           executable.string());
  if (!writable(folder) || !writable(folder.parent_path()))
    return std::unexpected("the program folder is not writable: " + folder.string());
  return InstallLocation{folder, executable};
}

std::expected<void, std::string> install_package(const fs::path& package, std::string_view version,
                                                 const InstallLocation& where) {
  const fs::path staging = new_sibling(where, "update");
  std::error_code ec;
  if (!fs::create_directory(staging, ec))
    return std::unexpected("creating the staging folder " + staging.string() + ": " +
                           (ec ? ec.message() : std::string("it exists")));
  std::expected<void, std::string> done = unpack_package(package, staging);
  if (!done) done = std::unexpected("unpacking the package: " + done.error());
  if (done) {
    // A signed package that is not the offered program is refused as a tampered one is.
    if (auto checked = check_staging(staging, version, where); !checked)
      done = std::unexpected(std::string(NOT_GENUINE_STEP) + checked.error());
  }
  if (done) done = carry_user_files(staging, where);
  if (done) done = swap_in(staging, where);
  if (!done) fs::remove_all(staging, ec);
  return done;
}

void remove_leftovers(const InstallLocation& where) {
  std::error_code ec;
  const std::string old = sibling_prefix(where, "old");
  const std::string update = sibling_prefix(where, "update");
  for (const auto& entry : fs::directory_iterator(where.folder.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(old) && !name.starts_with(update)) continue;
    std::error_code skip;
    if (entry.is_directory(skip) && !entry.is_symlink(skip)) fs::remove_all(entry.path(), skip);
  }
}

}  // namespace shell::updater
