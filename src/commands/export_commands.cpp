/*
 * Turns the page's export calls into calls of the build export services: each handler reads its
 * arguments, stops at the first one that fails to read, and passes the service's outcome through
 * answer_of. Preview and export read the file selection through the same helper, so both take it
 * in the same form.
 */
#include "commands/export_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/export/export_archive.hpp"
#include "services/export/file_tree.hpp"
#include "services/export/preview.hpp"

namespace commands {
namespace {

namespace build_export = services::build_export;
using Text = std::string;
using Texts = std::vector<std::string>;

Result list_build_files(const Args& args, const Context&) {
  const auto build_id = TRY(args.required<Text>("buildId"));
  return answer_of(build_export::list_build_files(build_id));
}

// Both lists must be present: a call with "selected" but no "ignores" fails here, before any
// service runs.
std::expected<build_export::Selection, std::string> selection_of(const Args& args) {
  return build_export::Selection{.selected = TRY(args.required<Texts>("selected")),
                                 .ignores = TRY(args.required<Texts>("ignores"))};
}

Result preview_export(const Args& args, const Context&) {
  const auto build_id = TRY(args.required<Text>("buildId"));
  const auto selection = TRY(selection_of(args));
  // Optional here, while export_build requires it: a preview can be asked for before a format is
  // chosen.
  const auto format = TRY(args.optional<Text>("format"));
  return answer_of(build_export::preview_export(build_id, selection, format));
}

Result export_build(const Args& args, const Context& context) {
  const build_export::ExportRequest request{.build_id = TRY(args.required<Text>("buildId")),
                                            .selection = TRY(selection_of(args)),
                                            .format = TRY(args.required<Text>("format")),
                                            .out_path = TRY(args.optional<Text>("outPath"))};
  // An absent "outPath" is passed on as an empty optional, so the choice of the target is left to
  // the service.
  return answer_of(build_export::export_build(context.app, request));
}

}  // namespace

void register_export_commands(CommandTable& table) {
  table.add("list_build_files", Kind::sync, list_build_files);
  table.add("preview_export", Kind::async, preview_export);
  table.add("export_build", Kind::async, export_build);
}

}  // namespace commands
