/*
 * Gives a test a uniquely named folder that is removed with its object, and helpers to write, read
 * and list files. IsolatedHome builds on it: the base class makes the folder first, then the
 * constructor points the user folder variables inside it. It has to exist before the code under
 * test reads those variables.
 */
#include "fakes/temp_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fakes {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quarnel-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away its own rights to the folder, which would block the removal. Errors
  // go to ec, as a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

IsolatedHome::IsolatedHome() {
  setenv("HOME", (path() / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", data_home().c_str(), 1);
  setenv("XDG_CACHE_HOME", (path() / "xdg-cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path() / "xdg-config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (path() / "xdg-runtime").c_str(), 1);
  // Tokens a test stores never reach the user's keyring: without a bus the credential store
  // falls back to its file inside this home.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  std::filesystem::create_directories(path() / "home");
}

IsolatedHome::~IsolatedHome() = default;

void write_file(const std::filesystem::path& p, const std::string& contents) {
  // A bare file name has no parent, so there is no folder to make.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // A missing root sets ec, so the loop never starts and the map stays empty.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = std::filesystem::relative(it->path(), root).string();
    out[rel] = it->is_directory() ? "/" : read_file(it->path());
  }
  return out;
}

std::vector<std::string> entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // The iterator promises no order, so sorting is what lets a test compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fakes
