/*
 * Carries the page's CurseForge calls to the services: searching and browsing the catalog,
 * downloading single files, and installing modpacks from a zip or straight from a download. Calls
 * with several options are gathered into a request record, the others pass their values directly.
 * The browsing handlers need arguments alone, while downloads and installs also take the
 * application handle from the context. Every command here is asynchronous, so its handler runs on
 * a worker thread and not inside the dispatch call.
 */
#include "commands/curseforge_commands.hpp"

#include <cstdint>

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/curseforge/catalog.hpp"
#include "services/curseforge/file_download.hpp"
#include "services/curseforge/installer/install.hpp"
#include "services/curseforge/installer/modpack_download.hpp"
#include "services/curseforge/search.hpp"

namespace commands {
namespace {

namespace curseforge = services::curseforge;
using Text = std::string;
using U32 = std::uint32_t;

Result curseforge_search_mods(const Args& args, const Context&) {
  // Fields are read top to bottom, so the first bad key ends the call before a search begins. Only
  // the sort field and the category may be missing or null; the filter, game version and loader
  // must be sent even when they are empty texts, as "" is a present value but null is not text.
  curseforge::SearchRequest request{.content_type = TRY(args.required<Text>("contentType")),
                                    .search_filter = TRY(args.required<Text>("searchFilter")),
                                    .game_version = TRY(args.required<Text>("gameVersion")),
                                    .loader = TRY(args.required<Text>("loader")),
                                    .index = TRY(args.required<U32>("index")),
                                    .page_size = TRY(args.required<U32>("pageSize")),
                                    .sort_field = TRY(args.optional<std::uint8_t>("sortField")),
                                    .category_id = TRY(args.optional<U32>("categoryId"))};
  return answer_of(curseforge::curseforge_search_mods(request));
}

Result curseforge_get_mod(const Args& args, const Context&) {
  // TRY inside the call's argument returns from the whole handler, so the service is not called
  // when `modId` is missing or of the wrong type.
  return answer_of(curseforge::curseforge_get_mod(TRY(args.required<U32>("modId"))));
}

Result curseforge_get_mod_files(const Args& args, const Context&) {
  // All three keys are required: {"modId": 5} alone fails on `gameVersion`, before the service is
  // asked for any files.
  const U32 mod_id = TRY(args.required<U32>("modId"));
  const auto game_version = TRY(args.required<Text>("gameVersion"));
  const auto loader = TRY(args.required<Text>("loader"));
  return answer_of(curseforge::curseforge_get_mod_files(mod_id, game_version, loader));
}

Result curseforge_list_categories(const Args& args, const Context&) {
  return answer_of(curseforge::curseforge_list_categories(TRY(args.required<Text>("contentType"))));
}

Result curseforge_list_minecraft_versions(const Args&, const Context&) {
  return answer_of(curseforge::curseforge_list_minecraft_versions());
}

Result download_curseforge_file(const Args& args, const Context& context) {
  // `profileId` is the only key that may be left out; a missing or null one reaches the service as
  // an empty optional, not as an empty id.
  curseforge::FileDownloadRequest request{.mod_id = TRY(args.required<U32>("modId")),
                                          .file_id = TRY(args.required<U32>("fileId")),
                                          .category = TRY(args.required<Text>("category")),
                                          .filename = TRY(args.required<Text>("filename")),
                                          .profile_id = TRY(args.optional<Text>("profileId"))};
  return answer_of(curseforge::download_curseforge_file(context.app, request));
}

Result install_curseforge_zip_into_profile(const Args& args, const Context& context) {
  const auto profile_id = TRY(args.required<Text>("profileId"));
  const auto zip_path = TRY(args.required<Text>("zipPath"));
  return answer_of(curseforge::installer::install_curseforge_zip_into_profile(
      context.app, profile_id, zip_path));
}

Result install_curseforge_zip_as_new_profile(const Args& args, const Context& context) {
  const auto zip_path = TRY(args.required<Text>("zipPath"));
  // A failed install leaves here with its message, so the array below is built only from a
  // complete result.
  auto installed =
      TRY(curseforge::installer::install_curseforge_zip_as_new_profile(context.app, zip_path));
  // The answer is a two-element array, [first, second], each converted on its own. The page can
  // tell the two apart only by position, so swapping the push_back calls would change the
  // command's answer without any error here.
  json::Document pair = json::Document::array();
  pair.push_back(json::to_document(installed.first));
  pair.push_back(json::to_document(installed.second));
  return pair;
}

Result download_curseforge_modpack_and_import(const Args& args, const Context& context) {
  // Without `iconUrl` the request carries no icon address and still goes ahead; the two ids and
  // the file name are required.
  curseforge::installer::ModpackDownloadRequest request{
      .mod_id = TRY(args.required<U32>("modId")),
      .file_id = TRY(args.required<U32>("fileId")),
      .filename = TRY(args.required<Text>("filename")),
      .icon_url = TRY(args.optional<Text>("iconUrl"))};
  return answer_of(
      curseforge::installer::download_curseforge_modpack_and_import(context.app, request));
}

}  // namespace

void register_curseforge_commands(CommandTable& table) {
  table.add("curseforge_search_mods", Kind::async, curseforge_search_mods);
  table.add("curseforge_get_mod", Kind::async, curseforge_get_mod);
  table.add("curseforge_get_mod_files", Kind::async, curseforge_get_mod_files);
  table.add("curseforge_list_categories", Kind::async, curseforge_list_categories);
  table.add("curseforge_list_minecraft_versions", Kind::async, curseforge_list_minecraft_versions);
  table.add("download_curseforge_file", Kind::async, download_curseforge_file);
  table.add("install_curseforge_zip_as_new_profile", Kind::async,
            install_curseforge_zip_as_new_profile);
  table.add("install_curseforge_zip_into_profile", Kind::async,
            install_curseforge_zip_into_profile);
  // This name has 38 characters, exactly longest_name, so it just passes the length check of
  // add(). One more character would have it refused, and find() would answer null for it.
  table.add("download_curseforge_modpack_and_import", Kind::async,
            download_curseforge_modpack_and_import);
}

}  // namespace commands
