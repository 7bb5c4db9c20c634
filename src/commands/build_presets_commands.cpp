/*
 * Lists, saves, deletes and creates build presets for the page by handing its arguments to the
 * presets service. Each handler reads its arguments before it calls the service, so a bad argument
 * changes no preset. All the commands are synchronous: the service's work is done before the
 * dispatch call returns.
 */
#include "commands/build_presets_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/game/build_presets/presets.hpp"

namespace commands {
namespace {

namespace presets = services::game::build_presets;

Result list_build_presets(const Args&, const Context&) {
  return answer_of(presets::list_build_presets());
}

Result save_build_preset(const Args& args, const Context&) {
  // A braced list is evaluated in written order, so the first bad key is the one reported:
  // {"name": "A"} passes `id` as none, reads the name and fails on `gameVersion`. Designated
  // initializers must also follow the order of PresetInput's fields. `settings` may come as an
  // object or as an array of values in key order; too many values fail the call.
  presets::PresetInput input{
      .id = TRY(args.optional<std::string>("id")),
      .name = TRY(args.required<std::string>("name")),
      .game_version = TRY(args.required<std::string>("gameVersion")),
      .loader = TRY(args.required<std::string>("loader")),
      .loader_version = TRY(args.optional<std::string>("loaderVersion")),
      .settings = TRY(args.optional_record<models::profile::InstanceSettings>("settings")),
      .icon_source_path = TRY(args.optional<std::string>("iconSourcePath"))};
  return answer_of(presets::save_build_preset(input));
}

Result delete_build_preset(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("presetId"));
  return answer_of(presets::delete_build_preset(id));
}

Result create_build_preset_from_profile(const Args& args, const Context&) {
  // Both keys are required, so a call without a name fails here and no name is made up for it.
  const auto profile = TRY(args.required<std::string>("profileId"));
  const auto name = TRY(args.required<std::string>("name"));
  return answer_of(presets::create_build_preset_from_profile(profile, name));
}

Result get_build_preset_icon_data_uri(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("presetId"));
  return answer_of(presets::get_build_preset_icon_data_uri(id));
}

}  // namespace

void register_build_presets_commands(CommandTable& table) {
  table.add("list_build_presets", Kind::sync, list_build_presets);
  table.add("save_build_preset", Kind::sync, save_build_preset);
  table.add("delete_build_preset", Kind::sync, delete_build_preset);
  table.add("create_build_preset_from_profile", Kind::sync, create_build_preset_from_profile);
  table.add("get_build_preset_icon_data_uri", Kind::sync, get_build_preset_icon_data_uri);
}

}  // namespace commands
