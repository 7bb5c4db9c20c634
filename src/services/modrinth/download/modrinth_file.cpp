#include "services/modrinth/download/modrinth_file.hpp"

#include <span>
#include <system_error>

#include "app/path_component.hpp"
#include "infra/debug_form.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/http.hpp"
#include "infra/sha1.hpp"
#include "infra/try.hpp"
#include "services/game/profiles/content_items.hpp"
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

std::expected<void, std::string> check_sha1(std::string_view bytes, std::string_view expected,
                                            std::string_view name) {
  infra::sha1::Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return check_digest("SHA1", hasher.finish_hex(), expected, name);
}

std::expected<void, std::string> check_digest(std::string_view label, std::string_view actual,
                                              std::string_view expected, std::string_view name) {
  if (infra::sha1::hex_equal(actual, expected)) return {};
  return std::unexpected(std::string(label) + " не совпал для " + std::string(name) +
                         " (ожидалось " + std::string(expected) + ", получено " +
                         std::string(actual) + ")");
}

std::expected<void, std::string> save_modrinth_file(const std::optional<std::string>& profile_id,
                                                    const std::optional<std::string>& expected_sha1,
                                                    const std::string& url,
                                                    std::string_view file_name,
                                                    std::string_view category) {
  const fs::path base = TRY(content_base_dir(profile_id));
  const std::string subdir = TRY(modrinth_content_subdir(category));
  if (auto plain = app::paths::validate_path_component(file_name); !plain)
    return std::unexpected("Недопустимое имя файла Modrinth: " + plain.error());
  const fs::path folder = base / subdir;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать папку '" + subdir + "': " + ec.message());
  const fs::path target = folder / fs::path(std::string(file_name));

  const infra::http::Client client = infra::http::http_client();
  auto response = client.get(url);
  if (!response) return std::unexpected("Ошибка загрузки файла Modrinth: " + response.error());
  if (!response->success())
    return std::unexpected("Сервер Modrinth вернул ошибку " +
                           infra::http::status_text(response->status) + " при скачивании файла.");
  if (expected_sha1) TRY(check_sha1(response->body, *expected_sha1, file_name));
  if (auto written = infra::fs_atomic::replace_whole(target, response->body); !written)
    return std::unexpected("Не удалось сохранить файл в " +
                           infra::debug_form::debug_quoted(target.string()) + ": " +
                           written.error());
  return {};
}

}  // namespace services::modrinth::download
