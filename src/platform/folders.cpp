#include "platform/folders.hpp"

#include <iostream>
#include <sstream>
#include <string>

#include "env/overlay.hpp"
#include "platform/file_read.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// An XDG base folder: the variable when it holds an absolute path, else $HOME/<fallback>.
std::optional<fs::path> xdg_base(const char* variable, const char* fallback) {
  if (auto v = env::get(variable); v && !v->empty() && fs::path(*v).is_absolute())
    return fs::path(*v);
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / fallback;
}

// The file's text; a missing or unreadable file is as good as an empty one.
std::string user_dirs_text(const fs::path& file) {
  auto text = file_read::read_up_to(file, MAX_USER_DIRS_FILE_BYTES);
  if (text) return std::move(*text);
  if (text.error().refusal != file_read::Refusal::system)
    std::cerr << "[Quarnel] " << file_read::message(text.error(), file, MAX_USER_DIRS_FILE_BYTES)
              << ": не прочитан\n";
  return {};
}

// A folder of user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"), else $HOME/<fallback>. The file
// is shell syntax, so a later line for the same key wins.
std::optional<fs::path> xdg_user_dir(const std::string& key, const char* fallback) {
  auto home = home_dir();
  if (!home) return std::nullopt;
  std::optional<fs::path> found;
  if (auto config = config_dir()) {
    std::istringstream in(user_dirs_text(*config / "user-dirs.dirs"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(key + "=", 0) != 0) continue;
      std::string value = line.substr(key.size() + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      if (value == "$HOME" || value == "$HOME/")
        found = *home;
      else if (value.rfind("$HOME/", 0) == 0)
        found = *home / value.substr(6);
      else if (fs::path(value).is_absolute())
        found = fs::path(value);
    }
  }
  if (found) return found;
  return *home / fallback;
}

}  // namespace

std::optional<fs::path> home_dir() {
  auto home = env::get("HOME");
  if (!home || home->empty()) return std::nullopt;
  return fs::path(*home);
}

std::optional<fs::path> data_dir() { return xdg_base("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> cache_dir() { return xdg_base("XDG_CACHE_HOME", ".cache"); }
std::optional<fs::path> config_dir() { return xdg_base("XDG_CONFIG_HOME", ".config"); }
std::optional<fs::path> desktop_dir() { return xdg_user_dir("XDG_DESKTOP_DIR", "Desktop"); }
std::optional<fs::path> download_dir() { return xdg_user_dir("XDG_DOWNLOAD_DIR", "Downloads"); }

}  // namespace platform
