/*
 * Opens an instance folder or the game root through the opener it is given. Both entry points
 * first turn their argument into a path and then share one step that creates the folder, checks
 * its path and opens it. They differ in how a missing id is treated and in the wording of their
 * errors.
 */
#include "services/game/profiles/open_folders.hpp"

#include <filesystem>
#include <system_error>

#include "app/game_data_migrate.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/settings.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

// The messages that depend on which entry point was called; the failure to open has one wording
// for both.
struct Wording {
  const char* create_fail;
  const char* not_utf8;
};
constexpr Wording kGameWording{"Не удалось создать папку игры: ", "Путь к папке игры не в UTF-8"};
constexpr Wording kProfileWording{"Не удалось создать папку сборки: ",
                                  "Путь к папке сборки не в UTF-8"};

// An id without a folder is an error here, so the creation step that follows does not make a
// folder for an unknown instance.
std::expected<fs::path, std::string> instance_folder(std::string_view id) {
  auto dir = TRY(find_instance_dir(id));
  if (!dir) return std::unexpected("Папка сборки не найдена");
  return std::move(*dir);
}

std::expected<void, std::string> create_and_open(platform::Opener& opener, const fs::path& folder,
                                                 const Wording& wording) {
  std::error_code ec;
  // A folder that already exists is not an error, so this can run before each opening.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(wording.create_fail + ec.message());
  // Checked before the opener is called, so a path that is not UTF-8 is refused with its own
  // message.
  if (!infra::utf8::is_valid(folder.string())) return std::unexpected(wording.not_utf8);
  if (auto opened = opener.open(folder); !opened)
    return std::unexpected("Не удалось открыть папку: " + opened.error());
  return {};
}

}  // namespace

std::expected<void, std::string> open_game_folder(platform::Opener& opener,
                                                  std::optional<std::string_view> profile_id) {
  // Without an id the settings are read from disk at each call, so a changed game directory takes
  // effect at the next opening. With an id the instance's folder is opened, still under the game
  // wording.
  const fs::path folder = TRY(profile_id ? instance_folder(*profile_id)
                                         : app::game_data_migrate::game_root_from_directory_setting(
                                               settings::load_settings_from_disk().game_directory));
  return create_and_open(opener, folder, kGameWording);
}

std::expected<void, std::string> open_profile_folder(platform::Opener& opener,
                                                     std::string_view profile_id) {
  auto folder = TRY(instance_folder(profile_id));
  return create_and_open(opener, folder, kProfileWording);
}

}  // namespace services::game::profiles
