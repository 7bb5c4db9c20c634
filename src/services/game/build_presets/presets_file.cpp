/*
 * Loads and stores the preset list and places icons under names derived from preset ids. A change
 * is meant to run as hold_presets_file, load_presets_file, save_presets_file, with the returned
 * descriptor kept alive throughout; load and save do not lock by themselves. All paths come from
 * app::paths, and file errors are turned into messages for the user.
 */
#include "services/game/build_presets/presets_file.hpp"

#include <filesystem>
#include <system_error>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_copy.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"

namespace services::game::build_presets {

namespace fs = std::filesystem;
using models::build_preset::BuildPresetsFile;

namespace {

constexpr std::string_view kFileName = "build_presets.json";
// The lock needs a file of its own: saving renames a new file over build_presets.json, and a lock
// on the replaced file would not hold back whoever opens the new one.
constexpr std::string_view kLockName = "build_presets.lock";

}  // namespace

std::expected<infra::UniqueFd, std::string> hold_presets_file() {
  const fs::path dir = TRY(app::paths::launcher_data_dir());
  std::error_code ec;
  // The lock file lives in this folder, which may not exist before the first save. An existing
  // folder is not an error.
  fs::create_directories(dir, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку для build_presets.json: " + ec.message());
  return infra::file_lock::lock_watched(
      dir / kLockName, infra::file_lock::Kind::exclusive, "пресеты сборок",
      "пресеты сборок сейчас изменяются",
      infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
}

std::expected<BuildPresetsFile, std::string> load_presets_file() {
  const fs::path file = TRY(app::paths::launcher_data_dir()) / kFileName;
  if (!infra::fs_query::is_file(file)) return BuildPresetsFile{};
  auto text = infra::file_text::read_text(file, infra::file_text::File::state);
  if (!text) return std::unexpected("Ошибка чтения build_presets.json: " + text.error());
  auto parsed = json::read<BuildPresetsFile>(*text);
  // Reported rather than read as an empty list, which the next save would write over the user's
  // presets.
  if (!parsed) return std::unexpected("Ошибка разбора build_presets.json: " + parsed.error());
  return std::move(*parsed);
}

std::expected<void, std::string> save_presets_file(const BuildPresetsFile& presets) {
  const fs::path dir = TRY(app::paths::launcher_data_dir());
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку для build_presets.json: " + ec.message());
  // The record writer replaces text it cannot encode, so serialising cannot fail.
  if (auto written =
          infra::fs_atomic::write_replacing(dir / kFileName, json::write_pretty(presets));
      !written)
    return std::unexpected("Не удалось записать build_presets.json: " + written.error());
  return {};
}

std::expected<std::optional<std::string>, std::string> copy_icon_to_preset(
    std::string_view source_path, std::string_view preset_id) {
  const fs::path source{std::string(source_path)};
  // Checked before the id is turned into a path, so a missing source gives none whatever the id.
  if (!infra::fs_query::is_file(source)) return std::optional<std::string>{};
  const fs::path target = TRY(app::paths::build_preset_icon_path(preset_id));
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку иконок пресетов: " + ec.message());
  if (auto copied = infra::fs_copy::copy_file_replacing(source, target); !copied)
    return std::unexpected("Не удалось скопировать иконку пресета: " + copied.error());
  // The path is to be stored as JSON text, where bytes that are not UTF-8 could not survive
  // unchanged. The copy stays on disk, and get_build_preset_icon_data_uri can still find it by id.
  if (!infra::utf8::is_valid(target.string())) return std::optional<std::string>{};
  return std::optional<std::string>(target.string());
}

void remove_preset_icon(std::string_view preset_id) {
  const auto icon = app::paths::build_preset_icon_path(preset_id);
  if (!icon || !infra::fs_query::is_file(*icon)) return;
  std::error_code ec;
  // The error_code overload reports failure without throwing; delete_build_preset has already
  // saved the list by then, so a leftover icon does not undo the deletion.
  fs::remove(*icon, ec);
}

}  // namespace services::game::build_presets
