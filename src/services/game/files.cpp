/*
 * Converts the configured game root to a string and refuses one that is not valid UTF-8, so
 * callers get valid text or an error.
 */
#include "services/game/files.hpp"

#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::files {

std::expected<std::string, std::string> get_game_root_dir() {
  auto root = TRY(services::game::settings::game_root_dir());
  std::string text = root.string();
  if (!infra::utf8::is_valid(text))
    return std::unexpected("Не удалось преобразовать путь к строке");
  return text;
}

}  // namespace services::game::files
