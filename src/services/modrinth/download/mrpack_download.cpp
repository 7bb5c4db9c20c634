// The two fetches around a .mrpack import: the pack itself into the temporary cache, and the
// icon of a new instance. Both stream to disk within their bounds.
#include <random>

#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/cache.hpp"
#include "services/game/profiles/icons.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/mrpack_import.hpp"

namespace services::modrinth::download {
namespace {

namespace fs = std::filesystem;
namespace downloads = game::runtime::downloads;

// R-F: a random number keeps two downloads of one pack apart; F is the name's last component.
std::string temporary_pack_name(std::string_view filename) {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string last = fs::path(std::string(filename)).filename().string();
  if (last.empty() || last == "." || last == "..") last = "pack.mrpack";
  return std::to_string(engine()) + "-" + last;
}

const downloads::OnceMessages PACK_MESSAGES{
    .no_response = "Ошибка загрузки Modrinth .mrpack: ",
    .status = "Modrinth вернул ошибку {} при скачивании .mrpack",
    .too_large = downloads::too_large_message("Файл .mrpack", downloads::MAX_MODPACK_ARCHIVE_BYTES),
    .broken = "Ошибка чтения тела ответа Modrinth: ",
    .write = "Не удалось сохранить .mrpack во временный файл: "};

// An icon's answer outside 2xx is no failure: the instance simply has none.
const downloads::OnceMessages ICON_MESSAGES{
    .no_response = "Ошибка загрузки иконки сборки: ",
    .status = {},
    .too_large = downloads::too_large_message("Иконка сборки", downloads::MAX_ICON_BYTES),
    .broken = "Ошибка чтения иконки сборки: ",
    .write = "Не удалось сохранить иконку сборки: "};

}  // namespace

std::expected<MrpackImported, std::string> download_modrinth_modpack_and_import(
    app::EventSink& events, const std::string& url, std::string_view filename,
    const std::optional<std::string>& icon_url) {
  const fs::path folder =
      TRY(game::cache::make_tmp_cache_folder(game::cache::MODRINTH_PACKS_FOLDER));
  const fs::path temporary = folder / temporary_pack_name(filename);
  TRY(check_download_cancelled());
  // Streamed to disk, never held whole, and removed when `pack` goes: whether the import
  // succeeds or fails at any step.
  const infra::OwnedFile pack = TRY(
      downloads::stream_modpack_archive(infra::http::http_client(), url, temporary, PACK_MESSAGES));
  if (!infra::utf8::is_valid(temporary.string()))
    return std::unexpected(std::string("Путь к временной .mrpack не в UTF-8"));
  return import_mrpack_as_new_profile(events, temporary.string(), icon_url);
}

std::expected<void, std::string> save_profile_icon_from_url(std::string_view profile_id,
                                                            std::string_view url) {
  const std::string_view trimmed = infra::text::trim(url);
  if (trimmed.empty()) return {};
  const fs::path folder = TRY(game::settings::instance_dir(profile_id));
  const fs::path icon = folder / "icon.png";
  bool empty = true;
  auto file = downloads::stream_once_to_temp_file(
      infra::http::http_client(),
      {.url = std::string(trimmed),
       .max_bytes = downloads::MAX_ICON_BYTES,
       .on_chunk = [&](std::span<const char> chunk) { empty = empty && chunk.empty(); }},
      icon);
  if (!file && file.error().kind == downloads::OnceFailure::status) return {};
  if (!file) return std::unexpected(downloads::once_message(file.error(), ICON_MESSAGES));
  // An empty answer is no icon; the temporary file goes with `file`.
  if (empty) return {};
  if (auto placed = file->rename_to(icon); !placed)
    return std::unexpected(ICON_MESSAGES.write + placed.error().message());
  const std::string text = icon.string();
  return game::profiles::set_profile_icon_path(
      profile_id, infra::utf8::is_valid(text) ? std::optional(text) : std::nullopt);
}

}  // namespace services::modrinth::download
