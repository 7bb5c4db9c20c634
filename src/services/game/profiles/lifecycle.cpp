/*
 * Changes existing instances: renames them, moves them to another version, deletes them, and
 * finishes or removes newly created ones. The public operations work under the instance's hold,
 * and those that edit the config load it together with its folder first and write it back as their
 * last change on disk. Filling a new instance takes over the hold made at its creation and must
 * let it go before deletion, which takes its own. Deletion clears a matching selection before it
 * removes files, so a failed clear leaves the folder untouched.
 */
#include "services/game/profiles/lifecycle.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/paths.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/consolidate.hpp"
#include "services/game/profiles/folder_name.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;
using models::profile::InstanceConfig;
using models::profile::InstanceProfileSummary;

namespace {

constexpr const char* kConfigMissing = "config.json сборки не найден";

// What an edit needs after lookup: the config to change, the path to write it back to, and the
// folder around it.
struct LoadedInstance {
  fs::path config_path;
  fs::path folder;
  InstanceConfig config;
};

// The instance of `id` with its config read; an id that names no folder with a config, plain
// or not, answers the same "not found" message.
std::expected<LoadedInstance, std::string> load_instance(std::string_view id) {
  auto dir = TRY(find_instance_dir(id, Lookup::to_change));
  if (!dir || !has_instance_config(*dir)) return std::unexpected(kConfigMissing);
  const fs::path config_path = *dir / "config.json";
  auto config = TRY(read_instance_config(config_path));
  if (!config_path.has_parent_path()) return std::unexpected("Не удалось определить папку сборки");
  return LoadedInstance{config_path, config_path.parent_path(), std::move(config)};
}

// Tells whether the folder is the name plus a dash and digits. For the name "Pack", "Pack-2"
// matches, while "Pack", "Packs" and "Pack-2a" do not. The size test comes first, so the index of
// the dash is within the string.
bool has_numbered_suffix_of(const std::string& folder_name, const std::string& sanitized) {
  if (folder_name.size() <= sanitized.size() || !folder_name.starts_with(sanitized)) return false;
  if (folder_name[sanitized.size()] != '-') return false;
  // An empty rest counts as all digits, so "Pack-" matches too.
  return std::all_of(folder_name.begin() + static_cast<std::ptrdiff_t>(sanitized.size()) + 1,
                     folder_name.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The path between double quotes with backslashes, quotes and control characters escaped.
std::string quoted_path(const fs::path& path) {
  std::string out = "\"";
  // Read as unsigned char so that UTF-8 bytes from 0x80 up are not negative, which would put them
  // below 0x20 and escape them as control characters.
  for (unsigned char c : path.string()) {
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u{%x}", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

}  // namespace

std::expected<InstanceProfileSummary, std::string> fill_or_remove(CreatedInstance created,
                                                                  const FillInstance& fill) {
  // Copied first because the id is needed for the removal after the fill has ended.
  const std::string id = created.summary.id;
  // Run at once as a lambda to bound the life of the hold: it is released when the lambda returns,
  // before delete_profile asks for a hold on the same id. TRY returns from the lambda too, so a
  // failed lookup also leads to the removal below.
  auto filled = [&]() -> std::expected<InstanceProfileSummary, std::string> {
    const auto hold = std::move(created.hold);
    const auto dir = TRY(find_instance_dir(id));
    if (!dir) return std::unexpected(std::string(app::paths::INSTANCE_NOT_FOUND));
    return fill(*dir);
  }();
  // A failed removal is just printed; the caller gets the fill's own error, which is the cause.
  if (!filled)
    if (auto removed = delete_profile(id); !removed)
      std::fprintf(stderr, "[Profiles] не удалось удалить незавершённую сборку %s: %s\n",
                   id.c_str(), removed.error().c_str());
  return filled;
}

// The config is written even when the folder cannot be moved, so the display name changes while
// the folder may keep its old name.
std::expected<void, std::string> rename_profile(std::string_view id, std::string_view name) {
  const auto hold = TRY(services::game::settings::hold_instance(id));
  auto loaded = TRY(load_instance(id));
  const fs::path& folder = loaded.folder;
  std::string current = folder.filename().string();
  // A folder name that is not valid UTF-8 is treated as empty, so it does not match the new name's
  // folder and a move is tried.
  if (!infra::utf8::is_valid(current)) current.clear();
  loaded.config.name = std::string(name);

  const std::string sanitized = sanitize_instance_folder_name(name);
  fs::path config_path = loaded.config_path;
  // A folder that already carries the name with a number stays: an instance in "Pack-2" renamed to
  // "Pack" keeps its folder instead of being moved again.
  if (sanitized != current && !has_numbered_suffix_of(current, sanitized))
    if (auto moved = move_folder_to_new_name(folder, sanitized))
      config_path = *moved / "config.json";
  return write_instance_config(config_path, loaded.config);
}

std::expected<InstanceProfileSummary, std::string> change_profile_version(
    std::string_view id, std::string_view game_version,
    std::optional<std::string_view> loader_version) {
  // Trimmed before the test, so a version of blanks is refused before a hold is taken.
  const std::string version(infra::text::trim(game_version));
  if (version.empty()) return std::unexpected("Версия Minecraft не указана");
  const auto hold = TRY(services::game::settings::hold_instance(id));
  auto loaded = TRY(load_instance(id));
  InstanceConfig& config = loaded.config;

  // Trimmed and lowered for the comparisons below; the loader text stored in the config is not
  // changed.
  const std::string kind = infra::text::ascii_lower(infra::text::trim(config.loader));
  std::optional<std::string> new_loader_version;
  if (loader_version && !infra::text::trim(*loader_version).empty())
    new_loader_version = std::string(infra::text::trim(*loader_version));
  // A blank loader version was turned into none above, so it is refused here for a loader other
  // than vanilla.
  if (!new_loader_version && kind != "vanilla")
    return std::unexpected("Для модового загрузчика нужно указать его версию");
  if (config.game_version == version && config.loader_version == new_loader_version)
    return std::unexpected("Сборка уже использует выбранную версию");

  // Runs while the config still names the old game version, which it is given. A failure returns
  // before the new version is recorded.
  TRY(consolidate_profile_game_content(loaded.folder, config.game_version));

  if (kind == "fabric" || kind == "quilt") {
    // Remapped jars belong to the old game version and would be loaded by mistake.
    const fs::path remapped = loaded.folder / ".fabric" / "remappedJars";
    std::error_code ec;
    // A missing cache folder is no error: the test is then false and the step is skipped.
    if (fs::is_directory(remapped, ec)) {
      fs::remove_all(remapped, ec);
      if (ec)
        return std::unexpected("Не удалось очистить кэш " + remapped.string() + ": " +
                               ec.message());
    }
  }

  // Set after the content steps, so a failure in them leaves config.json naming the old version.
  // Vanilla stores no loader version, even when the caller gave one.
  config.game_version = version;
  config.loader_version = kind == "vanilla" ? std::nullopt : new_loader_version;
  TRY(write_instance_config(loaded.config_path, config));
  return instance_profile_summary_for_dir(config, loaded.folder);
}

std::expected<void, std::string> delete_profile(std::string_view id) {
  const auto hold = TRY(services::game::settings::hold_instance(id));
  auto dir = TRY(find_instance_dir(id, Lookup::to_change));
  std::error_code ec;
  if (!dir || !fs::exists(fs::status(*dir, ec)) || ec)
    return std::unexpected("Папка сборки не найдена");

  // Having no selection compares unequal to the id, so the selection is cleared just when it names
  // this instance. This comes before the removal so that a selection does not outlive its folder.
  if (read_selected_profile_id() == id)
    if (auto cleared = set_selected_profile(std::nullopt); !cleared) return cleared;

  // Removal is not atomic: on an error part of the folder may already be gone, and the selection
  // stays cleared.
  fs::remove_all(*dir, ec);
  if (ec)
    return std::unexpected("Не удалось удалить папку сборки " + quoted_path(*dir) + ": " +
                           ec.message());
  return {};
}

}  // namespace services::game::profiles
