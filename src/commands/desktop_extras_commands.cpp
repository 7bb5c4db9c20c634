/*
 * Serves the page's extras around the desktop: the background image, the backup of the launcher's
 * settings, the Discord presence and profile shortcuts. Most handlers return their service's
 * outcome, but the two presence handlers answer null once their call returns. What the page cannot
 * supply, such as the desktop hooks and the program's own path, comes from the context or the
 * platform layer.
 */
#include "commands/desktop_extras_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "platform/executable.hpp"
#include "services/background/background.hpp"
#include "services/rpc/discord/presence.hpp"
#include "services/shortcuts/desktop_shortcut.hpp"
#include "services/storage/backup.hpp"

namespace commands {
namespace {

namespace backup = services::storage::backup;
namespace discord = services::rpc::discord;

Result set_background_image(const Args& args, const Context&) {
  const auto source = TRY(args.optional<std::string>("sourcePath"));
  std::optional<std::filesystem::path> path;
  // No `sourcePath`, or a null one, leaves the optional empty, which the service can tell from "",
  // a present but empty path.
  if (source) path = *source;
  return answer_of(services::background::set_background_image(path));
}

Result get_background_data_uri(const Args&, const Context&) {
  return answer_of(services::background::get_background_data_uri());
}

Result export_launcher_settings_backup(const Args& args, const Context&) {
  const auto path = TRY(args.required<std::string>("path"));
  // The order comes from the page with the call; an empty array stays a present, empty list,
  // distinct from a missing key.
  const auto order = TRY(args.optional<std::vector<std::string>>("sidebarOrder"));
  return answer_of(backup::export_launcher_settings_backup(path, order));
}

Result import_launcher_settings_backup(const Args& args, const Context& context) {
  const auto path = TRY(args.required<std::string>("path"));
  // The desktop hooks go along so that the tray and the login item can follow the imported
  // settings; they are empty where the program has neither.
  return answer_of(backup::import_launcher_settings_backup(context.desktop, path));
}

Result discord_presence_update(const Args& args, const Context&) {
  const auto details = TRY(args.required<std::string>("details"));
  const auto state = TRY(args.optional<std::string>("state"));
  const auto tab = TRY(args.optional<std::string>("tab"));
  // Nothing from this call reaches the page: the command fails only on bad arguments.
  discord::discord_presence_update(details, state, tab);
  return nullptr;
}

Result discord_presence_clear(const Args&, const Context&) {
  // Clearing goes through shutdown(), not through an update with empty texts.
  discord::shutdown();
  return nullptr;
}

Result create_profile_desktop_shortcut(const Args& args, const Context&) {
  // Only the profile's id is the page's to choose; the executable's path is looked up on each
  // call.
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(
      services::shortcuts::create_profile_desktop_shortcut(id, platform::executable_path()));
}

}  // namespace

void register_desktop_extras_commands(CommandTable& table) {
  table.add("set_background_image", Kind::sync, set_background_image);
  table.add("get_background_data_uri", Kind::sync, get_background_data_uri);
  table.add("export_launcher_settings_backup", Kind::sync, export_launcher_settings_backup);
  table.add("import_launcher_settings_backup", Kind::sync, import_launcher_settings_backup);
  // Off the window's thread: a Discord that hangs may hold a call for its time limits.
  table.add("discord_presence_update", Kind::async, discord_presence_update);
  table.add("discord_presence_clear", Kind::async, discord_presence_clear);
  table.add("create_profile_desktop_shortcut", Kind::sync, create_profile_desktop_shortcut);
}

}  // namespace commands
