/*
 * Replaces installed content files of an instance with the newer files offered for them. The
 * caller's category is turned into a project type and a folder name, then each update passes
 * through one sequence: work out the new name, save the file, remove what it replaces, carry the
 * pack choice over. That order matters, since a failed save returns before anything is removed.
 * Hard failures travel back as the error, while a choice that could not be carried becomes a note
 * for the console.
 */
#include "services/modrinth/updates.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/console.hpp"
#include "services/game/options_txt/resource_packs.hpp"
#include "services/game/options_txt/shader_selection.hpp"
#include "services/game/profiles/content_hold.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/modrinth_file.hpp"

namespace services::modrinth::updates {
namespace {

namespace fs = std::filesystem;

std::unexpected<std::string> unknown_folder(std::string_view folder) {
  return std::unexpected("Неизвестная категория: " + std::string(folder) +
                         ". Ожидается mods, resourcepacks или shaderpacks.");
}

// Removes `old_file` unless it is the file just written under `new_path`: on a file system that
// ignores letter case "A.jar" and "a.jar" are one file.
void remove_unless_same(const fs::path& old_file, const fs::path& new_path) {
  // When the two paths cannot be compared, the old file stays: deleting it could delete the file
  // that was just saved.
  std::error_code ec;
  if (old_file == new_path || !fs::is_regular_file(old_file, ec)) return;
  if (fs::equivalent(old_file, new_path, ec) || ec) return;
  fs::remove(old_file, ec);
}

// The game's option files that chose the replaced pack choose the new one, so that it is on or
// off as before.
std::expected<void, std::string> carry_choice(const fs::path& instance,
                                              std::string_view content_type, std::string_view from,
                                              std::string_view to) {
  // Only resource packs and shaders have a choice to carry; mods fall through to the empty success
  // at the end.
  if (from == to) return {};
  if (content_type == "resourcepack")
    return game::options_txt::rename_resource_pack(instance / "options.txt", from, to);
  if (content_type == "shader")
    return game::options_txt::rename_shader_pack_if_matches(instance, from, to);
  return {};
}

// The update is applied once its file is saved and the replaced one gone; a choice in the game's
// option files that could not be carried over then is the answer's note, not its failure.
std::expected<std::optional<std::string>, std::string> apply_one(
    const std::string& profile_id, const fs::path& folder, const std::string& content_type,
    const types::ApplyProfileContentUpdate& update) {
  // A blank offered name falls back to the installed one. For a disabled item offered "b.jar",
  // base is "b.jar" and the file is saved as "b.jar.disabled".
  const std::string& chosen =
      infra::text::trim(update.latest_filename).empty() ? update.filename : update.latest_filename;
  const std::string base(game::profiles::profile_item_display_name(chosen));
  const std::string disabled = base + ".disabled";
  const std::string new_name = update.enabled ? base : disabled;
  const fs::path new_path = folder / new_name;
  TRY(download::save_modrinth_file(profile_id, update.latest_sha1, update.latest_url, new_name,
                                   content_type));
  // Looked up only after the save has succeeded, so a failed download leaves the installed file in
  // place.
  if (auto old = game::profiles::resolve_profile_item_path(folder, update.filename))
    remove_unless_same(*old, new_path);
  // The same name in the other on/off state: saving "b.jar" also clears "b.jar.disabled", so the
  // item does not exist in both states at once.
  const std::string counterpart = update.enabled ? disabled : base;
  if (counterpart != new_name) remove_unless_same(folder / counterpart, new_path);
  // The parent of the content folder is the instance directory, because the caller builds the
  // folder as instance / subdir. Both names are passed as display names, without regard to the
  // on/off state.
  if (auto carried = carry_choice(folder.parent_path(), content_type,
                                  game::profiles::profile_item_display_name(update.filename), base);
      !carried)
    return "[Modrinth] Обновление " + base +
           " установлено, но его выбор в настройках игры не перенесён: " + carried.error();
  return std::nullopt;
}

}  // namespace

std::expected<std::string, std::string> modrinth_category_from_profile_category(
    std::string_view folder) {
  if (folder == "mods" || folder == "resourcepacks" || folder == "shaderpacks")
    return std::string(folder);
  return unknown_folder(folder);
}

std::expected<std::string, std::string> modrinth_download_category(std::string_view folder) {
  if (folder == "mods") return "mod";
  if (folder == "resourcepacks") return "resourcepack";
  if (folder == "shaderpacks") return "shader";
  return unknown_folder(folder);
}

std::expected<std::uint32_t, std::string> apply_profile_content_updates(
    app::EventSink& events, const std::string& profile_id, std::string_view category,
    const std::vector<types::ApplyProfileContentUpdate>& updates) {
  if (updates.empty()) return 0;
  // Stays a named local so that the hold lasts until the function returns, covering the folder
  // creation and the whole loop.
  const auto hold = TRY(game::profiles::hold_for_content(events, profile_id));
  const std::string content_type = TRY(modrinth_download_category(category));
  const std::string subdir = TRY(modrinth_category_from_profile_category(category));
  const fs::path folder = TRY(game::settings::instance_dir_to_change(profile_id)) / subdir;
  std::error_code ec;
  // A folder that already exists is no error here; only a real failure sets ec.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать папку '" + subdir + "': " + ec.message());
  std::uint32_t applied = 0;
  for (const auto& update : updates) {
    // A hard failure ends the loop at once. If the second of three updates fails, the first stays
    // applied, the third is not tried, and the caller gets the error instead of a count.
    if (auto note = TRY(apply_one(profile_id, folder, content_type, update))) {
      std::cerr << *note << '\n';
      game::console::log_to_console(events, *note, "stderr");
    }
    ++applied;
  }
  return applied;
}

}  // namespace services::modrinth::updates
