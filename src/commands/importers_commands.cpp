/*
 * Answers the page's questions about other launchers and starts the import of one of their
 * instances. The launcher kind is read straight into the enum, so the services never see its raw
 * text. The two lookups run on the calling thread, while the import goes to a worker.
 */
#include "commands/importers_commands.hpp"

#include "infra/try.hpp"
#include "services/importers/external_import.hpp"
#include "services/importers/scan.hpp"
#include "services/importers/usual_folders.hpp"

namespace commands {
namespace {

namespace importers = services::importers;
using importers::ExternalLauncherType;

Result default_external_launcher_path(const Args& args, const Context&) {
  const auto kind = TRY(args.required<ExternalLauncherType>("launcherType"));
  return json::to_document(importers::default_launcher_path(kind));
}

Result list_importable_instances(const Args& args, const Context&) {
  const auto kind = TRY(args.required<ExternalLauncherType>("launcherType"));
  const auto base = TRY(args.optional<std::string>("basePath"));
  // The view borrows the characters of `base`, which must stay alive until the listing returns. It
  // is set only when "basePath" was given: an omitted path arrives as nullopt, which the service
  // can tell from an empty string.
  std::optional<std::string_view> base_view;
  if (base) base_view = *base;
  return json::to_document(TRY(importers::list_importable_instances(kind, base_view)));
}

// Only the launcher type and the instance path are required; the other five fields stay empty
// optionals when the page leaves them out. The request is filled completely before the import
// starts, so a bad argument ends the command with nothing imported.
Result import_selected_external_instance(const Args& args, const Context& context) {
  importers::ExternalImportRequest request;
  request.launcher_type = TRY(args.required<ExternalLauncherType>("launcherType"));
  request.base_path = TRY(args.optional<std::string>("basePath"));
  request.instance_path = TRY(args.required<std::string>("instancePath"));
  request.display_name = TRY(args.optional<std::string>("displayName"));
  request.loader = TRY(args.optional<std::string>("loader"));
  request.game_version = TRY(args.optional<std::string>("gameVersion"));
  request.icon_path = TRY(args.optional<std::string>("iconPath"));
  return json::to_document(TRY(importers::import_selected_external_instance(context.app, request)));
}

}  // namespace

void register_importers_commands(CommandTable& table) {
  table.add("default_external_launcher_path", Kind::sync, default_external_launcher_path);
  table.add("list_importable_instances", Kind::sync, list_importable_instances);
  table.add("import_selected_external_instance", Kind::async, import_selected_external_instance);
}

}  // namespace commands
