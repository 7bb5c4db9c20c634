/*
 * Turns a project and file id into a link and a file name, makes that name fit for saving, and
 * downloads the jar. The link comes from the file's metadata or, when that has none, from a second
 * request. Failures come back as values with a message, and a failed lookup also carries the file
 * name if it was already known.
 */
#include "services/curseforge/installer/mod_download.hpp"

#include <system_error>

#include "infra/debug_form.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "services/curseforge/api_records.hpp"
#include "services/curseforge/file_names.hpp"
#include "services/curseforge/proxy_client.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::curseforge::installer {

namespace fs = std::filesystem;
namespace downloads = game::runtime::downloads;

std::expected<ResolvedMod, ResolveFailure> resolve_mod_download(std::uint32_t project_id,
                                                                std::uint32_t file_id) {
  const std::string path =
      "/mods/" + std::to_string(project_id) + "/files/" + std::to_string(file_id);
  auto record = cf_get_json<CfApiResponse<CfFile>>(path);
  // The file name is left out because it would have come from this very record; the failures
  // further down include it.
  if (!record) return std::unexpected(ResolveFailure{"Метаданные файла: " + record.error(), {}});
  std::string file_name = record->data.file_name;
  // A blank link counts as a missing one and leads to the second request.
  if (const auto& url = record->data.download_url; url && !infra::text::trim(*url).empty())
    return ResolvedMod{.url = *url, .file_name = std::move(file_name)};

  // Shared by both ways the second request can fail, an error or a blank link, so the message
  // shows that the metadata had no link either.
  const std::string prefix = "downloadUrl отсутствует и /download-url недоступен: ";
  auto link = cf_get_json<CfApiResponse<std::string>>(path + "/download-url");
  if (!link) return std::unexpected(ResolveFailure{prefix + link.error(), file_name});
  const std::string_view trimmed = infra::text::trim(link->data);
  if (trimmed.empty())
    return std::unexpected(
        ResolveFailure{prefix + "CurseForge не вернул ссылку на скачивание.", file_name});
  return ResolvedMod{.url = std::string(trimmed), .file_name = std::move(file_name)};
}

// "x/a.jar" is saved as "a.jar"; a name with no usable last component, such as "..", or one that
// is not UTF-8 becomes "mod.jar".
std::string saved_mod_name(const std::string& file_name) {
  auto last = last_name_component(file_name);
  if (!last || !infra::utf8::is_valid(*last)) return "mod.jar";
  return std::move(*last);
}

std::expected<void, std::string> download_mod_jar(const std::string& url, const fs::path& target) {
  std::error_code ec;
  // The temporary file of the stream lies beside the target, so its folder comes first.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // `ec` starts out clear, so a target without a parent folder passes this test too.
  if (ec) return std::unexpected("Не удалось создать папку mods: " + ec.message());
  // The texts ending in a colon are completed with the cause, and {} stands for the status. The
  // size message uses the same bound as the request below; change both together, or the message
  // names a limit that is not the one applied.
  const downloads::OnceMessages messages{
      .no_response = "Ошибка загрузки мода: ",
      .status = "Сервер вернул {} при скачивании " + url,
      .too_large = downloads::too_large_message("Файл " + target.filename().string(),
                                                downloads::MAX_CONTENT_FILE_BYTES),
      .broken = "Ошибка чтения тела ответа: ",
      .write =
          "Не удалось сохранить мод " + infra::debug_form::debug_quoted(target.string()) + ": "};
  // Through a temporary file, so two mods of one name leave one of them whole.
  return downloads::save_once(infra::http::http_client_for_binary_download(),
                              {.url = url, .max_bytes = downloads::MAX_CONTENT_FILE_BYTES}, target,
                              messages);
}

}  // namespace services::curseforge::installer
