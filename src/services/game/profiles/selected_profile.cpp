/*
 * Keeps the selected instance's id in a small JSON file and resolves it to a folder or to settings
 * for a launch. Both resolvers read the file anew on each call, so a change of selection counts
 * from the next call on. Reading turns every failure into "no selection", while storing and
 * clearing report theirs.
 */
#include "services/game/profiles/selected_profile.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "models/profile.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/settings/effective.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSelectedFile = "selected_profile.json";
}

std::optional<std::string> read_selected_profile_id() {
  auto dir = app::paths::launcher_data_dir();
  if (!dir) return std::nullopt;
  // Primary file only: a selection that was cleared must not come back from its backup.
  auto text = infra::file_text::read_text(*dir / kSelectedFile, infra::file_text::File::state);
  if (!text) return std::nullopt;
  auto parsed = json::read<models::profile::SelectedProfileFile>(*text);
  // Trimming only decides whether the id is blank; the id is returned with the spaces it was
  // stored with.
  if (!parsed || infra::text::trim(parsed->id).empty()) return std::nullopt;
  return std::move(parsed->id);
}

std::expected<void, std::string> set_selected_profile(std::optional<std::string_view> id) {
  auto dir = TRY(app::paths::launcher_data_dir());
  const fs::path file = dir / kSelectedFile;
  std::error_code ec;

  if (!id || infra::text::trim(*id).empty()) {
    // The link itself is looked at, not its target, so a dangling link is removed too. A file that
    // is absent or whose status cannot be read ends the clearing as a success.
    const auto st = fs::symlink_status(file, ec);
    if (ec || !fs::exists(st)) return {};
    fs::remove(file, ec);
    if (ec) return std::unexpected("Не удалось удалить selected_profile.json: " + ec.message());
    return {};
  }

  fs::create_directories(dir, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку для selected_profile.json: " + ec.message());
  const std::string text =
      json::write_pretty(models::profile::SelectedProfileFile{.id = std::string(*id)});
  if (auto written = infra::fs_atomic::write_atomic(file, text); !written)
    return std::unexpected("Не удалось записать selected_profile.json: " + written.error());
  return {};
}

std::optional<fs::path> selected_instance_dir() {
  auto id = read_selected_profile_id();
  if (!id) return std::nullopt;
  auto dir = find_instance_dir(*id);
  // Two layers are checked: the search may have failed, or it may have worked and found no folder
  // for the id.
  if (!dir || !*dir) return std::nullopt;
  std::error_code ec;
  // Unlike the check before a removal, this follows links: a link whose target is gone counts as
  // no folder.
  const auto st = fs::status(**dir, ec);
  if (ec || !fs::exists(st)) return std::nullopt;
  return std::move(**dir);
}

models::settings::Settings effective_settings_for_launch() {
  return settings::effective_settings_for_profile(read_selected_profile_id());
}

}  // namespace services::game::profiles
