#include "services/curseforge/file_download.hpp"

#include <filesystem>
#include <system_error>

#include "infra/debug_form.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/curseforge/api_records.hpp"
#include "services/curseforge/file_names.hpp"
#include "services/curseforge/http_fetch.hpp"
#include "services/curseforge/proxy_client.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::curseforge {
namespace {

namespace fs = std::filesystem;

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
  const std::string_view link = infra::text::trim(answer.data);
  if (link.empty())
    return std::unexpected(std::string("CurseForge не вернул ссылку на скачивание."));
  return std::string(link);
}

std::expected<std::string, std::string> curseforge_content_subdir(std::string_view category) {
  if (category == "modpack" || category == "modpacks") return std::string("modpacks");
  if (auto folder = game::profiles::profile_content_subdir(category)) return folder;
  return std::unexpected("Неизвестный тип контента CurseForge: " + std::string(category) +
                         ". Ожидается mod, resourcepack, shader или modpack.");
}

std::expected<void, std::string> download_curseforge_file(const FileDownloadRequest& request) {
  const fs::path base = TRY(curseforge_base_dir(request.profile_id));
  const std::string subdir = TRY(curseforge_content_subdir(request.category));
  const fs::path folder = base / subdir;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать папку '" + subdir + "': " + ec.message());
  const auto name = last_name_component(request.filename);
  if (!name)
    return std::unexpected("Недопустимое имя файла CurseForge: " +
                           infra::debug_form::debug_quoted(request.filename));
  const fs::path target = folder / *name;

  const std::string link = TRY(curseforge_resolve_download_url(request.mod_id, request.file_id));
  const infra::http::Client client = infra::http::http_client_for_binary_download();
  auto response = fetch_whole(client, link);
  const int status = arrived_status(response);
  if (status == 0)
    return std::unexpected("Ошибка загрузки файла CurseForge: " + response.error().message);
  if (status < 200 || status > 299)
    return std::unexpected("Сервер CurseForge вернул ошибку " + infra::http::status_text(status) +
                           " при скачивании файла.");
  if (!response)
    return std::unexpected("Ошибка чтения тела ответа CurseForge: " + response.error().message);
  if (auto written = infra::fs_atomic::replace_whole(target, response->body); !written)
    return std::unexpected("Не удалось сохранить файл в " +
                           infra::debug_form::debug_quoted(target.string()) + ": " +
                           written.error());
  return {};
}

}  // namespace services::curseforge
