/*
 * Lets the page create, list, delete and restore a profile's backups and open their folder. Each
 * command names its profile by id, and deleting or restoring also names the backup. The long work
 * of creating and restoring runs on workers, while the other three commands finish before the
 * dispatcher returns.
 */
#include "commands/profile_backups_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "platform/opener.hpp"
#include "services/game/profile_backups/create_backup.hpp"
#include "services/game/profile_backups/manage_backups.hpp"
#include "services/game/profile_backups/restore_backup.hpp"

namespace commands {
namespace {

namespace backups = services::game::profile_backups;

Result create_profile_backup(const Args& args, const Context& context) {
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(backups::create_profile_backup(context.app, id));
}

Result list_profile_backups(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(backups::list_profile_backups(id));
}

// Both ids are required, so a call that lacks the backup's id is refused and deletes nothing.
Result delete_profile_backup(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto backup = TRY(args.required<std::string>("backupId"));
  return answer_of(backups::delete_profile_backup(id, backup));
}

Result restore_profile_backup_as_new(const Args& args, const Context& context) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto backup = TRY(args.required<std::string>("backupId"));
  // The profile id says whose backup to read; the restored copy becomes a new profile.
  return answer_of(backups::restore_profile_backup_as_new(context.app, id, backup));
}

Result open_profile_backups_folder(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  // The opener is passed in, so the service does not choose how a folder is shown on this system.
  return answer_of(backups::open_profile_backups_folder(platform::system_opener(), id));
}

}  // namespace

void register_profile_backups_commands(CommandTable& table) {
  // Because listing is synchronous, a list requested while a backup is still being created may not
  // include it; the page should wait for this command's answer first.
  table.add("create_profile_backup", Kind::async, create_profile_backup);
  table.add("list_profile_backups", Kind::sync, list_profile_backups);
  table.add("delete_profile_backup", Kind::sync, delete_profile_backup);
  // An unpack of some gigabytes: off the window's thread, as a job the page can cancel.
  table.add("restore_profile_backup_as_new", Kind::async, restore_profile_backup_as_new);
  table.add("open_profile_backups_folder", Kind::sync, open_profile_backups_folder);
}

}  // namespace commands
