/*
 * Checks a folder of content against CurseForge. Each file is fingerprinted into two lookup
 * tables, one request carries the fingerprints, and every match in the answer is traced back to a
 * local file. A match then becomes an update offer if a suitable newer listing exists, an
 * incompatible item if the installed file does not fit the target, or nothing. Reading, transport,
 * status and parse failures end the check with an error instead of a partial result.
 */
#include "services/modrinth/curseforge_updates.hpp"

#include <map>
#include <set>

#include "infra/debug_form.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/profiles/content_items.hpp"

namespace services::modrinth::updates {
namespace {

namespace fs = std::filesystem;
namespace text = infra::text;

constexpr std::string_view kCfCheckLabel = "проверка обновлений CurseForge";

// Two directions of one relation: by_name supplies the request and the fallback by file name,
// by_fingerprint leads from a match back to its file. Where fingerprints are equal, by_fingerprint
// keeps the name visited last.
struct FingerprintTables {
  std::map<std::string, std::int32_t, std::less<>> by_name;
  std::map<std::int32_t, std::string> by_fingerprint;
};

std::expected<FingerprintTables, std::string> fingerprint_folder(const fs::path& folder) {
  FingerprintTables tables;
  TRY(for_each_content_file(
      folder, ListingErrors::fail,
      [&](const fs::path& path, const std::string& name) -> std::expected<void, std::string> {
        auto fingerprint_of_file = curseforge_fingerprint_of_file(path);
        // An unreadable file is handed back as an error with its quoted path, not skipped.
        if (!fingerprint_of_file)
          return std::unexpected("Ошибка чтения файла " +
                                 infra::debug_form::debug_quoted(path.string()) + ": " +
                                 fingerprint_of_file.error());
        const std::int32_t fingerprint = *fingerprint_of_file;
        const std::string display(game::profiles::profile_item_display_name(name));
        tables.by_name[display] = fingerprint;
        tables.by_fingerprint[fingerprint] = display;
        return {};
      }));
  return tables;
}

// Only a 2xx answer is parsed; the three error texts tell a transport failure, a refused request
// and unreadable JSON apart.
std::expected<CfFingerprintResponse, std::string> post_fingerprints(
    const std::vector<std::int32_t>& fingerprints) {
  const std::string label(kCfCheckLabel);
  auto response = post_curseforge_fingerprints(fingerprints);
  if (!response) return std::unexpected(label + ": сеть: " + response.error());
  if (!response->success())
    return std::unexpected(label + ": HTTP " + infra::http::status_text(response->status) + ": " +
                           infra::text::excerpt(response->body));
  auto parsed = json::read<CfFingerprintResponse>(response->body);
  if (!parsed) return std::unexpected(label + ": ошибка разбора JSON: " + parsed.error());
  return parsed;
}

// An empty version accepts everything. Otherwise a whole entry must match, so "1.20" is not
// satisfied by "1.20.1". Entries are trimmed here, but g must arrive trimmed.
bool lists_game_version(const std::vector<std::string>& game_versions, std::string_view g) {
  if (g.empty()) return true;
  for (const auto& entry : game_versions)
    if (text::equals_ascii_ci(text::trim(entry), g)) return true;
  return false;
}

std::string trimmed_or(std::string_view value, std::string fallback) {
  const std::string_view trimmed = text::trim(value);
  return trimmed.empty() ? std::move(fallback) : std::string(trimmed);
}

// The fingerprint decides first. The id defaults to 0 when the answer omits it, so the file name,
// compared without ASCII case, serves as the second way to find the local file.
std::optional<std::string> local_name_of(const CfFingerprintExactMatch& match,
                                         const FingerprintTables& tables) {
  if (const auto found = tables.by_fingerprint.find(match.id); found != tables.by_fingerprint.end())
    return found->second;
  const std::string_view wanted = text::trim(match.file.file_name);
  if (wanted.empty()) return std::nullopt;
  for (const auto& [name, fingerprint] : tables.by_name)
    if (name.size() == wanted.size() && text::equals_ascii_ci(name, wanted)) return name;
  return std::nullopt;
}

}  // namespace

std::expected<CfScanResult, std::string> check_curseforge_content(const fs::path& folder,
                                                                  std::string_view game_version,
                                                                  std::string_view loader,
                                                                  const EnabledMap& enabled) {
  const FingerprintTables tables = TRY(fingerprint_folder(folder));
  CfScanResult result;
  // With nothing to ask about, no request is sent.
  if (tables.by_name.empty()) return result;
  std::vector<std::int32_t> fingerprints;
  for (const auto& [name, fingerprint] : tables.by_name) fingerprints.push_back(fingerprint);
  const CfFingerprintResponse answer = TRY(post_fingerprints(fingerprints));
  const std::string_view g = text::trim(game_version);
  std::set<std::string, std::less<>> handled;
  for (const auto& match : answer.data.exact_matches) {
    const auto name = local_name_of(match, tables);
    // Each local file is handled once: the first match that leads to its name wins, and later ones
    // are passed over.
    if (!name || !handled.insert(*name).second) continue;
    const bool on = enabled_or_true(enabled, *name);
    const CfFingerprintFile& installed = match.file;
    // Used only when there is no offer: an installed file that does not fit but has a fitting
    // replacement is reported as an update, not as incompatible.
    const bool fits = lists_game_version(installed.game_versions, g) &&
                      cf_file_supports_loader(installed.game_versions, installed.file_name, loader);
    if (const auto offered = pick_cf_latest_for_target(match, g, loader)) {
      const std::string offered_id = std::to_string(offered->id);
      const std::string installed_id = std::to_string(installed.id);
      result.updates.push_back(
          {.filename = *name,
           .enabled = on,
           .project_id = std::to_string(offered->mod_id),
           .title =
               trimmed_or(offered->display_name, trimmed_or(installed.display_name, offered_id)),
           .current_version_id = installed_id,
           .current_version_number = trimmed_or(installed.display_name, installed_id),
           .latest_version_id = offered_id,
           .latest_version_number = trimmed_or(offered->display_name, offered_id),
           .latest_url = offered->download_url.value_or(""),
           .latest_filename = offered->file_name,
           .latest_sha1 = cf_sha1_hex_from_hashes(offered->hashes)});
    } else if (!fits) {
      result.incompatible.push_back({.filename = *name,
                                     .enabled = on,
                                     .title = trimmed_or(installed.display_name, *name),
                                     .project_id = std::to_string(installed.mod_id)});
    }
  }
  return result;
}

// Tags can only confirm a loader; when none does, the file name is searched for words that rule it
// out. A blank loader, or one outside the four names below, accepts every file.
bool cf_file_supports_loader(const std::vector<std::string>& game_versions,
                             std::string_view file_name, std::string_view loader) {
  const std::string wanted = text::ascii_lower(text::trim(loader));
  if (wanted.empty()) return true;
  if (wanted != "neoforge" && wanted != "forge" && wanted != "fabric" && wanted != "quilt")
    return true;
  for (const auto& entry : game_versions) {
    const std::string tag = text::ascii_lower(text::trim(entry));
    // Whole tags are compared, so a "NeoForge" tag does not count as "forge". Quilt also accepts
    // files tagged for Fabric.
    if (tag == wanted || (wanted == "quilt" && tag == "fabric")) return true;
  }
  const std::string name = text::ascii_lower(file_name);
  const auto has = [&](std::string_view word) { return name.find(word) != std::string::npos; };
  // "neoforge" contains "forge", so the plain word counts against a file only when the longer one
  // is absent: "lib-forge.jar" is refused, "lib-neoforge.jar" passes.
  if (wanted == "neoforge")
    return !(has("fabric") || has("quilt") || (has("forge") && !has("neoforge")));
  if (wanted == "forge") return !(has("neoforge") || has("fabric") || has("quilt"));
  // For Fabric and Quilt, the one word "forge" rules out NeoForge names too.
  return !has("forge");
}

// Takes the first file that passes, in the order the answer lists them; no dates or version
// numbers are compared.
std::optional<CfFingerprintFile> pick_cf_latest_for_target(const CfFingerprintExactMatch& match,
                                                           std::string_view game_version,
                                                           std::string_view loader) {
  for (const auto& file : match.latest_files) {
    // The installed file itself can be among the latest files, and offering it would be an update
    // to the same file.
    if (file.id == match.file.id) continue;
    if (!file.download_url || text::trim(*file.download_url).empty()) continue;
    if (!lists_game_version(file.game_versions, text::trim(game_version))) continue;
    if (!cf_file_supports_loader(file.game_versions, file.file_name, loader)) continue;
    return file;
  }
  return std::nullopt;
}

// Entries of other algorithms are passed over: a first entry with algo 2 and a second with algo 1
// and value " AB12 " give "ab12".
std::optional<std::string> cf_sha1_hex_from_hashes(const std::vector<CfFileHash>& hashes) {
  for (const auto& hash : hashes) {
    if (hash.algo != 1) continue;
    const std::string_view trimmed = text::trim(hash.value);
    if (trimmed.empty()) return std::nullopt;
    return text::ascii_lower(trimmed);
  }
  return std::nullopt;
}

}  // namespace services::modrinth::updates
