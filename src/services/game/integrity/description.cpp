/*
 * Produces the description that the file check compares the disk with. load_checked_description
 * gets the version's own description and, when that names a parent, the parent's, then merges the
 * two. Without a version URL it works from local files alone; with one, the own description is
 * fetched and the parent may be looked up online.
 */
#include "services/game/integrity/description.hpp"

#include "app/path_component.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/versions/folder_listing.hpp"
#include "services/game/versions/manifest.hpp"

namespace services::game::integrity {
namespace {

namespace fs = std::filesystem;

// The two prefixes let the message tell whose JSON failed, the version's own or its parent's, and
// whether reading or parsing did.
std::expected<VersionDetail, std::string> read_local(const fs::path& path,
                                                     std::string_view read_error,
                                                     std::string_view parse_error) {
  auto text = infra::file_text::read_text(path, infra::file_text::File::version_document);
  if (!text) return std::unexpected(std::string(read_error) + text.error());
  auto detail = json::read<VersionDetail>(*text);
  if (!detail) return std::unexpected(std::string(parse_error) + detail.error());
  return detail;
}

// A given URL takes precedence even when a local JSON exists, and a failed fetch or parse is
// returned as an error without falling back to that file.
std::expected<VersionDetail, std::string> own_description(
    const versions::Fetcher& fetch, const fs::path& json_path,
    const std::optional<std::string>& version_url) {
  if (version_url) {
    auto text = TRY(fetch.text(*version_url));
    auto detail = json::read<VersionDetail>(text);
    if (!detail) return std::unexpected("Ошибка разбора описания версии: " + detail.error());
    return detail;
  }
  if (!infra::fs_query::exists(json_path))
    return std::unexpected(
        "Для проверки файлов не найден локальный version.json и не передан versionUrl.");
  return read_local(json_path, "Ошибка чтения установленного version.json: ",
                    "Ошибка разбора установленного version.json: ");
}

// Here the order is reversed: a parent JSON on disk is used first, even with a URL, and one that
// cannot be read or parsed is an error, not a reason to go online.
std::expected<VersionDetail, std::string> parent_description(const versions::Fetcher& fetch,
                                                             const fs::path& versions_dir,
                                                             const std::string& parent,
                                                             bool have_url) {
  // The parent's name comes from the description's text and names a folder under versions.
  TRY(app::paths::validate_path_component(parent));
  const fs::path local = versions_dir / parent / (parent + ".json");
  if (infra::fs_query::exists(local))
    return read_local(
        local, "Ошибка чтения parent version.json: ", "Ошибка разбора parent version.json: ");
  // have_url decides whether the network may be used: a check started without a URL stops here.
  if (!have_url)
    return std::unexpected("Не найден parent version.json для '" + parent +
                           "'. Переустановите версию.");

  // Only the parent's name is known, so its address has to be resolved first.
  auto resolved = TRY(versions::resolve_mojang_version(fetch, parent));
  auto text = TRY(fetch.text(resolved.url));
  auto detail = json::read<VersionDetail>(text);
  if (!detail) return std::unexpected("Ошибка разбора parent версии: " + detail.error());
  return detail;
}

}  // namespace

// Parent [A, B] and child [C] give [A, B, C]. Duplicates are not dropped, so a library listed in
// both is checked twice. Apart from libraries and downloads, the child's fields stay as they were.
VersionDetail merge_with_parent(VersionDetail child, const VersionDetail& parent) {
  std::vector<version_types::Library> libraries = parent.libraries;
  libraries.insert(libraries.end(), std::make_move_iterator(child.libraries.begin()),
                   std::make_move_iterator(child.libraries.end()));
  child.libraries = std::move(libraries);
  if (!child.downloads) child.downloads = parent.downloads;
  return child;
}

std::expected<VersionDetail, std::string> load_checked_description(
    const versions::Fetcher& fetch, const fs::path& versions_dir, const fs::path& json_path,
    const std::optional<std::string>& version_url) {
  auto own = own_description(fetch, json_path, version_url);
  if (!own) return own;
  // Only one level is followed: a parent that itself names a parent is merged as it stands.
  if (!own->inheritsFrom) return own;
  auto parent =
      TRY(parent_description(fetch, versions_dir, *own->inheritsFrom, version_url.has_value()));
  return merge_with_parent(std::move(*own), parent);
}

}  // namespace services::game::integrity
