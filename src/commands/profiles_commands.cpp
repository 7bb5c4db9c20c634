/*
 * Answers the page's commands on instances: the catalogue, the selection, creation and changes,
 * play time and opening folders. A handler unpacks its arguments, calls one function of the
 * profile services and returns its result through answer_of, so a failure reaches the page as that
 * service's message. Optional strings pass through view where the service wants a view, which ties
 * their lifetime to the handler's locals. No state is kept here between commands.
 */
#include "commands/profiles_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "models/profile.hpp"
#include "platform/opener.hpp"
#include "services/game/profiles/catalogue.hpp"
#include "services/game/profiles/instance_settings.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/profiles/open_folders.hpp"
#include "services/game/profiles/playtime.hpp"
#include "services/game/profiles/selected_profile.hpp"

namespace commands {
namespace {

namespace profiles = services::game::profiles;
using models::profile::InstanceSettings;

// Turns an optional string into an optional view without copying the text. The view points into
// the argument, so that string must outlive the call that uses it; the handlers keep it in a local
// for this reason. Absent stays absent, while an empty string becomes an empty view and not
// nullopt, so a service can tell the two apart.
std::optional<std::string_view> view(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return std::string_view(*s);
}

Result get_profiles(const Args&, const Context&) {
  return answer_of(profiles::load_all_instance_profiles());
}

Result get_selected_profile(const Args&, const Context&) {
  return answer_of(profiles::get_selected_profile());
}

// Reads the six arguments before the service is called, so a bad one, even the last, leaves
// nothing half created.
Result create_profile(const Args& args, const Context&) {
  auto name = TRY(args.required<std::string>("name"));
  auto game_version = TRY(args.required<std::string>("gameVersion"));
  auto loader = TRY(args.required<std::string>("loader"));
  auto loader_version = TRY(args.optional<std::string>("loaderVersion"));
  auto icon = TRY(args.optional<std::string>("iconSourcePath"));
  auto settings = TRY(args.optional_record<InstanceSettings>("initialSettings"));
  // The designated initializers must stay in the order in which the fields are declared, or this
  // does not compile. The locals are not used again, so they are moved into the request.
  return answer_of(profiles::create_profile_impl({.name = std::move(name),
                                                  .game_version = std::move(game_version),
                                                  .loader = std::move(loader),
                                                  .loader_version = std::move(loader_version),
                                                  .icon_source_path = std::move(icon),
                                                  .initial_settings = std::move(settings)}));
}

Result rename_profile(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("id"));
  auto name = TRY(args.required<std::string>("name"));
  return answer_of(profiles::rename_profile(id, name));
}

Result change_profile_version(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("id"));
  auto game_version = TRY(args.required<std::string>("gameVersion"));
  auto loader_version = TRY(args.optional<std::string>("loaderVersion"));
  // Without a "loaderVersion" the service gets nullopt, and the decision about the loader is left
  // to it.
  return answer_of(profiles::change_profile_version(id, game_version, view(loader_version)));
}

Result delete_profile(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("id"));
  return answer_of(profiles::delete_profile(id));
}

// The id is optional: a call without one passes nullopt on, which is a different request from
// passing an empty id.
Result set_selected_profile(const Args& args, const Context&) {
  auto id = TRY(args.optional<std::string>("id"));
  return answer_of(profiles::set_selected_profile(view(id)));
}

Result update_profile_settings(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("id"));
  // Kept as raw JSON instead of a typed record, so the service can see which keys the patch holds
  // and which it leaves out.
  auto patch = TRY(args.required<nlohmann::json>("patch"));
  return answer_of(profiles::update_profile_settings(id, patch));
}

Result get_profile_play_time_seconds(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(profiles::get_profile_play_time_seconds(id));
}

Result open_game_folder(const Args& args, const Context&) {
  auto id = TRY(args.optional<std::string>("profileId"));
  // The opener is passed in as an argument, so the service does not have to fetch the system's one
  // itself.
  return answer_of(profiles::open_game_folder(platform::system_opener(), view(id)));
}

Result open_profile_folder(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(profiles::open_profile_folder(platform::system_opener(), id));
}

}  // namespace

void register_profiles_commands(CommandTable& table) {
  table.add("get_profiles", Kind::sync, get_profiles);
  table.add("get_selected_profile", Kind::sync, get_selected_profile);
  table.add("create_profile", Kind::sync, create_profile);
  table.add("rename_profile", Kind::sync, rename_profile);
  table.add("change_profile_version", Kind::sync, change_profile_version);
  table.add("delete_profile", Kind::sync, delete_profile);
  table.add("set_selected_profile", Kind::sync, set_selected_profile);
  table.add("update_profile_settings", Kind::sync, update_profile_settings);
  table.add("get_profile_play_time_seconds", Kind::sync, get_profile_play_time_seconds);
  // The two commands that go through the system opener are async; the rest of this table is sync.
  table.add("open_game_folder", Kind::async, open_game_folder);
  table.add("open_profile_folder", Kind::async, open_profile_folder);
}

}  // namespace commands
