/*
 * Turns a launch request into a PreparedLaunch by filling one value step by step, each step
 * reading fields that earlier ones set. Folders and the merged description come first, the client
 * jar and the join data are worked out from them, and libraries, classpath, game folder, natives,
 * assets and logging configuration follow. A failing step returns through TRY and drops the partly
 * filled value together with its version holds. The order matters: the classpath needs the client
 * jar, and the Forge test needs the merged library list.
 */
#include "services/game/launcher/launch/prepared_version.hpp"

#include <iostream>

#include "app/game_data_migrate.hpp"
#include "app/path_component.hpp"
#include "app/paths.hpp"
#include "infra/debug_form.hpp"
#include "infra/fill.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/launcher/launch/game_assets.hpp"
#include "services/game/launcher/launch/log_config_prep.hpp"
#include "services/game/library_coordinates.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/game/runtime/launch_prep/classpath.hpp"
#include "services/game/runtime/launch_prep/game_files.hpp"
#include "services/game/runtime/launch_prep/library_check.hpp"
#include "services/game/runtime/launch_prep/lwjgl_fallback.hpp"
#include "services/game/runtime/launch_prep/natives_prep.hpp"
#include "services/game/runtime/launch_prep/version_source.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_types/forge_ids.hpp"
#include "services/game/versions/install_state.hpp"

namespace services::game::launcher::launch {
namespace {

namespace fs = std::filesystem;
namespace prep = runtime::launch_prep;
using infra::fill;

// `pattern` has two places, filled with the folder and then the system's message. A folder that
// already exists is a success, so a repeated launch passes here.
std::expected<void, std::string> create_folder(const fs::path& folder, std::string_view pattern) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fill(pattern, folder.string(), ec.message()));
  return {};
}

// Steps 1 and 2: folders, selection, and the merged description.
std::expected<void, std::string> resolve_folders_and_version(
    const LaunchRequest& request, const infra::file_lock::WaitWatch& wait, PreparedLaunch& out) {
  // Held before the game root is read and the version is, until the game ends.
  out.holds.push_back(TRY(version_remove::hold_for_launch({request.version_id}, wait)));
  const auto settings = settings::load_settings_from_disk();
  auto root =
      TRY(app::game_data_migrate::game_root_from_directory_setting(settings.game_directory));
  out.game_root = root;
  auto libraries = TRY(services::game::settings::libraries_dir());
  auto versions = TRY(services::game::settings::versions_dir());
  out.libraries_dir = libraries;
  out.versions_dir = versions;
  out.instance_id = profiles::read_selected_profile_id();
  out.game_dir = profiles::selected_instance_dir().value_or(out.game_root);
  // A version whose installation stopped on the way lacks files no step below fetches (its
  // assets): it is finished first, by its install.
  TRY(versions::refuse_unfinished(out.game_root, out.versions_dir, request.version_id));

  const versions::Fetcher fetch;
  auto loaded = TRY(
      prep::load_version_detail(fetch, out.versions_dir, request.version_id, request.version_url));
  // Only `detail` is moved out of `loaded`, so its `fabric_profile` can still be read on the next
  // line.
  out.detail = std::move(loaded.detail);
  out.fabric_profile = loaded.fabric_profile;
  // The version it inherits from is played too: a loader's base, its jar and libraries.
  if (const auto parent = prep::usable_parent_id(out.detail)) {
    // The parent's id is known only once the child's description is loaded, so its hold is the
    // second one taken. Both sit in `out.holds` and live as long as the prepared launch does.
    out.holds.push_back(TRY(version_remove::hold_for_launch({std::string(*parent)}, wait)));
    TRY(versions::refuse_unfinished(out.game_root, out.versions_dir, *parent));
  }
  // From here `out.detail` is the combined description; a failure to merge ends the launch with
  // the merge's own message.
  if (auto merged = prep::merge_parent_version(fetch, out.versions_dir, out.detail); !merged)
    return merged;
  // Runs after the merge so that libraries inherited from the parent are completed as well.
  library_coordinates::complete_coordinate_libraries(out.detail.libraries);
  // A profile "loader-x" that inherits from "1.20.1" gets the base "1.20.1"; a version that
  // inherits from nothing is its own base. `inheritsFrom` is read after the merge, so the merge
  // has to leave it in place.
  out.base_id = out.detail.inheritsFrom.value_or(request.version_id);
  return {};
}

