/*
 * Answers the page's commands on game versions: the online catalogues of versions and loader
 * builds, what is installed on disk, removal and the file check. Network commands make a new
 * Fetcher for each call, so no client is shared between them. Lists that a screen waits for get
 * theirs from telling_retries, which also sends an event before each pause between attempts. Two
 * templates, for_game_version and installed_profile_id, make handlers for operations that take the
 * same arguments. Results become JSON through answer, or an error message.
 */
#include "commands/versions_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "models/events.hpp"
#include "services/game/files.hpp"
#include "services/game/install/custom_import.hpp"
#include "services/game/integrity.hpp"
#include "services/game/settings/store.hpp"
#include "services/game/version_remove.hpp"
#include "services/game/versions.hpp"

namespace commands {
namespace {

namespace versions = services::game::versions;
namespace version_remove = services::game::version_remove;
using versions::Fetcher;

// Like answer_of for a result with a value, but it takes the result by value and moves it into
// TRY, so a long list can be passed on without a copy. It has no form for a result without a
// value; answer_of covers that.
template <class T>
Result answer(std::expected<T, std::string> value) {
  return json::to_document(TRY(std::move(value)));
}

// The catalogue: one fresh client per command.

// The fetcher of a list the play screen waits for: before each pause between attempts the page
// hears that the list `catalogue` tries again, so that it says so instead of only loading.
Fetcher telling_retries(const Context& context, std::string catalogue) {
  // Starts from the default Fetcher, whose own sleep is still needed below.
  Fetcher fetch;
  // The old sleep is copied into `pause` before the new function replaces it; calling fetch.sleep
  // from inside instead would make the function call itself. The app is held by reference, so the
  // fetcher must not outlive it; the handlers here use it within their own call.
  fetch.sleep = [&app = context.app, catalogue = std::move(catalogue),
                 pause = fetch.sleep](std::chrono::milliseconds wait) {
    // Carries the name of the list and the coming pause in milliseconds: a wait of 1500 ms is sent
    // as 1500.
    const models::events::CatalogueRetryingPayload payload{
        catalogue, static_cast<std::uint64_t>(wait.count())};
    // The event is a courtesy to the page, so an exception from sending it is dropped and the
    // attempts go on.
    try {
      app.emit(payload.event_name, models::events::to_json(payload));
    } catch (...) {
    }
    // Comes after the event, so the page hears of the pause as it begins, and runs even if the
    // event could not be sent.
    pause(wait);
  };
  return fetch;
}

Result fetch_all_versions(const Args&, const Context&) {
  // A plain Fetcher: if it pauses between attempts, the page gets no event about it.
  return answer(versions::load_all_versions(Fetcher{}));
}

Result fetch_versions_for_loader(const Args& args, const Context& context) {
  auto loader = TRY(args.required<std::string>("loader"));
  auto snapshots = TRY(args.required<bool>("showSnapshots"));
  auto alpha = TRY(args.required<bool>("showAlpha"));
  // The loader's name doubles as the name of the list in the retry events, so a request for
  // "forge" reports its retries as "forge". telling_retries takes its own copy, which leaves
  // `loader` intact for the next argument.
  return answer(versions::fetch_versions_for_loader(telling_retries(context, loader), loader,
                                                    snapshots, alpha));
}

Result fetch_vanilla_releases(const Args&, const Context&) {
  return answer(versions::fetch_vanilla_releases(Fetcher{}));
}

// The loader-build commands that take one game version; a dialog waits for their list, named
// `catalogue` in its retries.
template <auto Operation>
Handler for_game_version(std::string catalogue) {
  // The handler owns the list's name and may run many times; each run copies the name into a new
  // Fetcher, so calls do not share one.
  return [catalogue = std::move(catalogue)](const Args& args, const Context& context) -> Result {
    auto game = TRY(args.required<std::string>("gameVersion"));
    return answer(Operation(telling_retries(context, catalogue), game));
  };
}

Result fetch_forge_versions(const Args&, const Context& context) {
  return answer(versions::fetch_forge_versions(telling_retries(context, "forge")));
}

Result fetch_forge_builds_for_game(const Args& args, const Context&) {
  auto game = TRY(args.required<std::string>("gameVersion"));
  // Read from the settings on each call, so a changed setting counts from the next request on,
  // without a restart.
  const bool fallback = services::game::settings::load_settings_from_disk().forge_proxy_fallback;
  return answer(versions::fetch_forge_builds_for_game(Fetcher{}, game, fallback));
}

Result fetch_neoforge_versions(const Args&, const Context& context) {
  return answer(versions::fetch_neoforge_versions(telling_retries(context, "neoforge")));
}

// Installed and custom versions.

Result get_game_root_dir(const Args&, const Context&) {
  return answer(services::game::files::get_game_root_dir());
}

Result list_installed_versions(const Args&, const Context&) {
  return answer(versions::list_installed_versions());
}

Result list_unfinished_versions(const Args&, const Context&) {
  return answer(versions::list_unfinished_versions());
}

Result import_custom_version(const Args& args, const Context&) {
  auto json_path = TRY(args.required<std::string>("jsonPath"));
  // The jar is optional; without it the service gets an empty value next to the JSON path.
  auto jar_path = TRY(args.optional<std::string>("jarPath"));
  return answer(services::game::install::import_custom_version(json_path, jar_path));
}

// One body serves Fabric and Quilt, whose lookups take the same two arguments. The operation is a
// template argument, so each instance is a plain function that the table can hold without a
// capture.
template <auto Operation>
Result installed_profile_id(const Args& args, const Context&) {
  auto game = TRY(args.required<std::string>("gameVersion"));
  // May be missing, in which case the lookup has the game version alone to go by.
  auto loader = TRY(args.optional<std::string>("loaderVersion"));
  return answer(Operation(game, loader));
}

Result list_installed_fabric_game_versions(const Args&, const Context&) {
  return answer(versions::list_installed_fabric_game_versions());
}

Result list_installed_quilt_game_versions(const Args&, const Context&) {
  return answer(versions::list_installed_quilt_game_versions());
}

// Install details and removal.

Result get_version_install_details(const Args& args, const Context&) {
  auto loader = TRY(args.required<std::string>("loader"));
  auto item = TRY(args.required<std::string>("itemId"));
  return answer(version_remove::get_version_install_details(loader, item));
}

Result delete_minecraft_installation(const Args& args, const Context& context) {
  auto loader = TRY(args.required<std::string>("loader"));
  auto item = TRY(args.required<std::string>("itemId"));
  // Read straight into the enum, so a scope that cannot be read ends the command before anything
  // is removed.
  auto scope = TRY(args.required<version_remove::VersionDeleteScope>("scope"));
  return answer_of(version_remove::delete_minecraft_installation(context.app, loader, item, scope));
}

// The version file check.

Result check_version_files_integrity(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("versionId"));
  auto url = TRY(args.optional<std::string>("versionUrl"));
  // Goes through a Fetcher because the check may need the network; "versionUrl" is optional and
  // passed on as it came.
  return answer(services::game::integrity::check_version_files_integrity(Fetcher{}, id, url));
}

}  // namespace

