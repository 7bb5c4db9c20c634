/*
 * Reads one folder level into memory and reports a failure to open it or to advance through it as
 * finished message text.
 */
#include "services/game/versions/folder_listing.hpp"

#include <system_error>

#include "infra/utf8.hpp"

namespace services::game::versions {

namespace fs = std::filesystem;

std::expected<std::vector<FolderEntry>, std::string> list_folder(const fs::path& folder,
                                                                 std::string_view open_error) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(std::string(open_error) + ec.message());
  std::vector<FolderEntry> out;
  // increment(ec) reports a failure through `ec` where ++ would throw. The failed iterator becomes
  // the end iterator, so the loop stops and the check after it sees the error.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    FolderEntry entry;
    entry.path = it->path();
    const std::string name = entry.path.filename().string();
    // An entry with an undecodable name is kept without `name`; its path still identifies it.
    if (infra::utf8::is_valid(name)) entry.name = name;
    std::error_code status_ec;
    // A status that cannot be read, as for a dangling link, gives false and does not stop the
    // listing.
    entry.is_directory = it->is_directory(status_ec);
    out.push_back(std::move(entry));
  }
  // Entries gathered so far are dropped: the caller gets the whole listing or an error.
  if (ec) return std::unexpected("Ошибка чтения: " + ec.message());
  return out;
}

std::expected<std::vector<FolderEntry>, std::string> list_versions_folder(
    const fs::path& versions) {
  return list_folder(versions, "Ошибка чтения versions: ");
}

}  // namespace services::game::versions
