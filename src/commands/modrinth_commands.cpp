/*
 * Carries the page's Modrinth work to the services: resolving dependencies, downloading files,
 * checking and applying updates to a profile's content, and importing packs. Handlers only read
 * arguments and shape answers. Those that download or import also pass the shell's handle, while
 * the checks and lookups need only their arguments. The two commands that create a profile from a
 * pack share one answer format, built by imported_answer. All of them are registered as
 * asynchronous, so the calling thread never waits for them.
 */
#include "commands/modrinth_commands.hpp"

#include "commands/results.hpp"
#include "infra/http.hpp"
#include "infra/try.hpp"
#include "services/modrinth/content_checks.hpp"
#include "services/modrinth/content_metadata/resolve.hpp"
#include "services/modrinth/dependencies.hpp"
#include "services/modrinth/download/modrinth_file.hpp"
#include "services/modrinth/download/mrpack_import.hpp"
#include "services/modrinth/updates.hpp"
#include "services/modrinth/with_dependencies.hpp"

namespace commands {
namespace {

namespace modrinth = services::modrinth;
using Text = std::string;

// Only resolves what a version needs for the given game version and loader, and answers with that;
// download_modrinth_with_dependencies is the command that goes on to fetch.
Result resolve_modrinth_required_dependencies(const Args& args, const Context&) {
  const auto version_id = TRY(args.required<Text>("versionId"));
  const auto game_version = TRY(args.required<Text>("gameVersion"));
  const auto loader = TRY(args.required<Text>("loader"));
  // The client is created for this call and lent to the resolver, so it has to live until the
  // answer is built.
  const infra::http::Client client = infra::http::http_client();
  return answer_of(modrinth::dependencies::collect_modrinth_required_downloads(
      client, version_id, game_version, loader));
}

Result download_modrinth_file(const Args& args, const Context& context) {
  const auto category = TRY(args.required<Text>("category"));
  const auto url = TRY(args.required<Text>("url"));
  const auto filename = TRY(args.required<Text>("filename"));
  // The profile may be omitted here, as in download_modrinth_with_dependencies; the service then
  // gets an empty optional and decides where the file goes.
  const auto profile_id = TRY(args.optional<Text>("profileId"));
  return answer_of(
      modrinth::download::download_modrinth_file(context.app, profile_id, url, filename, category));
}

Result download_modrinth_with_dependencies(const Args& args, const Context& context) {
  // Braced initializers are evaluated in the order written, so when several arguments are missing
  // the error names the first of them: without "category" and "loader", the page hears about
  // "category".
  modrinth::WithDependenciesRequest request{.category = TRY(args.required<Text>("category")),
                                            .version_id = TRY(args.required<Text>("versionId")),
                                            .game_version = TRY(args.required<Text>("gameVersion")),
                                            .loader = TRY(args.required<Text>("loader")),
                                            .profile_id = TRY(args.optional<Text>("profileId"))};
  return answer_of(modrinth::download_modrinth_with_dependencies(context.app, request));
}

Result apply_profile_content_updates(const Args& args, const Context& context) {
  const auto profile_id = TRY(args.required<Text>("profileId"));
  const auto category = TRY(args.required<Text>("category"));
  // The whole list is converted before the service is called, so one malformed entry rejects the
  // call and none of the updates is applied.
  const auto updates =
      TRY(args.required<std::vector<modrinth::types::ApplyProfileContentUpdate>>("updates"));
  return answer_of(
      modrinth::updates::apply_profile_content_updates(context.app, profile_id, category, updates));
}

// Works from the profile and category alone and applies nothing itself; the page sends the updates
// it wants in a separate apply_profile_content_updates call.
Result check_profile_content_updates(const Args& args, const Context&) {
  const auto profile_id = TRY(args.required<Text>("profileId"));
  const auto category = TRY(args.required<Text>("category"));
  return answer_of(modrinth::updates::check_profile_content_updates(profile_id, category));
}

Result check_profile_incompatible_content(const Args& args, const Context&) {
  const auto profile_id = TRY(args.required<Text>("profileId"));
  const auto category = TRY(args.required<Text>("category"));
  // Takes the same two arguments as the update check but answers a different question, so the page
  // can run either without the other.
  return answer_of(modrinth::updates::check_profile_incompatible_content(profile_id, category));
}

Result resolve_profile_item_metadata(const Args& args, const Context&) {
  const auto profile_id = TRY(args.required<Text>("profileId"));
  const auto category = TRY(args.required<Text>("category"));
  return answer_of(modrinth::content_metadata::resolve_profile_item_metadata(profile_id, category));
}

// Imports into a profile that already has an id; import_mrpack_as_new_profile is the variant that
// takes none and answers with the summary of the new one.
Result import_mrpack(const Args& args, const Context& context) {
  const auto profile_id = TRY(args.required<Text>("profileId"));
  const auto path = TRY(args.required<Text>("mrpackPath"));
  return answer_of(modrinth::download::import_mrpack(context.app, profile_id, path));
}

// The new instance's summary, with the pack's files that did not arrive beside its own keys.
Result imported_answer(const std::expected<modrinth::download::MrpackImported, std::string>& r) {
  // A failed import passes its message on; only a finished one has a summary and a file report to
  // combine.
  if (!r) return std::unexpected(r.error());
  const auto& imported = *r;
  json::Document answer = json::to_document(imported.summary);
  // Merges the second object into the first at the top level: {"a": 1} updated with {"b": 2} gives
  // {"a": 1, "b": 2}. A key present in both would take the value from `files`, so the two types
  // must not share key names.
  answer.update(json::to_document(imported.files));
  return answer;
}

Result import_mrpack_as_new_profile(const Args& args, const Context& context) {
  const auto path = TRY(args.required<Text>("mrpackPath"));
  // The icon is optional in both commands that make a new profile; without it the service receives
  // an empty optional.
  const auto icon_url = TRY(args.optional<Text>("iconUrl"));
  return imported_answer(
      modrinth::download::import_mrpack_as_new_profile(context.app, path, icon_url));
}

Result download_modrinth_modpack_and_import(const Args& args, const Context& context) {
  const auto url = TRY(args.required<Text>("url"));
  const auto filename = TRY(args.required<Text>("filename"));
  const auto icon_url = TRY(args.optional<Text>("iconUrl"));
  // Download and import are one service call, so the page gets a single answer, and a failure in
  // either step arrives as that answer's error.
  return imported_answer(modrinth::download::download_modrinth_modpack_and_import(
      context.app, url, filename, icon_url));
}

}  // namespace

// These tasks go to the pool without the in-order lane: a page that needs one to finish before the
// next, such as a download before a check, has to wait for the first answer.
void register_modrinth_commands(CommandTable& table) {
  table.add("resolve_modrinth_required_dependencies", Kind::async,
            resolve_modrinth_required_dependencies);
  table.add("download_modrinth_file", Kind::async, download_modrinth_file);
  table.add("download_modrinth_with_dependencies", Kind::async,
            download_modrinth_with_dependencies);
  table.add("apply_profile_content_updates", Kind::async, apply_profile_content_updates);
  table.add("check_profile_content_updates", Kind::async, check_profile_content_updates);
  table.add("check_profile_incompatible_content", Kind::async, check_profile_incompatible_content);
  table.add("resolve_profile_item_metadata", Kind::async, resolve_profile_item_metadata);
  table.add("import_mrpack", Kind::async, import_mrpack);
  table.add("import_mrpack_as_new_profile", Kind::async, import_mrpack_as_new_profile);
  table.add("download_modrinth_modpack_and_import", Kind::async,
            download_modrinth_modpack_and_import);
}

}  // namespace commands
