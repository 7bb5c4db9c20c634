/*
 * Reads a .mrpack archive and decides where its contents may land in an instance folder.
 * find_index_text walks the entries to the index, read_index_text takes its text within a byte
 * bound, and parse_index turns that into a MrpackIndex. extract_if_override handles one entry at a
 * time and sends its path through instance_target, which drops launcher files and paths that leave
 * the folder. The reader works on a current entry, so an index or override must be read before
 * next() moves on.
 */
#include "services/modrinth/download/mrpack_archive.hpp"

#include <vector>

#include "app/relative_path.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "models/events.hpp"
#include "services/modrinth/download/mrpack_import.hpp"

namespace services::modrinth::download {
namespace {

namespace fs = std::filesystem;

// Splits on both kinds of slash and drops empty and "." parts, so ".//config.json" and
// ".\config.json" both come out as the single part "config.json" and compare equal to the plain
// name.
std::vector<std::string_view> mrpack_path_components(std::string_view relative) {
  std::vector<std::string_view> parts;
  while (!relative.empty()) {
    const auto cut = relative.find_first_of("/\\");
    const std::string_view part = relative.substr(0, cut);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (cut == std::string_view::npos) break;
    relative.remove_prefix(cut + 1);
  }
  return parts;
}

bool is_launcher_file(std::string_view relative) {
  const auto parts = mrpack_path_components(relative);
  // No parts left, as with "" or "./", means the instance folder itself, which no file may
  // replace.
  if (parts.empty()) return true;
  if (infra::text::equals_ascii_ci(parts.front(), ".launcher")) return true;
  // Those file names are reserved at the top only: "config/settings.json" has two parts and stays
  // the pack's.
  if (parts.size() != 1) return false;
  for (std::string_view own :
       {"config.json", "config.json.bak", "settings.json", "settings.json.bak"})
    if (infra::text::equals_ascii_ci(parts.front(), own)) return true;
  return false;
}

}  // namespace

void send_progress(app::EventSink& events, std::string phase, std::optional<std::uint32_t> current,
                   std::optional<std::uint32_t> total, std::optional<std::string> message) {
  models::events::MrpackImportProgressPayload payload;
  payload.phase = std::move(phase);
  payload.current = current;
  payload.total = total;
  payload.message = std::move(message);
  events.emit(models::events::MrpackImportProgressPayload::event_name,
              models::events::to_json(payload));
}

std::expected<infra::ZipReader, std::string> open_mrpack(const fs::path& path) {
  return infra::ZipReader::open(path, "Не удалось открыть .mrpack: ", "Ошибка чтения .mrpack: ");
}

std::expected<infra::unpack::Budget, std::string> mrpack_budget(const fs::path& path) {
  auto budget = infra::unpack::Budget::for_file(path, MODPACK_UNPACK_LIMITS);
  if (!budget) return std::unexpected("Не удалось открыть .mrpack: " + budget.error());
  return budget;
}

std::string override_failure(const infra::unpack::WriteError& error) {
  switch (error.step) {
    case infra::unpack::Step::make_folder:
      return "Не удалось создать папку override: " + error.message;
    case infra::unpack::Step::create_file:
      // Named: a disk may refuse the name itself, or take it for another entry's.
      return "Не удалось создать файл override: " + error.named();
    case infra::unpack::Step::copy:
      // Leaves the switch for the shared return below, which also covers a value outside the
      // listed steps.
      break;
  }
  return "Ошибка распаковки override: " + error.message;
}

std::optional<fs::path> instance_target(const fs::path& instance_dir, std::string_view relative) {
  if (is_launcher_file(relative)) return std::nullopt;
  auto joined = app::paths::join_inside(instance_dir, relative);
  if (!joined) return std::nullopt;
  return *joined;
}

std::expected<std::string, std::string> read_index_text(infra::ZipReader& reader) {
  auto text = reader.read_all(MAX_INDEX_BYTES);
  if (!text) return std::unexpected("Ошибка чтения modrinth.index.json: " + text.error());
  if (!infra::utf8::is_valid(*text))
    return std::unexpected(std::string("Ошибка чтения modrinth.index.json: не UTF-8"));
  return text;
}

std::expected<std::optional<std::string>, std::string> find_index_text(infra::ZipReader& reader) {
  for (;;) {
    TRY(check_download_cancelled());
    auto entry = reader.next();
    if (!entry) return std::unexpected("Ошибка чтения entry .mrpack: " + entry.error());
    if (!*entry) return std::nullopt;
    // The whole name must match, so a nested "x/modrinth.index.json" is passed over. The text is
    // read here because the reader still stands on this entry.
    if ((*entry)->name == INDEX_NAME) return TRY(read_index_text(reader));
  }
}

std::expected<MrpackIndex, std::string> parse_index(std::string_view text) {
  auto index = json::read<MrpackIndex>(text);
  if (!index) return std::unexpected("Ошибка разбора modrinth.index.json: " + index.error());
  return index;
}

std::expected<void, std::string> extract_if_override(infra::ZipReader& reader,
                                                     const infra::ZipEntryHeader& entry,
                                                     const fs::path& instance_dir,
                                                     std::string_view folder,
                                                     infra::unpack::Writer& writer) {
  const std::string_view name = entry.name;
  // The folder prefix ends in a slash, so "overridesX/a" does not match, while
  // "overrides/config/a.txt" goes on as "config/a.txt".
  if (!entry.is_file || !name.starts_with(folder) || name.ends_with('/')) return {};
  const auto target = instance_target(instance_dir, name.substr(folder.size()));
  // A refused path counts as success: the entry is left out and the import goes on.
  if (!target) return {};
  if (auto written = writer.write_file(*target, reader); !written)
    return std::unexpected(override_failure(written.error()));
  return {};
}

}  // namespace services::modrinth::download
