/*
 * Finds out which downloads a content folder already holds by comparing names and SHA-1 digests.
 * The index is built first by hashing the folder's files, then the targets are looked up in it, so
 * the marks reflect the folder as it was during that scan.
 */
#include "services/modrinth/installed.hpp"

#include <system_error>

#include "infra/debug_form.hpp"
#include "infra/sha1.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/content_items.hpp"

namespace services::modrinth::installed {

namespace fs = std::filesystem;

std::expected<InstalledIndex, std::string> index_content_dir_sha1(const fs::path& folder) {
  InstalledIndex index;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return index;
  const std::string quoted = infra::debug_form::debug_quoted(folder.string());
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected("Ошибка чтения папки " + quoted + ": " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected("Ошибка чтения записи в " + quoted + ": " + ec.message());
    const std::string name = it->path().filename().string();
    std::error_code kind_ec;
    // A failed type query counts as "not a regular file", so a dangling link is passed over
    // instead of ending the scan.
    if (!fs::is_regular_file(it->path(), kind_ec) || !infra::utf8::is_valid(name)) continue;
    auto sha1 = infra::sha1::hex_of_file(it->path());
    if (!sha1)
      return std::unexpected("Не удалось прочитать файл '" + it->path().string() +
                             "' для SHA1: " + sha1.error());
    index[std::string(game::profiles::profile_item_display_name(name))] = std::move(*sha1);
  }
  // A failed increment turns the iterator into the end one, which leaves the loop before its own
  // check runs; the error is caught here.
  if (ec) return std::unexpected("Ошибка чтения записи в " + quoted + ": " + ec.message());
  return index;
}

void mark_skipped_already_installed(std::vector<types::ModrinthDownloadTarget>& targets,
                                    const InstalledIndex& index) {
  for (auto& target : targets) {
    const auto found = index.find(target.filename);
    if (found == index.end()) continue;
    if (!target.sha1 || infra::sha1::hex_equal(found->second, *target.sha1)) target.skipped = true;
  }
}

}  // namespace services::modrinth::installed
