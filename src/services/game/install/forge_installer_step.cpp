#include "services/game/install/forge_installer_step.hpp"

#include <system_error>

#include "infra/fill.hpp"
#include "infra/fs_query.hpp"
#include "infra/sha1.hpp"
#include "infra/try.hpp"
#include "services/game/console.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/install/forge_installer_source.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/forge_installer.hpp"

namespace services::game::install {

using infra::fill;

namespace {

namespace fs = std::filesystem;
namespace dl = runtime::downloads;

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// A jar that begins like a ZIP archive was fetched whole by an earlier attempt. A failed test
// only means it is fetched again.
bool reusable(const fs::path& jar) {
  if (!infra::fs_query::anything_at(jar)) return false;
  auto pk = dl::file_starts_with_pk(jar);
  return pk && *pk;
}

// The fetched jar against the checksum its repository publishes; a jar that does not match is
// deleted, so it is neither run nor reused later.
std::expected<void, std::string> verify_published_sha1(const infra::http::Client& client,
                                                       std::string_view url, const fs::path& jar) {
  const auto expected = dl::try_fetch_remote_sha1(client, url);
  if (!expected) return {};
  auto actual = dl::sha1_hex_of_file(jar);
  if (!actual) {
    remove_quietly(jar);
    return std::unexpected("Не удалось проверить SHA1 Forge installer: " + actual.error());
  }
  if (infra::sha1::hex_equal(*actual, *expected)) return {};
  remove_quietly(jar);
  return std::unexpected(
      fill("SHA1 Forge installer не совпал (ожидалось {}, получено {}), файл "
           "удалён: {}",
           *expected, *actual, url));
}

std::expected<void, std::string> attempt(const infra::http::Client& client, std::string_view url,
                                         const fs::path& jar, std::string_view version_id,
                                         app::EventSink& app) {
  if (auto allowed = check_installer_url(url); !allowed) return allowed;
  TRY(dl::download_forge_installer_once(client, url, jar, version_id, app));
  return verify_published_sha1(client, url, jar);
}

}  // namespace

fs::path forge_installer_path(const fs::path& game_root, std::string_view version_id) {
  return game_root / "forge_installers" / std::string(version_id) / "installer.jar";
}

std::expected<fs::path, std::string> ensure_forge_installer(
    const fs::path& game_root, std::string_view version_id, std::string_view installer_url,
    const models::settings::Settings& settings, const infra::http::Client& client,
    app::EventSink& app) {
  const fs::path jar = forge_installer_path(game_root, version_id);
  TRY(create_folders(jar.parent_path(), "Не удалось создать папку для Forge installer: "));
  if (reusable(jar)) return jar;

  auto first = attempt(client, installer_url, jar, version_id, app);
  if (first) return jar;
  if (!settings.forge_proxy_fallback) return std::unexpected(first.error());

  // A URL without the mirror's prefix (every NeoForge URL) is simply tried once more.
  const std::string second_url = official_installer_url(installer_url);
  console::log_to_console(
      app, fill("[Forge] Загрузка installer с зеркала не удалась: {}. Пробуем официальный Maven.",
                first.error()));
  auto second = attempt(client, second_url, jar, version_id, app);
  if (second) return jar;
  return std::unexpected(
      fill("Ошибка скачивания Forge installer. Зеркало: {}; официальный Maven: {}", first.error(),
           second.error()));
}

}  // namespace services::game::install
