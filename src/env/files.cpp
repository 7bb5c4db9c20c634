#include "env/files.hpp"

#include <iostream>
#include <optional>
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
constexpr int walk_up_budget = 16;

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
  fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return std::nullopt;
  return parent;
}

void load_if_regular(const fs::path& file) {
  if (is_env_file(file)) load_env_file(file, Override::yes);
}

}  // namespace

void load_env_file(const fs::path& file, Override override) {
  auto text = platform::file_read::read_up_to(file, MAX_ENV_FILE_BYTES);
  if (!text) {
    if (text.error().refusal == platform::file_read::Refusal::too_large)
      std::cerr << "[Quarnel] "
                << platform::file_read::message(text.error(), file, MAX_ENV_FILE_BYTES)
                << ": не прочитан\n";
    return;
  }
  for (auto& [key, value] : dotenv_parse::parse(*text).entries)
    set(key, std::move(value), override);
}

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

void load_entry_env() {
  if (auto cwd = working_folder()) load_dotenv_walking_up(*cwd);
  if (auto exe = platform::executable_path(); exe && exe->has_parent_path())
    load_dotenv_walking_up(exe->parent_path());
  load_if_regular(".env");
  load_if_regular("../.env");
  load_if_regular(fs::path(native_project_dir) / ".env");
}

void load_dotenv_files() {
  load_entry_env();
  const fs::path project(QUARNEL_PROJECT_DIR);
  load_if_regular(project / ".env");
  load_if_regular(project / ".." / ".env");
}

void load_dotenv_plain_from_cwd() {
  for (auto current = working_folder(); current; current = parent_of(*current)) {
    if (fs::path candidate = *current / ".env"; is_env_file(candidate)) {
      load_env_file(candidate, Override::no);
      return;
    }
  }
}

}  // namespace env
