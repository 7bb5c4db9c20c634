/*
 * Finds the game root through the stored settings and builds on it the folder paths, the holds on
 * single instances and the recovery of a half-done move. Two path calls in a row read the settings
 * twice, so they can answer for different roots if a save falls between them. Code that changes an
 * instance therefore takes its hold first and asks for the folder after that.
 */
#include "services/game/settings/game_root.hpp"

#include <system_error>

#include "app/game_data_migrate.hpp"
#include "app/game_root_lock.hpp"
#include "app/game_root_move.hpp"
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

std::expected<fs::path, std::string> instance_dir_to_change(std::string_view id) {
  return app::paths::instance_dir_to_change(TRY(game_root_dir()), id);
}

std::expected<fs::path, std::string> existing_instance_dir(std::string_view id) {
  fs::path dir = TRY(instance_dir(id));
  std::error_code ec;
  // The error_code form keeps a failed query from throwing; it counts as not found, as does a
  // plain file of that name.
  if (!fs::is_directory(dir, ec))
    return std::unexpected(std::string(app::paths::INSTANCE_NOT_FOUND));
  return dir;
}

namespace {

std::expected<InstanceHold, std::string> held(std::string_view id, app::instance_lock::Use use,
                                              const infra::file_lock::WaitWatch& watch) {
  // Success with an empty hold, not an error: the caller cannot take it as proof that the instance
  // exists, and must still let the folder lookup judge the id.
  if (!app::paths::validate_path_component(id)) return InstanceHold{};
  InstanceHold hold;
  // The root is held before the settings are read for the instance's lock. In the other order a
  // move could end in between, and the lock would be taken under the folder the data has just
  // left.
  hold.game_root = TRY(app::game_root_lock::hold_in_place(watch));
  hold.instance = TRY(app::instance_lock::hold(TRY(game_root_dir()), id, use, watch));
  return hold;
}

}  // namespace

std::expected<InstanceHold, std::string> hold_instance(std::string_view id,
                                                       const infra::file_lock::WaitWatch& watch) {
  return held(id, app::instance_lock::Use::write, watch);
}

std::expected<InstanceHold, std::string> hold_instance(std::string_view id) {
  return held(id, app::instance_lock::Use::write,
              infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
}

std::expected<InstanceHold, std::string> hold_instance_for_reading(
    std::string_view id, const infra::file_lock::WaitWatch& watch) {
  return held(id, app::instance_lock::Use::read, watch);
}

std::expected<std::optional<InstanceHold>, std::string> try_hold_instance(std::string_view id) {
  // An empty InstanceHold is still a value, so the caller sees "got it" here, while std::nullopt
  // below means that someone else is busy.
  if (!app::paths::validate_path_component(id)) return InstanceHold{};
  auto root = TRY(app::game_root_lock::try_hold_in_place());
  if (!root) return std::nullopt;
  auto instance = TRY(app::instance_lock::try_hold(TRY(game_root_dir()), id));
  if (!instance) return std::nullopt;
  return InstanceHold{std::move(*root), std::move(*instance)};
}

std::expected<void, std::string> ensure_game_data_layout() {
  return app::paths::ensure_game_data_layout(TRY(game_root_dir()));
}

std::expected<void, std::string> recover_interrupted_game_root_move() {
  auto held = TRY(app::game_root_lock::try_hold_for_move());
  // A busy root is reported as success, so the caller cannot tell a postponed recovery from a
  // finished one. When the hold is won, it stays in `held` until the recovery has returned.
  if (!held) return {};
  return app::game_root_move::recover_interrupted_move(TRY(game_root_dir()));
}

}  // namespace services::game::settings
