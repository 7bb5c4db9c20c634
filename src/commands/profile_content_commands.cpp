/*
 * Turns the page's requests about an instance's content into calls of the profile services. Each
 * handler reads its arguments by key through TRY, which ends the handler with the error as soon as
 * one cannot be read, so the service runs with a full set or not at all. The service's result then
 * goes through answer_of, which makes it JSON, null or an error message. The handlers keep no
 * state between calls; the registration at the end ties them to their command names.
 */
#include "commands/profile_content_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/game/profiles/add_files.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/profiles/icons.hpp"

namespace commands {
namespace {

namespace profiles = services::game::profiles;
using Names = std::vector<std::string>;

Result list_profile_items(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("id"));
  const auto category = TRY(args.required<std::string>("category"));
  return answer_of(profiles::list_profile_items(id, category));
}

// Takes no instance id: the category alone selects what is listed, unlike in list_profile_items.
Result list_game_root_items(const Args& args, const Context&) {
  const auto category = TRY(args.required<std::string>("category"));
  return answer_of(profiles::list_game_root_item_names(category));
}

Result set_profile_item_enabled(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("id"));
  const auto category = TRY(args.required<std::string>("category"));
  const auto filename = TRY(args.required<std::string>("filename"));
  // Required, so a call without the flag fails instead of being taken as a switch in one
  // direction.
  const auto enabled = TRY(args.required<bool>("enabled"));
  return answer_of(profiles::set_profile_item_enabled(id, category, filename, enabled));
}

Result delete_item(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("id"));
  const auto category = TRY(args.required<std::string>("category"));
  const auto filename = TRY(args.required<std::string>("filename"));
  return answer_of(profiles::delete_item(id, category, filename));
}

Result reorder_profile_resource_packs(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("id"));
  // The order of the array is the payload here, so it is handed on just as it arrived.
  const auto names = TRY(args.required<Names>("orderedNames"));
  return answer_of(profiles::reorder_profile_resource_packs(id, names));
}

Result get_profile_icon_data_uri(const Args& args, const Context&) {
  // The icon handlers that work on an instance read its id under "profileId", the item handlers
  // under "id"; a caller that mixes them up gets an error.
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(profiles::get_profile_icon_data_uri(id));
}

// Needs a path and no instance, so a picked image can be shown before it is set on a profile.
Result read_picked_icon(const Args& args, const Context&) {
  const auto path = TRY(args.required<std::string>("path"));
  return answer_of(profiles::picked_icon_data_uri(path));
}

Result set_profile_icon_from_file(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto source = TRY(args.required<std::string>("iconSourcePath"));
  return answer_of(profiles::set_profile_icon_from_file(id, source));
}

Result add_profile_files(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("id"));
  const auto category = TRY(args.required<std::string>("category"));
  const auto files = TRY(args.required<Names>("files"));
  return answer_of(profiles::add_profile_files(id, category, files));
}

Result import_modpack_files(const Args& args, const Context&) {
  const auto modpack = TRY(args.required<std::string>("modpackId"));
  const auto category = TRY(args.required<std::string>("category"));
  const auto files = TRY(args.required<Names>("files"));
  return answer_of(profiles::import_modpack_files(modpack, category, files));
}

}  // namespace

void register_profile_content_commands(CommandTable& table) {
  table.add("list_profile_items", Kind::sync, list_profile_items);
  table.add("list_game_root_items", Kind::sync, list_game_root_items);
  table.add("set_profile_item_enabled", Kind::sync, set_profile_item_enabled);
  table.add("delete_item", Kind::sync, delete_item);
  table.add("reorder_profile_resource_packs", Kind::sync, reorder_profile_resource_packs);
  table.add("get_profile_icon_data_uri", Kind::sync, get_profile_icon_data_uri);
  table.add("set_profile_icon_from_file", Kind::sync, set_profile_icon_from_file);
  table.add("read_picked_icon", Kind::sync, read_picked_icon);
  // The two commands that take a list of files run as async jobs; the others here are sync.
  table.add("add_profile_files", Kind::async, add_profile_files);
  table.add("import_modpack_files", Kind::async, import_modpack_files);
}

}  // namespace commands
