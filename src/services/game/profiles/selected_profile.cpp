#include "services/game/profiles/selected_profile.hpp"

#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/text.hpp"
#include "json/record.hpp"
#include "models/profile.hpp"

namespace services::game::profiles {

std::optional<std::string> read_selected_profile_id() {
  auto dir = app::paths::launcher_data_dir();
  if (!dir) return std::nullopt;
  // Primary file only: a selection that was cleared must not come back from its backup.
  auto text = infra::file_text::read_text(*dir / "selected_profile.json");
  if (!text) return std::nullopt;
  auto parsed = json::read<models::profile::SelectedProfileFile>(*text);
  if (!parsed || infra::text::trim(parsed->id).empty()) return std::nullopt;
  return std::move(parsed->id);
}

}  // namespace services::game::profiles
