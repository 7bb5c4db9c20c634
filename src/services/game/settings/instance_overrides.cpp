/*
 * Reads an instance's settings.json into a record and folds each failure on the way into an empty
 * result, so callers simply fall back to the launcher-wide values and cannot learn the cause.
 */
#include "services/game/settings/instance_overrides.hpp"

#include <filesystem>
#include <system_error>

#include "infra/file_text.hpp"
#include "json/record.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::settings {

std::optional<models::profile::InstanceSettings> read_instance_settings_file(std::string_view id) {
  auto dir = services::game::settings::instance_dir(id);
  if (!dir) return std::nullopt;
  const std::filesystem::path file = *dir / "settings.json";
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  // A missing file is the ordinary case of an instance without overrides and ends here, before a
  // read is tried.
  if (ec || !std::filesystem::exists(st)) return std::nullopt;
  auto text = infra::file_text::read_text(file, infra::file_text::File::state);
  if (!text) return std::nullopt;
  auto parsed = json::read<models::profile::InstanceSettings>(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace services::game::settings
