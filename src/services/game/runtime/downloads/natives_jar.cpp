#include "services/game/runtime/downloads/natives_jar.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "app/relative_path.hpp"
#include "infra/unique_fd.hpp"
#include "infra/zip_reader.hpp"

namespace services::game::runtime::downloads {
namespace {

namespace fs = std::filesystem;

std::expected<void, std::string> create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Ошибка создания папки: " + ec.message());
  return {};
}

std::expected<void, std::string> copy_entry(infra::ZipReader& reader, const fs::path& output) {
  if (auto parent = create_folders(output.parent_path()); !parent) return parent;
  infra::UniqueFd file(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return std::unexpected("Ошибка создания файла: " + std::string(std::strerror(errno)));
  if (auto copied = reader.copy_to(file.get(), std::numeric_limits<std::uint64_t>::max()); !copied)
    return std::unexpected("Ошибка копирования: " + copied.error());
  if (auto closed = file.close(); !closed)
    return std::unexpected("Ошибка копирования: " + closed.error());
  return {};
}

}  // namespace

std::expected<void, std::string> extract_natives_jar(const fs::path& jar,
                                                     const fs::path& destination) {
  // Opening the file ourselves keeps "cannot open" apart from "not a ZIP".
  infra::UniqueFd fd(::open(jar.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected("Не удалось открыть jar: " + std::string(std::strerror(errno)));
  auto reader = infra::ZipReader::from_file(std::move(fd));
  if (!reader) return std::unexpected("Ошибка zip: " + reader.error());

  for (bool first = true;; first = false) {
    auto header = reader->next();
    // An archive that gives no entry at all is not a ZIP this reader understands.
    if (!header)
      return std::unexpected((first ? "Ошибка zip: " : "Ошибка чтения entry: ") + header.error());
    if (!*header) break;
    const std::string_view name = (*header)->name;
    if (name.empty() || name.ends_with('/')) continue;
    if (name.starts_with("META-INF/")) continue;
    auto output = app::paths::join_inside(destination, name);
    if (!output) continue;
    // A backslash-terminated name is a folder by the ZIP rule; so is any entry typed as one.
    if (name.ends_with('\\') || (*header)->is_folder) {
      if (auto made = create_folders(*output); !made) return made;
      continue;
    }
    if (auto copied = copy_entry(*reader, *output); !copied) return copied;
  }
  return {};
}

}  // namespace services::game::runtime::downloads
