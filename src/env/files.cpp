#include "env/files.hpp"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "env/dotenv_parse.hpp"
#include "infra/body_bounds.hpp"
#include "platform/executable.hpp"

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
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  // Read no further than a block past the bound, so a huge file costs no more than that.
  const std::uint64_t bound = infra::body_bounds::max_bytes(infra::body_bounds::File::env_file);
  std::string text;
  char block[8192];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    text.append(block, static_cast<std::size_t>(in.gcount()));
    if (text.size() > bound) {
      std::cerr << "[Quarnel] "
                << infra::body_bounds::too_large_message("Файл " + file.string(), bound)
                << ": не прочитан\n";
      return;
    }
  }
  if (in.bad()) return;
  for (auto& [key, value] : dotenv_parse::parse(text).entries) set(key, std::move(value), override);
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
