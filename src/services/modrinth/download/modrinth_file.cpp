/*
 * Saves one file from a URL into a category folder under an instance or the game root.
 * download_modrinth_file takes the content hold and hands over to save_modrinth_file, which
 * resolves the base and category folders, checks the name, makes the folder and only then starts
 * the transfer. Each step returns its error at once, so a bad category or name fails before the
 * content folder is made or a request sent.
 */
#include "services/modrinth/download/modrinth_file.hpp"

#include "app/path_component.hpp"
#include "infra/http.hpp"
#include "infra/try.hpp"
#include "services/game/profiles/content_hold.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/runtime/downloads/content_file.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::modrinth::download {

namespace fs = std::filesystem;

std::expected<std::string, std::string> modrinth_content_subdir(std::string_view category) {
  // The same names as an instance's content categories, with Modrinth's own wording.
  if (auto folder = game::profiles::profile_content_subdir(category)) return folder;
  return std::unexpected("Неизвестный тип контента Modrinth: " + std::string(category) +
                         ". Ожидается mod, resourcepack или shader.");
}

std::expected<fs::path, std::string> content_base_dir(
    const std::optional<std::string>& profile_id) {
  if (profile_id) return game::settings::instance_dir(*profile_id);
  return game::settings::game_root_dir();
}

std::expected<void, std::string> save_modrinth_file(const std::optional<std::string>& profile_id,
                                                    const std::optional<std::string>& expected_sha1,
                                                    const std::string& url,
                                                    std::string_view file_name,
                                                    std::string_view category) {
  const fs::path base = TRY(content_base_dir(profile_id));
  const std::string subdir = TRY(modrinth_content_subdir(category));
  // The name is joined to the folder below, so one with a separator or ".." could land elsewhere;
  // it has to pass before make_content_folder touches the disk.
  if (auto plain = app::paths::validate_path_component(file_name); !plain)
    return std::unexpected("Недопустимое имя файла Modrinth: " + plain.error());
  const fs::path folder = TRY(game::runtime::downloads::make_content_folder(base, subdir));
  const fs::path target = folder / fs::path(std::string(file_name));
  return game::runtime::downloads::save_content_file(
      infra::http::http_client(),
      {.service = "Modrinth", .url = url, .target = target, .expected_sha1 = expected_sha1});
}

std::expected<void, std::string> download_modrinth_file(
    app::EventSink& events, const std::optional<std::string>& profile_id, const std::string& url,
    std::string_view file_name, std::string_view category) {
  // Not read again, but it must stay a named local: a temporary would end here, before the save
  // below runs.
  const auto hold = TRY(game::profiles::hold_for_content(events, profile_id));
  // No digest is known on this route, so nullopt leaves the save without a SHA-1 to compare.
  return save_modrinth_file(profile_id, std::nullopt, url, file_name, category);
}

}  // namespace services::modrinth::download