// Step 3: the client jar must be there for a version with assets and for a loader profile.
std::expected<void, std::string> resolve_client_jar(const LaunchRequest& request,
                                                    PreparedLaunch& out) {
  const auto parent = prep::usable_parent_id(out.detail);
  auto jar =
      prep::resolve_client_jar_path(out.game_root, out.versions_dir, request.version_id, parent);
  // With no jar found, the path falls back to one in the game root: "loader-x" with the parent
  // "1.20.1" gives "1.20.1.jar" there. The suffix is appended as text because replacing an
  // extension would cut the id at its last dot and give "1.20.jar".
  out.client_jar =
      jar ? *jar : out.game_root / (std::string(parent.value_or(request.version_id)) + ".jar");
  const bool present = infra::fs_query::is_file(out.client_jar);
  // A missing jar is an error only for the two cases tested here; any other version goes on with
  // the path as it stands. This test comes first, so the Fabric message below appears only when
  // the merged description has no asset index.
  if (out.detail.assetIndex && !present)
    return std::unexpected("Версия не установлена. Сначала нажмите «Установить».");
  if (out.fabric_profile && !present)
    return std::unexpected(
        fill("Не найден client.jar для Fabric (ожидался «{}.jar» или «{}.jar» в папке игры). "
             "Переустановите версию.",
             out.detail.inheritsFrom.value_or(request.version_id), request.version_id));
  return {};
}

// Step 4: the join address and the flags that follow from it.
void resolve_join(const LaunchRequest& request, PreparedLaunch& out) {
  if (request.server_address) {
    const std::string_view trimmed = infra::text::trim(*request.server_address);
    // A blank address leaves `join_address` unset, the same as no address in the request.
    if (!trimmed.empty()) out.join_address = std::string(trimmed);
  }
  std::cerr << "[Launch] server_address(raw)="
            << infra::debug_form::debug_optional(request.server_address)
            << " join_address=" << infra::debug_form::debug_optional(out.join_address) << '\n';
  // The launched id and the base id are both passed because they differ for a version that
  // inherits from another.
  out.features = arguments::launch_features_for(out.join_address, request.version_id, out.base_id);
  out.forge = version_types::is_forge_profile(request.version_id, out.detail.mainClass,
                                              out.detail.libraries);
}

// Step 9: the game folder (and Fabric's remapped-jar folder).
std::expected<void, std::string> prepare_game_dir(const PreparedLaunch& out) {
  // Checked before the folder is made, so a refused path leaves no new game folder behind.
  if (!infra::utf8::is_valid(out.game_dir.native()))
    return std::unexpected("Путь к папке игры не в UTF-8");
  if (auto made = create_folder(out.game_dir, "Не удалось создать папку сборки/игры: {} — {}");
      !made)
    return made;
  // The parent ".fabric" folder needs no step of its own, as create_folder makes the missing
  // levels too.
  if (out.fabric_profile)
    return create_folder(out.game_dir / ".fabric" / "remappedJars",
                         "Не удалось подготовить папки Fabric (remappedJars): {} — {}");
  return {};
}

}  // namespace

std::expected<PreparedLaunch, std::string> prepare_launch(app::EventSink& app,
                                                          const LaunchRequest& request,
                                                          const infra::file_lock::WaitWatch& wait) {
  // The id names folders and files under the versions folder, whatever source the
  // description comes from.
  TRY(app::paths::validate_path_component(request.version_id));
  PreparedLaunch out;
  TRY(resolve_folders_and_version(request, wait, out));
  TRY(resolve_client_jar(request, out));
  resolve_join(request, out);

  // Library files are ensured before the classpath that refers to them is built.
  TRY(prep::ensure_library_artifacts_present_for_launch(app, out.detail, out.libraries_dir,
                                                        request.version_id));
  auto classpath =
      TRY(prep::build_launch_classpath(out.detail, out.libraries_dir, out.base_id, out.client_jar));
  TRY(prep::ensure_lwjgl_fallback_for_modern_versions(app, classpath, out.libraries_dir,
                                                      out.base_id));
  // Copied only after the LWJGL fallback has had the classpath, since an earlier copy would miss
  // any change made there. The text is built from this same list, so the two agree.
  out.classpath = classpath.entries();
  out.classpath_text = prep::classpath_text(out.classpath);

  TRY(prepare_game_dir(out));
  auto natives = TRY(prep::prepare_natives_for_launch(app, out.detail, out.libraries_dir,
                                                      out.versions_dir, request.version_id));
  out.natives_dir = natives;

  // Assets live under the game root, not the instance's folder, so instances with the same root
  // share them.
  out.assets_dir = out.game_root / "assets";
  std::error_code ignored;
  // An error here does not end the launch; the steps below meet the folder as it is.
  fs::create_directories(out.assets_dir, ignored);
  auto game_assets = TRY(prepare_game_assets_for_launch(app, out.detail, out.assets_dir,
                                                        out.game_dir, request.version_id));
  out.game_assets_dir = game_assets;
  auto logging =
      TRY(prepare_log_config_for_launch(app, out.detail, out.assets_dir, request.version_id));
  out.logging_argument = std::move(logging);
  return out;
}

}  // namespace services::game::launcher::launch
