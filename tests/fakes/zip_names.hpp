#pragma once
// ZIP archives byte by byte, for the tests of entry names: archives holding exactly the name
// bytes and flags a test gives, the names and flags an archive carries in its local and central
// headers, another tool's reading of the names, and the process locale set for one test.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fakes {

// General purpose bit 11: the name is UTF-8.
inline constexpr std::uint16_t ZIP_UTF8_FLAG = 0x0800;

struct RawZipEntry {
  std::string name;  // stored byte for byte
  std::string content;
  std::uint16_t flags = 0;
};

// An archive of stored (uncompressed) entries.
std::string raw_zip(const std::vector<RawZipEntry>& entries);

struct StoredName {
  std::string name;  // the central directory's bytes
  std::uint16_t local_flags = 0;
  std::uint16_t central_flags = 0;
  bool operator==(const StoredName&) const = default;
};

// Every entry as the central directory lists it, with the flags of its local header too; empty
// when the archive cannot be parsed.
std::vector<StoredName> stored_names(const std::string& archive);

// The names python3's zipfile reads from the archive, in order.
std::vector<std::string> names_read_by_python(const std::filesystem::path& archive);

// Sets the process locale (LC_ALL) and restores the previous one when it goes.
class ScopedLocale {
 public:
  explicit ScopedLocale(const std::string& name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool applied() const { return applied_; }

 private:
  std::string previous_;
  bool applied_ = false;
};

// Runs `body` once with the process in the C locale (where every program starts) and once in
// C.UTF-8, each run traced with its locale's name.
void in_each_locale(const std::function<void(const std::string& locale)>& body);

}  // namespace fakes
