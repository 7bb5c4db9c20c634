// The two fetches around a .mrpack import: the pack itself into the temporary cache, and the
// icon of a new instance.
#include <random>
#include <system_error>

#include "infra/fs_atomic.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unpack_bounds.hpp"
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

std::string pack_download_failure(const downloads::OnceError& error) {
  using downloads::OnceFailure;
  switch (error.kind) {
    case OnceFailure::no_response:
      return "Ошибка загрузки Modrinth .mrpack: " + error.message;
    case OnceFailure::status:
      return "Modrinth вернул ошибку " + infra::http::status_text(error.status) +
             " при скачивании .mrpack";
    case OnceFailure::too_large:
      return "Файл .mrpack больше " + infra::text::size_text(MAX_MRPACK_BYTES);
    case OnceFailure::broken:
      return "Ошибка чтения тела ответа Modrinth: " + error.message;
    case OnceFailure::write:
      return "Не удалось сохранить .mrpack во временный файл: " + error.message;
    case OnceFailure::cancelled:
      break;
  }
  return std::string(downloads::CANCELLED_MESSAGE);
}

}  // namespace

std::expected<Summary, std::string> download_modrinth_modpack_and_import(
    app::EventSink& events, const std::string& url, std::string_view filename,
    const std::optional<std::string>& icon_url) {
  const fs::path folder = TRY(game::cache::tmp_cache_dir()) / "modrinth_modpacks";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать temp-папку: " + ec.message());
  const fs::path temporary = folder / temporary_pack_name(filename);
  TRY(check_download_cancelled());
  const infra::http::Client client = infra::http::http_client();
  // Streamed to disk, never held whole: a pack ends at its bound, and the temporary file goes
  // with any failure.
  auto pack = downloads::stream_once_to_temp_file(
      client,
      {.url = url, .max_bytes = MAX_MRPACK_BYTES, .cancel = &game::runtime::CANCEL_DOWNLOAD},
      temporary);
  if (!pack) return std::unexpected(pack_download_failure(pack.error()));
  TRY(check_download_cancelled());
  if (auto placed = pack->rename_to(temporary); !placed)
    return std::unexpected("Не удалось сохранить .mrpack во временный файл: " +
                           placed.error().message());
  if (!infra::utf8::is_valid(temporary.string()))
    return std::unexpected(std::string("Путь к временной .mrpack не в UTF-8"));
  auto imported = TRY(import_mrpack_as_new_profile(events, temporary.string(), icon_url));
  fs::remove(temporary, ec);
  return imported;
}

std::expected<void, std::string> save_profile_icon_from_url(std::string_view profile_id,
                                                            std::string_view url) {
  const std::string_view trimmed = infra::text::trim(url);
  if (trimmed.empty()) return {};
  const fs::path folder = TRY(game::settings::instance_dir(profile_id));
  const infra::http::Client client = infra::http::http_client();
  auto response = client.get(std::string(trimmed));
  if (!response) return std::unexpected("Ошибка загрузки иконки сборки: " + response.error());
  if (!response->success() || response->body.empty()) return {};
  const fs::path icon = folder / "icon.png";
  if (auto written = infra::fs_atomic::replace_whole(icon, response->body); !written)
    return std::unexpected("Не удалось сохранить иконку сборки: " + written.error());
  const std::string text = icon.string();
  return game::profiles::set_profile_icon_path(
      profile_id, infra::utf8::is_valid(text) ? std::optional(text) : std::nullopt);
}

}  // namespace services::modrinth::download
