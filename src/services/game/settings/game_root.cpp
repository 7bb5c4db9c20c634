#include "services/game/settings/game_root.hpp"

#include <system_error>

#include "app/game_data_migrate.hpp"
#include "app/instance_lock.hpp"
#include "app/paths.hpp"
#include "infra/try.hpp"
#include "services/game/settings/store.hpp"

namespace services::game::settings {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> game_root_dir() {
  return app::game_data_migrate::game_root_from_directory_setting(
      load_settings_from_disk().game_directory);
}

std::expected<fs::path, std::string> versions_dir() {
  return app::paths::versions_dir(TRY(game_root_dir()));
}

std::expected<fs::path, std::string> libraries_dir() {
  return app::paths::libraries_dir(TRY(game_root_dir()));
}

std::expected<fs::path, std::string> instances_root_dir() {
  return app::paths::instances_root_dir(TRY(game_root_dir()));
}

std::expected<fs::path, std::string> instance_dir(std::string_view id) {
  return app::paths::instance_dir(TRY(game_root_dir()), id);
}

std::expected<fs::path, std::string> existing_instance_dir(std::string_view id) {
  fs::path dir = TRY(instance_dir(id));
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    return std::unexpected(std::string(app::paths::INSTANCE_NOT_FOUND));
  return dir;
}

std::expected<infra::UniqueFd, std::string> hold_instance(std::string_view id) {
  if (!app::paths::validate_path_component(id)) return infra::UniqueFd();
  return app::instance_lock::hold(TRY(game_root_dir()), id);
}

std::expected<std::optional<infra::UniqueFd>, std::string> try_hold_instance(std::string_view id) {
  if (!app::paths::validate_path_component(id))
    return std::optional<infra::UniqueFd>(infra::UniqueFd());
  return app::instance_lock::try_hold(TRY(game_root_dir()), id);
}

std::expected<void, std::string> ensure_game_data_layout() {
  return app::paths::ensure_game_data_layout(TRY(game_root_dir()));
}

}  // namespace services::game::settings
