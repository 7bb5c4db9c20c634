/*
 * Checks a request and saves one CurseForge file into the content folder of an instance or of the
 * game root. A download first takes the hold, then finds the base folder, the category's subfolder
 * and the file's name, and asks the proxy for the link last. The first step that fails ends the
 * download with its message, so a bad category or name costs no request. The transfer itself and
 * its temporary file are left to the shared content-file code.
 */
#include "services/curseforge/file_download.hpp"

#include <filesystem>

#include "infra/debug_form.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/curseforge/api_records.hpp"
#include "services/curseforge/file_names.hpp"
#include "services/curseforge/proxy_client.hpp"
#include "services/game/profiles/content_hold.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/runtime/downloads/content_file.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::curseforge {
namespace {

namespace fs = std::filesystem;
namespace downloads = game::runtime::downloads;

std::expected<fs::path, std::string> curseforge_base_dir(
    const std::optional<std::string>& profile_id) {
  // An id that names no instance must not create a folder of that name.
  if (profile_id) return game::settings::existing_instance_dir(*profile_id);
  return game::settings::game_root_dir();
}

}  // namespace

std::expected<std::string, std::string> curseforge_resolve_download_url(std::uint32_t mod_id,
                                                                        std::uint32_t file_id) {
  auto answer = TRY(cf_get_json<CfApiResponse<std::string>>(
      "/mods/" + std::to_string(mod_id) + "/files/" + std::to_string(file_id) + "/download-url"));
  // The trimmed link is a view into `answer.data`, so it is copied into a string before `answer`
  // goes out of scope.
  const std::string_view link = infra::text::trim(answer.data);
  if (link.empty())
    return std::unexpected(std::string("CurseForge не вернул ссылку на скачивание."));
  return std::string(link);
}

std::expected<std::string, std::string> curseforge_content_subdir(std::string_view category) {
  // Modpacks are named here and the other categories come from the profile code's own table. A
  // category that neither of them knows is refused, not saved under a guessed folder.
  if (category == "modpack" || category == "modpacks") return std::string("modpacks");
  if (auto folder = game::profiles::profile_content_subdir(category)) return folder;
  return std::unexpected("Неизвестный тип контента CurseForge: " + std::string(category) +
                         ". Ожидается mod, resourcepack, shader или modpack.");
}

std::expected<void, std::string> download_curseforge_file(app::EventSink& events,
                                                          const FileDownloadRequest& request) {
  // Taken before the folder is looked up and kept in scope until the return, so the hold covers
  // both the lookup and the whole transfer.
  const auto hold = TRY(game::profiles::hold_for_content(events, request.profile_id));
  const fs::path base = TRY(curseforge_base_dir(request.profile_id));
  const std::string subdir = TRY(curseforge_content_subdir(request.category));
  const fs::path folder = TRY(downloads::make_content_folder(base, subdir));
  // For example, category "mod" and filename "x/a.jar" end up as mods/a.jar under the base folder,
  // while "x/.." has no usable last component and is refused.
  const auto name = last_name_component(request.filename);
  if (!name)
    return std::unexpected("Недопустимое имя файла CurseForge: " +
                           infra::debug_form::debug_quoted(request.filename));
  const std::string link = TRY(curseforge_resolve_download_url(request.mod_id, request.file_id));
  // A modpack saved as a file may be as large as any modpack archive.
  const bool modpack = subdir == "modpacks";
  return downloads::save_content_file(infra::http::http_client_for_binary_download(),
                                      {.service = "CurseForge",
                                       .url = link,
                                       .target = folder / *name,
                                       .max_bytes = modpack ? downloads::MAX_MODPACK_ARCHIVE_BYTES
                                                            : downloads::MAX_CONTENT_FILE_BYTES});
}

}  // namespace services::curseforge