void register_versions_commands(CommandTable& table) {
  table.add("check_version_files_integrity", Kind::async, check_version_files_integrity);

  // The catalogue commands are async because they wait for the network, and for pauses between
  // attempts.
  table.add("fetch_all_versions", Kind::async, fetch_all_versions);
  table.add("fetch_versions_for_loader", Kind::async, fetch_versions_for_loader);
  table.add("fetch_vanilla_releases", Kind::async, fetch_vanilla_releases);
  // The name given here is what the retry events carry, not the command's name: retries of
  // fetch_fabric_loaders are told as "fabric-loaders".
  table.add("fetch_fabric_loaders", Kind::async,
            for_game_version<versions::fetch_fabric_loaders>("fabric-loaders"));
  table.add("fetch_quilt_loaders", Kind::async,
            for_game_version<versions::fetch_quilt_loaders>("quilt-loaders"));
  table.add("fetch_forge_versions", Kind::async, fetch_forge_versions);
  table.add("fetch_forge_builds_for_game", Kind::async, fetch_forge_builds_for_game);
  table.add("fetch_neoforge_versions", Kind::async, fetch_neoforge_versions);
  // Uses "neoforge-loaders", while fetch_neoforge_versions uses "neoforge", so the page can tell
  // which of the two lists is being tried again.
  table.add("fetch_neoforge_builds_for_game", Kind::async,
            for_game_version<versions::fetch_neoforge_builds_for_game>("neoforge-loaders"));

  // From here to the install details, the commands get no Fetcher and are registered as sync.
  table.add("import_custom_version", Kind::sync, import_custom_version);
  table.add("get_game_root_dir", Kind::sync, get_game_root_dir);
  table.add("list_installed_versions", Kind::sync, list_installed_versions);
  table.add("list_unfinished_versions", Kind::sync, list_unfinished_versions);
  table.add("get_installed_fabric_profile_id", Kind::sync,
            installed_profile_id<versions::get_installed_fabric_profile_id>);
  table.add("get_installed_quilt_profile_id", Kind::sync,
            installed_profile_id<versions::get_installed_quilt_profile_id>);
  table.add("list_installed_fabric_game_versions", Kind::sync, list_installed_fabric_game_versions);
  table.add("list_installed_quilt_game_versions", Kind::sync, list_installed_quilt_game_versions);

  table.add("get_version_install_details", Kind::sync, get_version_install_details);
  // Asynchronous: a wait for another removal is shown, and cancelled, while the window goes on.
  table.add("delete_minecraft_installation", Kind::async, delete_minecraft_installation);
}

}  // namespace commands
