#include "services/game/runtime/downloads/natives_jar.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/relative_path.hpp"
#include "infra/unique_fd.hpp"
#include "infra/unpack_writer.hpp"
#include "infra/zip_reader.hpp"

namespace services::game::runtime::downloads {
namespace {

namespace fs = std::filesystem;

std::string natives_failure(const infra::unpack::WriteError& error) {
  switch (error.step) {
    case infra::unpack::Step::make_folder:
      return "Ошибка создания папки: " + error.message;
    case infra::unpack::Step::create_file:
      return "Ошибка создания файла: " + error.message;
    case infra::unpack::Step::copy:
      break;
  }
  return "Ошибка копирования: " + error.message;
}

}  // namespace

std::expected<void, std::string> extract_natives_jar(const fs::path& jar,
                                                     const fs::path& destination) {
  // Opening the file ourselves keeps "cannot open" apart from "not a ZIP".
  infra::UniqueFd fd(::open(jar.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected("Не удалось открыть jar: " + std::string(std::strerror(errno)));
  auto budget = infra::unpack::Budget::for_file(jar, NATIVES_UNPACK_LIMITS);
  if (!budget) return std::unexpected("Не удалось открыть jar: " + budget.error());
  auto reader = infra::ZipReader::from_file(std::move(fd));
  if (!reader) return std::unexpected("Ошибка zip: " + reader.error());

  // The files of a jar go in together or not at all; the ones they replace come back otherwise.
  infra::unpack::Writer writer(std::move(*budget), destination);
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
      if (auto made = writer.ensure_folder(*output); !made)
        return std::unexpected("Ошибка создания папки: " + made.error());
      continue;
    }
    if (auto written = writer.write_file(*output, *reader, 0666); !written)
      return std::unexpected(natives_failure(written.error()));
  }
  writer.commit();
  return {};
}

}  // namespace services::game::runtime::downloads
