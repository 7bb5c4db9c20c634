#include "commands/profile_tools_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/game/profile_tools/duplicate.hpp"
#include "services/game/profile_tools/maintenance.hpp"

namespace commands {
namespace {

namespace tools = services::game::profile_tools;

Result duplicate_profile(const Args& args, const Context& context) {
  const auto id = TRY(args.required<std::string>("profileId"));
  // The page names the copy in its language; callers that give no word get the Russian one.
  const auto word = TRY(args.optional<std::string>("copyWord"));
  return answer_of(tools::duplicate_profile(context.app, id, word));
}

Result cleanup_profile(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto targets = TRY(args.optional<std::vector<std::string>>("targets"));
  return answer_of(tools::cleanup_profile(id, targets));
}

Result list_profile_worlds(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(tools::list_profile_worlds(id));
}

Result get_profile_disk_usage(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(tools::get_profile_disk_usage(id));
}

Result get_profile_instance_settings(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(tools::get_profile_instance_settings(id));
}

}  // namespace

void register_profile_tools_commands(CommandTable& table) {
  // A copy of a large instance takes long: off the window's thread, as a job the page can stop.
  table.add("duplicate_profile", Kind::async, duplicate_profile);
  table.add("cleanup_profile", Kind::sync, cleanup_profile);
  table.add("list_profile_worlds", Kind::sync, list_profile_worlds);
  table.add("get_profile_disk_usage", Kind::sync, get_profile_disk_usage);
  table.add("get_profile_instance_settings", Kind::sync, get_profile_instance_settings);
}

}  // namespace commands
