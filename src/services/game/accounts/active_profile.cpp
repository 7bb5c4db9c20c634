#include "services/game/accounts/active_profile.hpp"

#include <filesystem>

#include "app/paths.hpp"
#include "infra/file_text.hpp"

namespace services::game::accounts {

using models::launcher_account::Profile;

std::expected<Profile, std::string> read_profile_from_disk() {
  auto data = app::paths::launcher_data_dir();
  if (!data) return std::unexpected(data.error());
  const std::filesystem::path path = *data / "profile.json";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Profile{};
  auto text = infra::file_text::read_text(path);
  if (!text) return std::unexpected("Ошибка чтения профиля: " + text.error());
  auto profile = json::read<Profile>(*text);
  if (!profile) return std::unexpected("Ошибка разбора профиля: " + profile.error());
  return profile;
}

std::expected<Profile, std::string> get_profile() { return read_profile_from_disk(); }

}  // namespace services::game::accounts
