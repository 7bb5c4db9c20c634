/*
 * Asks Modrinth and CurseForge about content in batches and returns maps keyed for the caller:
 * project id to project, file name to CurseForge mod id, and mod id to name and thumbnail. The
 * CurseForge file lookup yields the mod ids that the mod request takes. Ids or files a service
 * does not know are simply absent from the map.
 */
#include "services/modrinth/content_metadata/lookups.hpp"

#include <nlohmann/json.hpp>

#include "infra/api_base.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/modrinth/client.hpp"
#include "services/modrinth/curseforge_fingerprint.hpp"

namespace services::modrinth::content_metadata {
namespace {

constexpr std::size_t kProjectsPerRequest = 100;
const infra::http::Headers kAcceptJson = {{"Accept", "application/json"}};

// A 2xx answer read as T; another status is `empty`; no answer, or a body that does not fit, is
// the failure.
template <class T>
std::expected<T, std::string> curseforge_answer(std::expected<infra::http::Response, std::string> r,
                                                T empty) {
  // No answer ends here with its error, whereas an error status passes as an empty answer, so
  // callers see it as nothing found.
  const infra::http::Response response = TRY(std::move(r));
  if (!response.success()) return empty;
  return json::read<T>(response.body);
}

}  // namespace

std::expected<std::map<std::string, ModrinthProjectBrief>, std::string> fetch_modrinth_projects(
    const infra::http::Client& client, const std::vector<std::string>& project_ids) {
  std::map<std::string, ModrinthProjectBrief> projects;
  for (std::size_t start = 0; start < project_ids.size(); start += kProjectsPerRequest) {
    // The end is capped at the list's size: 250 ids go out as 0 to 99, 100 to 199 and 200 to 249.
    // An empty list sends no request.
    const auto end = project_ids.begin() + static_cast<std::ptrdiff_t>(std::min(
                                               project_ids.size(), start + kProjectsPerRequest));
    const nlohmann::json chunk(
        std::vector<std::string>(project_ids.begin() + static_cast<std::ptrdiff_t>(start), end));
    const std::string url = client::modrinth_api_base() +
                            "/projects?ids=" + infra::api_base::percent_encode(chunk.dump());
    // One failed batch fails the whole call, and projects from earlier batches are dropped with
    // it.
    auto briefs = TRY(client::modrinth_get_json<std::vector<ModrinthProjectBrief>>(
        client, url, "Modrinth projects"));
    for (auto& brief : briefs) {
      // The id is copied out first, so the key does not depend on a record that is being moved.
      std::string id = brief.id;
      projects.insert_or_assign(std::move(id), std::move(brief));
    }
  }
  return projects;
}

std::expected<std::map<std::string, std::uint32_t>, std::string> curseforge_lookup_filenames(
    const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::map<std::string, std::int32_t> fingerprints;
  for (const auto& name : names) {
    const auto file = game::profiles::resolve_profile_item_path(folder, name);
    // A name that does not resolve to a file is skipped, but a file whose fingerprint cannot be
    // computed ends the lookup with an error.
    if (!file) continue;
    fingerprints[name] = TRY(updates::curseforge_fingerprint_of_file(*file));
  }
  std::map<std::string, std::uint32_t> found;
  if (fingerprints.empty()) return found;
  std::vector<std::int32_t> sent;
  for (const auto& [name, fingerprint] : fingerprints) sent.push_back(fingerprint);
  const updates::CfFingerprintResponse answer = TRY(curseforge_answer(
      updates::post_curseforge_fingerprints(sent), updates::CfFingerprintResponse{}));
  for (const auto& match : answer.data.exact_matches) {
    // Matches are tied back to local files by name and not by their place in the answer. The
    // comparison ignores ASCII case, and the result keeps the local spelling.
    const std::string_view wanted = infra::text::trim(match.file.file_name);
    if (wanted.empty()) continue;
    for (const auto& [name, fingerprint] : fingerprints) {
      if (name.size() != wanted.size() || !infra::text::equals_ascii_ci(name, wanted)) continue;
      found[name] = match.file.mod_id;
      // One match is given to one local name at most, the first in map order; a later match for
      // the same name replaces the mod id.
      break;
    }
  }
  return found;
}

std::expected<std::map<std::uint32_t, CfModName>, std::string> fetch_curseforge_mods(
    const std::vector<std::uint32_t>& mod_ids) {
  std::map<std::uint32_t, CfModName> mods;
  if (mod_ids.empty()) return mods;
  std::string ids;
  // The comma goes before every id but the first, so 12 and 34 become "12,34".
  for (const auto id : mod_ids) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  const infra::http::Client http = infra::http::http_client();
  using Answer = models::curseforge::CfApiResponse<std::vector<CfModBrief>>;
  const Answer answer =
      TRY(curseforge_answer(http.get(updates::curseforge_proxy_base() + "/mods?modIds=" + ids,
                                     infra::body_bounds::Whole::document, kAcceptJson),
                            Answer{}));
  for (const auto& brief : answer.data)
    mods.insert_or_assign(brief.id,
                          CfModName{brief.name, models::curseforge::thumbnail_of(brief.logo)});
  return mods;
}

}  // namespace services::modrinth::content_metadata
