#include "services/game/runtime/launch_prep/version_source.hpp"

#include "app/path_component.hpp"
#include "infra/endpoints.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/versions/manifest.hpp"

namespace services::game::runtime::launch_prep {
namespace {

namespace fs = std::filesystem;
using version_types::FabricProfile;
using version_types::Library;
using version_types::LibraryArtifact;

template <class T>
std::expected<T, std::string> parse_as(const std::string& text, std::string_view failure) {
  auto parsed = json::read<T>(text);
  if (!parsed) return std::unexpected(std::string(failure) + parsed.error());
  return parsed;
}

template <class T>
std::expected<T, std::string> read_as(const fs::path& path, std::string_view read_failure,
                                      std::string_view parse_failure) {
  auto text = infra::file_text::read_text(path, infra::file_text::File::version_document);
  if (!text) return std::unexpected(std::string(read_failure) + text.error());
  return parse_as<T>(*text, parse_failure);
}

template <class T>
std::expected<T, std::string> fetch_as(const versions::Fetcher& fetch, const std::string& url,
                                       std::string_view parse_failure) {
  auto text = TRY(fetch.text(url));
  return parse_as<T>(text, parse_failure);
}

// The detail of a loader profile: the profile's main class, JVM arguments and libraries (from
// the Fabric Maven repository) over the vanilla JSON's downloads, assets and Java version.
VersionDetail detail_from_profile(const FabricProfile& profile, VersionDetail vanilla) {
  VersionDetail detail;
  detail.downloads = std::move(vanilla.downloads);
  detail.assets = std::move(vanilla.assets);
  detail.javaVersion = std::move(vanilla.javaVersion);
  detail.mainClass = profile.mainClass;
  detail.arguments.jvm = profile.arguments.jvm;
  detail.inheritsFrom = profile.inheritsFrom;
  const std::string maven = infra::endpoints::url(infra::endpoints::FABRIC_MAVEN);
  for (const auto& entry : profile.libraries) {
    Library library;
    library.name = entry.name;
    std::string path = library_rules::fabric_library_path(entry.name);
    std::string url = maven + "/" + path;
    library.downloads.artifact =
        LibraryArtifact{std::move(path), std::move(url), std::nullopt, entry.size};
    detail.libraries.push_back(std::move(library));
  }
  library_rules::ensure_fabric_intermediary_library(detail.libraries, profile.inheritsFrom);
  return detail;
}

std::expected<LoadedVersion, std::string> load_from_profile(const versions::Fetcher& fetch,
                                                            const fs::path& profile_path) {
  auto profile = TRY(read_as<FabricProfile>(
      profile_path, "Ошибка чтения profile.json: ", "Ошибка разбора profile.json: "));
  auto url = TRY(versions::get_mojang_version_url(fetch, profile.inheritsFrom));
  auto vanilla = TRY(fetch_as<VersionDetail>(fetch, url, "Ошибка разбора: "));
  return LoadedVersion{detail_from_profile(profile, std::move(vanilla)), true};
}

template <class T>
void append(std::vector<T>& front, std::vector<T> back) {
  front.insert(front.end(), std::make_move_iterator(back.begin()),
               std::make_move_iterator(back.end()));
}

}  // namespace

std::expected<LoadedVersion, std::string> load_version_detail(
    const versions::Fetcher& fetch, const fs::path& versions_dir, std::string_view version_id,
    const std::optional<std::string>& version_url) {
  if (version_url) {
    auto detail =
        TRY(fetch_as<VersionDetail>(fetch, *version_url, "Ошибка разбора описания версии: "));
    return LoadedVersion{std::move(detail), false};
  }
  // An id that is not a single plain name cannot be an installed version.
  if (!app::paths::validate_path_component(version_id))
    return std::unexpected(std::string(VERSION_NOT_INSTALLED));
  const fs::path folder = versions_dir / std::string(version_id);
  const fs::path json_path = folder / (std::string(version_id) + ".json");
  if (infra::fs_query::exists(json_path)) {
    auto detail = TRY(read_as<VersionDetail>(
        json_path, "Ошибка чтения version.json: ", "Ошибка разбора version.json: "));
    return LoadedVersion{std::move(detail), false};
  }
  if (const fs::path profile = folder / "profile.json"; infra::fs_query::exists(profile))
    return load_from_profile(fetch, profile);
  return std::unexpected(std::string(VERSION_NOT_INSTALLED));
}

void merge_with_parent(VersionDetail& child, VersionDetail parent) {
  append(parent.libraries, std::move(child.libraries));
  child.libraries = std::move(parent.libraries);
  append(parent.arguments.game, std::move(child.arguments.game));
  child.arguments.game = std::move(parent.arguments.game);
  append(parent.arguments.jvm, std::move(child.arguments.jvm));
  child.arguments.jvm = std::move(parent.arguments.jvm);
  if (!child.downloads) child.downloads = std::move(parent.downloads);
  child.assetIndex = std::move(parent.assetIndex);
  if (!child.assets) child.assets = std::move(parent.assets);
  if (!child.javaVersion) child.javaVersion = std::move(parent.javaVersion);
  if (!child.logging) child.logging = std::move(parent.logging);
}

std::optional<std::string_view> usable_parent_id(const VersionDetail& detail) {
  if (!detail.inheritsFrom || !app::paths::validate_path_component(*detail.inheritsFrom))
    return std::nullopt;
  return std::string_view(*detail.inheritsFrom);
}

std::expected<void, std::string> merge_parent_version(const versions::Fetcher& fetch,
                                                      const fs::path& versions_dir,
                                                      VersionDetail& detail) {
  if (!detail.inheritsFrom) return {};
  const std::string parent_id = *detail.inheritsFrom;
  std::optional<VersionDetail> parent;
  if (usable_parent_id(detail)) {
    const fs::path local = versions_dir / parent_id / (parent_id + ".json");
    if (infra::fs_query::exists(local)) {
      auto read = TRY(read_as<VersionDetail>(
          local, "Ошибка чтения parent version.json: ", "Ошибка разбора parent version.json: "));
      parent = std::move(read);
    }
  }
  if (!parent) {
    auto url = TRY(versions::get_mojang_version_url(fetch, parent_id));
    auto read = TRY(fetch_as<VersionDetail>(fetch, url, "Ошибка разбора parent версии: "));
    parent = std::move(read);
  }
  merge_with_parent(detail, std::move(*parent));
  return {};
}

}  // namespace services::game::runtime::launch_prep
