/*
 * Builds a new instance on disk: a folder claimed for its name, the three content folders, an
 * optional icon, config.json and settings.json. A random id is drawn and its hold taken before the
 * first write, and that hold covers the whole build. One entry point hands the hold on to its
 * caller together with the summary; the other keeps only the summary. The first step that fails
 * ends the build with its error text.
 */
#include <system_error>

#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/random_id.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/folder_name.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;
using models::profile::InstanceConfig;
using models::profile::InstanceProfileSummary;
using models::profile::InstanceSettings;

namespace {

// The instance `id` made under the current root, which its caller holds in place.
std::expected<InstanceProfileSummary, std::string> create_in_root(const std::string& id,
                                                                  const NewInstance& request) {
  auto root = TRY(services::game::settings::instances_root_dir());
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return std::unexpected("Не удалось создать папку instances: " + ec.message());

  // The claim itself creates the folder, so a second instance named "Test" lands in "Test-1" while
  // its config still stores "Test".
  const fs::path folder = TRY(infra::step("Не удалось создать папку сборки",
                                          claim_new_instance_folder(root, request.name)));
  for (const char* sub : {"mods", "resourcepacks", "shaderpacks"}) {
    fs::create_directories(folder / sub, ec);
    if (ec)
      return std::unexpected(std::string("Не удалось создать папку '") + sub +
                             "': " + ec.message());
  }

  std::optional<std::string> icon_path;
  // An unset, empty or vanished source just means no icon; once the source exists, a failed copy
  // fails the creation.
  if (request.icon_source_path && !request.icon_source_path->empty() &&
      infra::fs_query::exists(*request.icon_source_path)) {
    const fs::path icon = folder / "icon.png";
    fs::copy_file(*request.icon_source_path, icon, fs::copy_options::none, ec);
    if (ec) return std::unexpected("Не удалось скопировать иконку сборки: " + ec.message());
    // A path that is not UTF-8 is left out of the config. The copied file stays usable, as the
    // icon lookup falls back to icon.png in the folder.
    if (infra::utf8::is_valid(icon.string())) icon_path = icon.string();
  }

  InstanceConfig config{.id = id,
                        .name = request.name,
                        .icon_path = icon_path,
                        .game_version = request.game_version,
                        .loader = request.loader,
                        .loader_version = request.loader_version,
                        .created_at = unix_seconds_now(),
                        .play_time_seconds = 0,
                        .last_played_at = std::nullopt};
  TRY(write_instance_config(folder / "config.json", config));

  // Without initial settings the defaults are written out, so a finished instance has a
  // settings.json either way.
  const InstanceSettings settings = request.initial_settings.value_or(InstanceSettings{});
  if (auto w =
          infra::fs_atomic::write_atomic(folder / "settings.json", json::write_pretty(settings));
      !w)
    return std::unexpected("Не удалось записать settings.json сборки: " + w.error());

  return summary_with_stored_icon(config, folder);
}

}  // namespace

std::expected<CreatedInstance, std::string> create_held_profile(
    const NewInstance& request, const infra::file_lock::WaitWatch& watch) {
  const std::string id = infra::random_alphanumeric(12);
  // Taken before create_in_root, which relies on the instances root staying where it is while it
  // works.
  auto hold = TRY(services::game::settings::hold_instance(id, watch));
  auto summary = TRY(create_in_root(id, request));
  // The hold moves out with the summary, so the instance stays held without a gap until the caller
  // lets go.
  return CreatedInstance{std::move(summary), std::move(hold)};
}

std::expected<InstanceProfileSummary, std::string> create_profile_impl(const NewInstance& request) {
  // Only the summary is moved out; the hold ends with `created` when this returns.
  auto created = TRY(
      create_held_profile(request, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  return std::move(created.summary);
}

}  // namespace services::game::profiles
