/*
 * Turns a Maven coordinate into a jar path and a download address, for libraries that came without
 * download data. The list is filled in place: a library's repository base is settled first, then
 * the path built from its name is joined to that base. A library with a natives map gets one entry
 * per distinct classifier, another gets a single artifact. Nothing is fetched or verified here.
 */
#include "services/game/library_coordinates.hpp"

#include "infra/endpoints.hpp"
#include "infra/text.hpp"

namespace services::game::library_coordinates {
namespace {

using version_types::Library;
using version_types::LibraryArtifact;

LibraryArtifact artifact_at(const std::string& base, std::string path) {
  std::string url = base + "/" + path;
  return LibraryArtifact{std::move(path), std::move(url), std::nullopt, 0};
}

}  // namespace

std::string maven_path(std::string_view coordinate, std::string_view classifier) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const auto colon = coordinate.find(':', start);
    pieces.push_back(
        coordinate.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (pieces.size() < 3) return std::string(coordinate) + ".jar";
  std::string group(pieces[0]);
  for (char& c : group)
    if (c == '.') c = '/';
  const std::string_view artifact = pieces[1];
  const std::string_view version = pieces[2];
  // The pieces are views into the coordinate, so the pointer difference is the offset of the
  // fourth piece. Taking everything from there keeps later colons: g:a:1:x:y has the classifier
  // "x:y".
  if (pieces.size() > 3) classifier = coordinate.substr(pieces[3].data() - coordinate.data());
  std::string path = group + "/" + std::string(artifact) + "/" + std::string(version) + "/" +
                     std::string(artifact) + "-" + std::string(version);
  if (!classifier.empty()) path.append("-").append(classifier);
  return path + ".jar";
}

std::string repository_base(const Library& library) {
  std::string_view base = library.url ? infra::text::trim(*library.url) : std::string_view();
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (base.empty()) return infra::endpoints::url(infra::endpoints::MOJANG_LIBRARIES);
  return std::string(base);
}

void complete_coordinate_libraries(std::vector<Library>& libraries, const platform::Host& host) {
  for (Library& library : libraries) {
    // Either kind of download data is enough to leave the library as it is, so a second run over
    // the list changes nothing.
    if (library.downloads.artifact || library.downloads.classifiers) continue;
    const std::string base = repository_base(library);
    if (library.natives) {
      std::map<std::string, LibraryArtifact> classifiers;
      for (const auto& [os, value] : *library.natives) {
        if (!value.is_string()) continue;
        std::string classifier =
            infra::text::replace_all(value.get<std::string>(), "${arch}", host.natives_arch);
        // Operating systems that share a classifier text share one entry, as emplace keeps the
        // first.
        classifiers.emplace(classifier, artifact_at(base, maven_path(library.name, classifier)));
      }
      library.downloads.classifiers = std::move(classifiers);
    } else {
      library.downloads.artifact = artifact_at(base, maven_path(library.name));
    }
    // Set even when no natives entry was text and the classifier map stayed empty.
    library.downloads_from_coordinates = true;
  }
}

}  // namespace services::game::library_coordinates
