#pragma once
// A fresh folder per test, with HOME and the XDG folders pointed inside it so nothing the
// launcher writes reaches the real user folders.
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace fakes {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// A TempDir that also isolates the user folders (HOME, XDG_*) and the session bus for its
// lifetime.
class IsolatedHome : public TempDir {
 public:
  IsolatedHome();
  ~IsolatedHome();
  std::filesystem::path data_home() const { return path() / "xdg-data"; }
  std::filesystem::path launcher_dir() const { return data_home() / "Quarnel"; }
};

// Keeps the process's working folder and restores it when it goes; declared after the TempDir
// it enters, so a test never leaves the process inside a removed folder (where a child's
// getcwd() fails).
class WorkingFolder {
 public:
  WorkingFolder() : saved_(std::filesystem::current_path()) {}
  explicit WorkingFolder(const std::filesystem::path& enter) : WorkingFolder() {
    std::filesystem::current_path(enter);
  }
  ~WorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

void write_file(const std::filesystem::path& p, const std::string& contents);
std::string read_file(const std::filesystem::path& p);
// Every file and folder below `root`, by its path relative to it: a file's contents, "/" for a
// folder; nothing when `root` is missing.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& root);
// The names of the folder's entries, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

}  // namespace fakes
