/*
 * Takes a modpack from its project and file ids to an installed instance. It announces the start,
 * obtains a link, streams the archive to a temporary file, hands that path to the ZIP installer
 * and, when the install yields no icon, tries the one from the request. Each step before the icon
 * ends the call with its error on failure. The temporary archive is owned by a local object, so it
 * lasts through the install and goes away on every return after it was fetched.
 */
#include "services/curseforge/installer/modpack_download.hpp"

#include <chrono>
#include <system_error>

#include "infra/http.hpp"
#include "infra/owned_file.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "models/events.hpp"
#include "services/curseforge/api_records.hpp"
#include "services/curseforge/file_names.hpp"
#include "services/curseforge/proxy_client.hpp"
#include "services/game/cache.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/mrpack_import.hpp"

namespace services::curseforge::installer {
namespace {

namespace fs = std::filesystem;
namespace downloads = game::runtime::downloads;

// T-N: the time in milliseconds keeps concurrent imports of one file apart.
std::string temporary_archive_name(std::string_view filename) {
  // A clock set before 1970 gives a negative count; it is raised to 0 so the name does not begin
  // with a minus sign.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto millis =
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  // At 1700000000000 ms "a.zip" becomes "1700000000000-a.zip"; a filename without a usable last
  // component gives "1700000000000-pack.zip".
  return std::to_string(millis) + "-" + last_name_component(filename).value_or("pack.zip");
}

// Two sources in turn: the "/download-url" answer, then the "downloadUrl" of the file record. A
// failed or blank first answer is not reported, so the error the user sees comes from the second
// request.
std::expected<std::string, std::string> modpack_link(std::uint32_t mod_id, std::uint32_t file_id) {
  const std::string path = "/mods/" + std::to_string(mod_id) + "/files/" + std::to_string(file_id);
  if (auto link = cf_get_json<CfApiResponse<std::string>>(path + "/download-url")) {
    const std::string_view trimmed = infra::text::trim(link->data);
    // Copied into a new string because `trimmed` is a view into `link`, which ends with this
    // block.
    if (!trimmed.empty()) return std::string(trimmed);
  }
  auto record = TRY(cf_get_json<CfApiResponse<CfFile>>(path));
  const auto& url = record.data.download_url;
  // Trimming only tests for a blank link here; the record's link is returned as it was sent.
  if (!url || infra::text::trim(*url).empty())
    return std::unexpected(std::string("CurseForge не вернул ссылку на скачивание сборки."));
  return *url;
}

// The size message is built from MAX_MODPACK_ARCHIVE_BYTES, so its text follows that constant when
// the bound changes.
const downloads::OnceMessages ARCHIVE_MESSAGES{
    .no_response = "Ошибка загрузки архива CurseForge: ",
    .status = "CurseForge вернул ошибку {} при скачивании сборки",
    .too_large =
        downloads::too_large_message("Архив CurseForge", downloads::MAX_MODPACK_ARCHIVE_BYTES),
    .broken = "Ошибка чтения архива CurseForge: ",
    .write = "Не удалось сохранить архив CurseForge: "};

// The icon's path when the instance folder holds an icon.png.
std::optional<std::string> icon_in_instance(const std::string& id) {
  auto folder = game::settings::instance_dir(id);
  if (!folder) return std::nullopt;
  const fs::path icon = *folder / "icon.png";
  // With an error code the lookup does not throw on a file system error; such an error reads as no
  // icon.
  std::error_code ec;
  if (!fs::exists(icon, ec) || !infra::utf8::is_valid(icon.string())) return std::nullopt;
  return icon.string();
}

}  // namespace

std::expected<Summary, std::string> download_curseforge_modpack_and_import(
    app::EventSink& events, const ModpackDownloadRequest& request) {
  models::events::CurseforgeInstallProgressPayload start;
  start.phase = "start";
  start.message = "Скачивание архива CurseForge…";
  events.emit(models::events::CurseforgeInstallProgressPayload::event_name,
              models::events::to_json(start));

  const fs::path folder =
      TRY(game::cache::make_tmp_cache_folder(game::cache::CURSEFORGE_PACKS_FOLDER));
  const fs::path target = folder / temporary_archive_name(request.filename);
  // Stops before the link is requested; at this point there is a folder but no archive to remove.
  if (game::runtime::download_cancelled()) return downloads::cancelled();
  const std::string link = TRY(modpack_link(request.mod_id, request.file_id));
  // Removed when it goes out of scope: after the install, or at whichever step fails.
  const infra::OwnedFile archive = TRY(downloads::stream_modpack_archive(
      infra::http::http_client_for_binary_download(), link, target, ARCHIVE_MESSAGES));
  // The installer takes the path as a string, so a path that is not UTF-8 is refused here, and the
  // early return drops the archive.
  if (!infra::utf8::is_valid(archive.path().string()))
    return std::unexpected(std::string("Путь к временному архиву не в UTF-8"));

  // `archive` must stay alive across this call, since the installer is given only the path of the
  // file it owns.
  auto [summary, result] =
      TRY(install_curseforge_zip_as_new_profile(events, archive.path().string()));
  // An icon the install already set takes precedence over the one named in the request.
  if (request.icon_url && !summary.icon_path) {
    // The icon is a nicety: its failure is dropped and the summary stays as installed.
    if (modrinth::download::save_profile_icon_from_url(summary.id, *request.icon_url))
      summary.icon_path = icon_in_instance(summary.id);
  }
  return summary;
}

}  // namespace services::curseforge::installer
