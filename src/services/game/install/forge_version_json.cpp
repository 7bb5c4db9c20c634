/*
 * Looks for the version JSON an installer left under the versions folder and stores it where the
 * installation's id expects it. The lookup goes from exact to loose: the target itself, the folder
 * names built from game and build, then a scan of the folders there. The first hit goes to adopt,
 * which rewrites the text and writes the target. A folder found by its exact name is removed
 * afterwards, one found by the scan stays.
 */
#include "services/game/install/forge_version_json.hpp"

#include <optional>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/install/forge_installer_source.hpp"

namespace services::game::install {

using infra::fs_atomic::Flush;
using infra::fs_atomic::replace_whole;

namespace {

namespace fs = std::filesystem;
using infra::text::ascii_lower;

// What happens to the installer's folder once its JSON is adopted. A scan hit is passed with keep,
// because it was matched by parts of its name only.
enum class Source { keep, remove };

fs::path json_of(const fs::path& versions_dir, const std::string& name) {
  return versions_dir / name / (name + ".json");
}

// Writes the JSON of folder `name` to the target under the id.
std::expected<void, std::string> adopt(const fs::path& versions_dir, const ForgeVersionNames& names,
                                       const std::string& name, const fs::path& source,
                                       std::string_view read_failure, Source folder) {
  const fs::path target = json_of(versions_dir, names.id);
  // The target's folder has another name than the installer's, so it may not exist yet.
  if (auto made = create_folders(target.parent_path(), "Не удалось создать папку версии: "); !made)
    return made;
  auto text = infra::file_text::read_text(source, infra::file_text::File::version_document);
  if (!text) return std::unexpected(std::string(read_failure) + text.error());
  // The replacement works on plain text, not on parsed JSON, so the name changes inside longer
  // strings such as paths too.
  if (auto written = replace_whole(target, replace_all(*text, name, names.id), Flush::none);
      !written)
    return std::unexpected("Не удалось записать JSON версии: " + written.error());
  // Reached only after the target is written, so a failed read or write leaves the installer's
  // folder as it was. A failed removal does not fail the call.
  if (folder == Source::remove) {
    std::error_code ignored;
    fs::remove_all(versions_dir / name, ignored);
  }
  return {};
}

// The folder's N.json, else its only JSON file, else none.
std::optional<fs::path> candidate_in(const fs::path& folder, const std::string& name) {
  if (fs::path own = folder / (name + ".json"); infra::fs_query::exists(own)) return own;
  std::optional<fs::path> only;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    if (ascii_lower(it->path().extension().string()) != ".json") continue;
    // Two JSON files and none named after the folder: there is no telling which is meant, so the
    // folder gives nothing.
    if (only) return std::nullopt;
    only = it->path();
  }
  // A listing that broke off may have hidden a second JSON, so even a single find is dropped.
  if (ec) return std::nullopt;
  return only;
}

// The first folder, in listing order, named after the loader and the build with a usable JSON.
std::optional<std::pair<std::string, fs::path>> search(const fs::path& versions_dir,
                                                       const ForgeVersionNames& names) {
  const std::string_view loader = names.neoforge ? "neoforge" : "forge";
  std::error_code ec;
  for (fs::directory_iterator it(versions_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_directory(kind)) continue;
    const std::string name = it->path().filename().string();
    // The name is later searched for in the JSON text, so one that is not UTF-8 is passed over.
    if (!infra::utf8::is_valid(name)) continue;
    // The loader is compared without case, the build exactly: "NeoForge-21.1.77" passes for
    // neoforge and 21.1.77.
    if (ascii_lower(name).find(loader) == std::string::npos) continue;
    if (name.find(names.build) == std::string::npos) continue;
    if (auto file = candidate_in(it->path(), name)) return std::pair{name, *file};
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, std::string> normalize_forge_version_json(const fs::path& versions_dir,
                                                              const ForgeVersionNames& names) {
  const fs::path target = json_of(versions_dir, names.id);
  // An existing target is accepted unread, which makes a second call do nothing.
  if (infra::fs_query::exists(target)) return {};

  // Tried for NeoForge as well, before its own folder name.
  const std::string forge_name = names.game + "-forge-" + names.build;
  if (fs::path file = json_of(versions_dir, forge_name); infra::fs_query::exists(file))
    return adopt(versions_dir, names, forge_name, file,
                 "Не удалось прочитать JSON Forge: ", Source::remove);
  if (names.neoforge) {
    const std::string neoforge_name = "neoforge-" + names.build;
    if (fs::path file = json_of(versions_dir, neoforge_name); infra::fs_query::exists(file))
      return adopt(versions_dir, names, neoforge_name, file,
                   "Не удалось прочитать JSON NeoForge: ", Source::remove);
  }
  if (auto found = search(versions_dir, names))
    return adopt(versions_dir, names, found->first, found->second,
                 "Не удалось прочитать JSON установленной версии: ", Source::keep);
  return std::unexpected("После установки Forge не найден файл версии: " + target.string());
}

}  // namespace services::game::install
