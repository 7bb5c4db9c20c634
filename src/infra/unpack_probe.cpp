#include "infra/unpack_probe.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "infra/name_fold.hpp"
#include "infra/temp_file.hpp"

namespace infra::unpack {
namespace {

namespace fs = std::filesystem;

// The probe writes no byte, and makes no more files and folders than the names it is given.
constexpr Limits PROBE_LIMITS{.max_total_bytes = 0,
                              .max_entries = std::numeric_limits<std::uint64_t>::max(),
                              .max_ratio = std::numeric_limits<std::uint64_t>::max(),
                              .ratio_free_bytes = 0,
                              .max_depth = std::numeric_limits<std::size_t>::max()};

// The path without empty and "." names: mods//./a.jar is the file mods/a.jar.
std::string plain_path(std::string_view path) {
  std::string plain;
  while (!path.empty()) {
    const auto cut = path.find('/');
    const std::string_view name = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    if (name.empty() || name == ".") continue;
    if (!plain.empty()) plain.push_back('/');
    plain += name;
  }
  return plain;
}

// The first path that two different files are listed for, on every disk one file.
std::expected<void, WriteError> check_one_file_per_path(const std::vector<ListedFile>& files) {
  std::unordered_map<std::string, std::string_view> listed;  // plain path -> its first file
  for (const ListedFile& file : files) {
    std::string plain = plain_path(file.path);
    if (plain.empty()) continue;
    const auto [first, fresh] = listed.try_emplace(plain, file.what);
    if (!fresh && first->second != file.what)
      return std::unexpected(WriteError{
          Step::create_file,
          std::string(first->second) + " и " + std::string(file.what) + " легли бы в один файл",
          std::move(plain)});
  }
  return {};
}

// The paths whose key another spelling shares, each once, in their order.
std::vector<std::string> paths_to_ask_about(const std::vector<ListedFile>& files) {
  struct Seen {
    std::size_t first;       // the index of the key's first path
    bool spellings = false;  // a path of another spelling has the key too
  };
  std::unordered_map<std::uint64_t, Seen> keys;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string plain = plain_path(files[i].path);
    if (plain.empty()) continue;
    const auto [seen, fresh] = keys.try_emplace(name_fold_key(plain), Seen{i});
    if (!fresh && plain_path(files[seen->second.first].path) != plain)
      seen->second.spellings = true;
  }
  std::vector<std::string> asked;
  std::unordered_set<std::string> taken;
  for (const ListedFile& file : files) {
    std::string plain = plain_path(file.path);
    if (plain.empty()) continue;
    if (!keys.at(name_fold_key(plain)).spellings || !taken.insert(plain).second) continue;
    asked.push_back(std::move(plain));
  }
  return asked;
}

}  // namespace

std::expected<void, WriteError> check_names_kept_apart(const fs::path& folder,
                                                       const std::vector<ListedFile>& files,
                                                       const Writer* placed) {
  if (auto one = check_one_file_per_path(files); !one) return one;
  if (placed)
    for (const ListedFile& file : files)
      if (auto free = placed->check_not_taken(folder / fs::path(std::string(file.path))); !free)
        return free;
  const std::vector<std::string> asked = paths_to_ask_about(files);
  if (asked.empty()) return {};
  // A name of the program's own temporary files, so that nothing collects it meanwhile.
  const fs::path probe = temp_path_for(folder / ".names");
  if (::mkdir(probe.c_str(), 0700) != 0)
    return std::unexpected(WriteError{Step::make_folder, system_text(errno), {}});
  std::expected<void, WriteError> apart;
  {
    Writer writer(Budget(probe.filename().string(), 0, PROBE_LIMITS), probe);
    const ReadChunk nothing = [](std::span<char>) -> std::expected<std::size_t, std::string> {
      return 0;
    };
    for (const std::string& path : asked) {
      apart = writer.write_file(probe / path, nothing);
      if (!apart) break;
    }
  }  // undone as it goes: every file and folder it made
  ::rmdir(probe.c_str());
  return apart;
}

std::expected<void, WriteError> check_names_kept_apart(const fs::path& folder,
                                                       const std::vector<std::string_view>& paths,
                                                       const Writer* placed) {
  std::vector<ListedFile> files;
  files.reserve(paths.size());
  for (const std::string_view path : paths) files.push_back({path, {}});
  return check_names_kept_apart(folder, files, placed);
}

}  // namespace infra::unpack
