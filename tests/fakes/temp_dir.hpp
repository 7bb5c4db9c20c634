#pragma once
// A fresh folder per test, with HOME and the XDG folders pointed inside it so nothing the
// launcher writes reaches the real user folders.
#include <filesystem>
#include <string>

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

// A TempDir that also isolates the user folders (HOME, XDG_*) for its lifetime.
class IsolatedHome : public TempDir {
 public:
  IsolatedHome();
  ~IsolatedHome();
  std::filesystem::path data_home() const { return path() / "xdg-data"; }
  std::filesystem::path launcher_dir() const { return data_home() / "Quarnel"; }
};

void write_file(const std::filesystem::path& p, const std::string& contents);
std::string read_file(const std::filesystem::path& p);

}  // namespace fakes
