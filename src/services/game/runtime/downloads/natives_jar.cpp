#include "services/game/runtime/downloads/natives_jar.hpp"

#include <string_view>

#include "app/relative_path.hpp"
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
      return "Ошибка создания файла: " + error.named();
    case infra::unpack::Step::copy:
      break;
  }
  return "Ошибка копирования: " + error.message;
}

// Writes the entries one after another; the first failure ends it.
std::expected<void, std::string> unpack_entries(infra::ZipReader& reader,
                                                const fs::path& destination,
                                                infra::unpack::Writer& writer) {
  for (bool first = true;; first = false) {
    auto header = reader.next();
    // An archive that gives no entry at all is not a ZIP this reader understands.
    if (!header)
      return std::unexpected((first ? "Ошибка zip: " : "Ошибка чтения entry: ") + header.error());
    if (!*header) return {};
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
    // Links, devices and the like are no libraries: passed over, never written as plain files.
    if (!(*header)->is_file) continue;
    if (auto written = writer.write_file(*output, reader, 0666); !written)
      return std::unexpected(natives_failure(written.error()));
  }
}

}  // namespace

std::expected<void, std::string> extract_natives_jar(const fs::path& jar,
                                                     const fs::path& destination) {
  // "Cannot open" and "not a ZIP" are told apart.
  auto reader = infra::ZipReader::open(jar, "Не удалось открыть jar: ", "Ошибка zip: ");
  if (!reader) return std::unexpected(reader.error());
  auto budget = infra::unpack::Budget::for_file(jar, NATIVES_UNPACK_LIMITS);
  if (!budget) return std::unexpected("Не удалось открыть jar: " + budget.error());

  // What was written stays, also when a later entry fails: a game loads what is there, and the
  // next extraction writes the same files again.
  infra::unpack::Writer writer(std::move(*budget), destination);
  auto unpacked = unpack_entries(*reader, destination, writer);
  writer.commit();
  return unpacked;
}

}  // namespace services::game::runtime::downloads
