/*
 * Manages the build presets, which live together in one JSON file, with their icons as separate
 * files. Each change loads the whole list, edits it in memory and writes it all back while `turn`
 * holds the lock from hold_presets_file; the reading functions take no lock. Required texts are
 * checked before the lock is asked for, and failures come back as messages in the std::expected
 * result.
 */
#include "services/game/build_presets/presets.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/path_component.hpp"
#include "app/paths.hpp"
#include "infra/data_uri.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/random_id.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/build_presets/presets_file.hpp"
#include "services/game/profiles/config_file.hpp"

namespace services::game::build_presets {

namespace fs = std::filesystem;
using infra::text::trim;
using models::build_preset::BuildPreset;
using models::profile::InstanceSettings;

namespace {

constexpr std::size_t kIdLength = 10;

// Text of white space alone counts as missing, since the trimmed form is tested.
std::expected<void, std::string> require(std::string_view value, const char* message) {
  if (trim(value).empty()) return std::unexpected(message);
  return {};
}

// The instance's own overrides, or none on any trouble finding or reading them.
std::optional<InstanceSettings> instance_settings_of(std::string_view profile_id) {
  auto dir = profiles::find_instance_dir(profile_id);
  if (!dir || !*dir) return std::nullopt;
  auto text = infra::fs_atomic::read_to_string_with_backup(**dir / "settings.json");
  if (!text) return std::nullopt;
  auto settings = json::read<InstanceSettings>(*text);
  if (!settings) return std::nullopt;
  return std::move(*settings);
}

}  // namespace

std::expected<std::vector<BuildPreset>, std::string> list_build_presets() {
  auto file = TRY(load_presets_file());
  std::ranges::stable_sort(file.presets, [](const BuildPreset& a, const BuildPreset& b) {
    return a.created_at > b.created_at;
  });
  return std::move(file.presets);
}

std::expected<BuildPreset, std::string> save_build_preset(const PresetInput& input) {
  TRY(require(input.name, "Укажите название пресета."));
  TRY(require(input.game_version, "Укажите версию игры."));
  TRY(require(input.loader, "Укажите загрузчик."));
  // Taken before the load and held until return. If the load came first, two saves could start
  // from the same list and the later write would drop the earlier change.
  const auto turn = TRY(hold_presets_file());
  auto file = TRY(load_presets_file());

  std::string id;
  // A blank id is treated like none and gets a random one. A given id is checked because it
  // becomes part of the icon's file name.
  if (input.id && !trim(*input.id).empty()) {
    if (!app::paths::validate_path_component(*input.id))
      return std::unexpected("Некорректный идентификатор пресета: " + *input.id);
    id = *input.id;
  } else {
    id = infra::random_alphanumeric(kIdLength);
  }
  std::optional<std::string> icon;
  // Copied before the list is written, so a failed copy ends the save with the stored list
  // untouched. The result is none when the source is not a file.
  if (input.icon_source_path) icon = TRY(copy_icon_to_preset(*input.icon_source_path, id));

  auto found = std::ranges::find(file.presets, id, &BuildPreset::id);
  // An id given by the caller but absent from the file also lands here and is added under that id.
  if (found == file.presets.end()) {
    BuildPreset fresh;
    fresh.id = id;
    fresh.created_at = profiles::unix_seconds_now();
    fresh.icon_path = icon;
    file.presets.push_back(std::move(fresh));
    // push_back may move the elements and leave the old iterator dangling, so it is taken again at
    // the new last element.
    found = file.presets.end() - 1;
  } else if (icon) {
    // Replaced only by a new icon; an edit without one keeps the stored path, and created_at stays
    // as it was.
    found->icon_path = icon;
  }
  found->name = std::string(trim(input.name));
  found->game_version = std::string(trim(input.game_version));
  found->loader = std::string(trim(input.loader));
  // Unlike the icon, these are overwritten even when absent: input without a loader version or
  // settings clears the stored ones.
  found->loader_version = input.loader_version;
  found->settings = input.settings;
  BuildPreset saved = *found;
  TRY(save_presets_file(file));
  return saved;
}

std::expected<void, std::string> delete_build_preset(std::string_view preset_id) {
  const auto turn = TRY(hold_presets_file());
  auto file = TRY(load_presets_file());
  const auto removed =
      std::erase_if(file.presets, [&](const BuildPreset& p) { return p.id == preset_id; });
  if (removed == 0) return std::unexpected("Пресет не найден.");
  TRY(save_presets_file(file));
  // Comes after the save, so a failed write does not leave a listed preset stripped of its icon.
  remove_preset_icon(preset_id);
  return {};
}

std::expected<BuildPreset, std::string> create_build_preset_from_profile(
    std::string_view profile_id, std::string_view name) {
  TRY(require(name, "Укажите название пресета."));
  const auto dir = TRY(profiles::find_instance_dir(profile_id));
  const fs::path config_path = dir ? *dir / "config.json" : fs::path();
  // Either config.json or its backup is enough for the instance to count as existing. Testing !dir
  // first also keeps the empty config_path from being looked up.
  if (!dir || (!infra::fs_query::is_file(config_path) &&
               !infra::fs_query::is_file(infra::fs_atomic::backup_path_for(config_path))))
    return std::unexpected("Сборка не найдена.");
  const auto config = TRY(profiles::read_instance_config(config_path));

  // The instance is read and its icon copied before the lock is taken, so other changes wait only
  // for the append and write. Trouble with settings.json just leaves the settings empty, while an
  // unreadable config ends the call.
  BuildPreset preset{.id = infra::random_alphanumeric(kIdLength),
                     .name = std::string(trim(name)),
                     .game_version = config.game_version,
                     .loader = config.loader,
                     .loader_version = config.loader_version,
                     .settings = instance_settings_of(profile_id),
                     .created_at = profiles::unix_seconds_now(),
                     .icon_path = std::nullopt};
  // A recorded icon that is no longer a file is skipped; a copy that fails ends the call before
  // the preset is stored.
  if (config.icon_path && infra::fs_query::is_file(*config.icon_path))
    preset.icon_path = TRY(copy_icon_to_preset(*config.icon_path, preset.id));

  const auto turn = TRY(hold_presets_file());
  auto file = TRY(load_presets_file());
  file.presets.push_back(preset);
  TRY(save_presets_file(file));
  return preset;
}

std::expected<std::optional<std::string>, std::string> get_build_preset_icon_data_uri(
    std::string_view preset_id) {
  const auto file = TRY(load_presets_file());
  const auto found = std::ranges::find(file.presets, preset_id, &BuildPreset::id);
  if (found == file.presets.end()) return std::unexpected("Пресет не найден.");

  // The recorded path is tried first, then the file named after the id. A preset whose stored path
  // no longer points at a file can thus still show its icon.
  std::optional<fs::path> icon;
  if (found->icon_path) {
    const fs::path stored{std::string(trim(*found->icon_path))};
    if (!stored.empty() && infra::fs_query::is_file(stored)) icon = stored;
  }
  if (!icon) {
    // An id that is not a plain name has no icon file of its own.
    auto own = app::paths::build_preset_icon_path(preset_id);
    if (own && infra::fs_query::is_file(*own)) icon = *own;
  }
  // Having no icon is a success with an empty optional; an icon that exists but cannot be read is
  // an error.
  if (!icon) return std::optional<std::string>{};
  auto uri = infra::data_uri::image_file(*icon, infra::body_bounds::File::picture);
  if (!uri) return std::unexpected("Не удалось прочитать иконку пресета: " + uri.error());
  return std::optional<std::string>(std::move(*uri));
}

}  // namespace services::game::build_presets
