/*
 * Finds .env files around the working, executable and build folders and copies their permitted
 * variables into the overlay. The loaders differ in where they look and in whether a later file
 * replaces an earlier value, but all of them end in `load_env_file`, which reads, parses and
 * filters. Address variables pass one more check, `in_program_folders`, which compares the file's
 * folder with the executable's. The order of the loads decides which file wins.
 */
#include "env/files.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "env/dotenv_parse.hpp"
#include "platform/executable.hpp"
#include "platform/file_read.hpp"

namespace env {
namespace {

namespace fs = std::filesystem;

// The sub-folder of the source tree that holds the native program during development.
constexpr const char* native_project_dir = "src";
// The starting folder uses up one of the 16 steps, which leaves 15 for its ancestors.
constexpr int walk_up_budget = 16;

// The error_code overload turns a path that cannot be examined into false instead of an exception,
// so the searches just move on.
bool is_env_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::optional<fs::path> working_folder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return std::nullopt;
  return cwd;
}

// The next folder up; none at the root.
std::optional<fs::path> parent_of(const fs::path& folder) {
  // The parent of a root is the root itself, and a bare relative name has an empty parent. Both
  // must end the walk, or the loop without a budget in `load_dotenv_plain_from_cwd` would not
  // finish.
  fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return std::nullopt;
  return parent;
}

void load_if_regular(const fs::path& file) {
  if (is_env_file(file)) load_env_file(file, Override::yes);
}

std::mutex& seam_lock() {
  static std::mutex m;
  return m;
}

std::optional<fs::path>& executable_folder_for_tests() {
  static std::optional<fs::path> folder;
  return folder;
}

// The test folder is copied out under the lock; the real lookup runs after the lock is released.
// None means that the executable's folder could not be determined.
std::optional<fs::path> executable_folder() {
  {
    std::lock_guard guard(seam_lock());
    if (executable_folder_for_tests()) return executable_folder_for_tests();
  }
  auto exe = platform::executable_path();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path();
}

// The folder with its links and "." and ".." resolved, as far as it exists.
fs::path resolved(const fs::path& folder) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return ec ? folder.lexically_normal() : out;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// Said once per file and variable, however often the file is loaded again.
void note_address_left_out(const fs::path& file, std::string_view name) {
  static std::mutex mutex;
  static std::set<std::string> noted;
  std::error_code ec;
  // The path is made absolute first, so `.env` and its full path count as one file. The newline in
  // the key keeps path and name apart.
  const fs::path shown = fs::absolute(file, ec).lexically_normal();
  const std::string key = shown.string() + '\n' + std::string(name);
  {
    std::lock_guard guard(mutex);
    if (!noted.insert(key).second) return;
  }
  std::cerr << "[Quarnel] " << shown.string() << ": " << name
            << " не принят: адрес сервера берётся из .env только в папке программы\n";
}

}  // namespace

// Both sides are resolved before they are compared, so a link or ".." in either path does not
// matter. With the executable in /opt/q/bin, a .env in /opt/q/bin or /opt/q passes and one in /opt
// does not. When the executable's folder is unknown the answer is false, and address variables are
// then left out.
bool in_program_folders(const fs::path& file) {
  const auto folder = executable_folder();
  if (!folder) return false;
  const fs::path own = resolved(*folder);
  std::error_code ec;
  const fs::path at = resolved(fs::absolute(file, ec).parent_path());
  return at == own || at == own.parent_path();
}

void set_executable_folder_for_tests(std::optional<fs::path> folder) {
  std::lock_guard guard(seam_lock());
  executable_folder_for_tests() = std::move(folder);
}

void load_env_file(const fs::path& file, Override override) {
  auto text = platform::file_read::read_up_to(file, MAX_ENV_FILE_BYTES);
  if (!text) {
    if (text.error().refusal == platform::file_read::Refusal::too_large)
      std::cerr << "[Quarnel] "
                << platform::file_read::message(text.error(), file, MAX_ENV_FILE_BYTES)
                << ": не прочитан\n";
    return;
  }
  // The loop's range is a member of the temporary `Parsed`, which keeps the whole result alive
  // until the loop ends.
  for (auto& [key, value] : dotenv_parse::parse(*text).entries) {
    if (!listed(DOTENV_VARIABLES, key)) continue;
    if (listed(DOTENV_ADDRESS_VARIABLES, key) && !in_program_folders(file)) {
      note_address_left_out(file, key);
      continue;
    }
    set(key, std::move(value), override);
  }
}

// The nearest file ends the walk even if it sets none of the wanted variables; files further up
// are not merged in.
void load_dotenv_walking_up(const fs::path& folder) {
  std::optional<fs::path> current = folder;
  for (int budget = walk_up_budget; current && budget > 0; --budget) {
    if (fs::path candidate = *current / ".env"; is_env_file(candidate)) {
      load_env_file(candidate, Override::yes);
      return;
    }
    current = parent_of(*current);
  }
}

// Each load overrides the ones before it, so the last file to name a variable wins: src/.env beats
// ../.env, which beats .env. Reordering these calls changes the effective settings.
void load_entry_env() {
  if (auto cwd = working_folder()) load_dotenv_walking_up(*cwd);
  if (auto folder = executable_folder()) load_dotenv_walking_up(*folder);
  // The walk from the working folder may already have read this file, but the executable's walk
  // came after it. Loading it again puts its values back on top.
  load_if_regular(".env");
  load_if_regular("../.env");
  load_if_regular(fs::path(native_project_dir) / ".env");
}

void load_dotenv_files() {
  load_entry_env();
  // These come last, so a .env of the build folder, and after it the one above, outranks the
  // entry's files.
  const fs::path project(QUARNEL_PROJECT_DIR);
  load_if_regular(project / ".env");
  load_if_regular(project / ".." / ".env");
}

void load_dotenv_plain_from_cwd() {
  // There is no step budget here: the walk ends at the first file found or when `parent_of`
  // returns nothing at the root.
  for (auto current = working_folder(); current; current = parent_of(*current)) {
    if (fs::path candidate = *current / ".env"; is_env_file(candidate)) {
      load_env_file(candidate, Override::no);
      return;
    }
  }
}

}  // namespace env
