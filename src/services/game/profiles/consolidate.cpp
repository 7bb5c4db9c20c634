/*
 * Fills an instance's top folder with game content found in folders nested inside it.
 * consolidate_profile_game_content creates the standard folders, lists the nested candidates and
 * passes those that exist to absorb, which merges whole folders recursively and copies the few
 * loose files itself. Files already present stay, so the first candidate to supply a file wins and
 * a second run adds only what is still lacking. One guarded list is shared by the whole walk to
 * stop links from looping. The first error ends the run and leaves earlier copies in place.
 */
#include "services/game/profiles/consolidate.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "app/path_component.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

// Serves two purposes: these folders are created in the instance even when there is nothing to
// merge, and only these are merged from a nested folder. Anything else there, such as "logs",
// stays where it is.
constexpr std::array<const char*, 7> kGameFolders = {
    "mods",   "resourcepacks", "shaderpacks",          "saves",
    "config", "datapacks",     "server-resource-packs"};
constexpr std::array<const char*, 3> kGameFiles = {"options.txt", "optionsshaders.txt",
                                                   "servers.dat"};

std::string create_error(const fs::path& p, const std::error_code& ec) {
  return "Не удалось создать папку " + p.string() + ": " + ec.message();
}

std::string copy_error(const fs::path& from, const fs::path& to, const std::error_code& ec) {
  return "Не удалось скопировать " + from.string() + " → " + to.string() + ": " + ec.message();
}

// A folder link that resolves into a folder already being merged would make the walk recurse
// without end (a link back into the instance, for one), so such a link is skipped.
bool leads_into(const fs::path& resolved, const std::vector<fs::path>& guarded) {
  for (const fs::path& g : guarded) {
    // Compares path parts, not characters: a guard "/i/a" catches "/i/a" and "/i/a/mods" but not
    // "/i/ab".
    auto mismatch = std::mismatch(g.begin(), g.end(), resolved.begin(), resolved.end());
    if (mismatch.first == g.end()) return true;
  }
  return false;
}

// Copies into `target` whatever `source` has that `target` lacks; existing files stay and
// existing folders are merged into. A missing `source` is nothing to do.
std::expected<void, std::string> merge_dir_contents_non_destructive(
    const fs::path& source, const fs::path& target, std::vector<fs::path>& guarded) {
  if (!infra::fs_query::is_folder(source)) return {};
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected(create_error(target, ec));

  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected("Ошибка чтения " + source.string() + ": " + ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    const fs::path dest = target / entry.filename();
    std::error_code st_ec;
    // Follows links, so a linked folder is merged as real folders and files. A broken link, or an
    // entry that is neither folder nor regular file, matches no branch below and is left out.
    const auto st = fs::status(entry, st_ec);
    if (!st_ec && fs::is_directory(st)) {
      const bool is_link = fs::is_symlink(fs::symlink_status(entry, st_ec));
      fs::path resolved;
      if (is_link) {
        resolved = fs::canonical(entry, st_ec);
        if (st_ec || leads_into(resolved, guarded)) continue;
        // Guarded only while its own content is walked. A link further down that leads back here
        // is skipped, yet a sibling link to the same folder is still followed.
        guarded.push_back(resolved);
      }
      auto merged = merge_dir_contents_non_destructive(entry, dest, guarded);
      // Popped before the result is checked, so the list is balanced on the error path as well.
      if (is_link) guarded.pop_back();
      if (!merged) return merged;
    } else if (!st_ec && fs::is_regular_file(st)) {
      if (infra::fs_query::anything_at(dest)) continue;
      std::error_code mk_ec;
      fs::create_directories(dest.parent_path(), mk_ec);
      if (mk_ec) return std::unexpected(create_error(dest.parent_path(), mk_ec));
      std::error_code cp_ec;
      // With no options an existing destination is an error, so a file that turned up after the
      // test above is not overwritten.
      fs::copy_file(entry, dest, fs::copy_options::none, cp_ec);
      if (cp_ec) return std::unexpected(copy_error(entry, dest, cp_ec));
    }
  }
  // A failed step turns the iterator into the end, so without this test a half-read folder would
  // pass for a finished one.
  if (ec) return std::unexpected("Ошибка чтения " + source.string() + ": " + ec.message());
  return {};
}

std::expected<void, std::string> absorb(const fs::path& nested, const fs::path& instance,
                                        std::vector<fs::path>& guarded) {
  for (const char* folder : kGameFolders)
    if (auto r = merge_dir_contents_non_destructive(nested / folder, instance / folder, guarded);
        !r)
      return r;
  for (const char* file : kGameFiles) {
    const fs::path from = nested / file;
    const fs::path to = instance / file;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec) || infra::fs_query::anything_at(to)) continue;
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (ec) return std::unexpected(copy_error(from, to, ec));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> consolidate_profile_game_content(const fs::path& instance_folder,
                                                                  std::string_view game_version) {
  const fs::path& d = instance_folder;
  for (const char* folder : kGameFolders) {
    std::error_code ec;
    // An existing folder is no error here; a plain file in its place is, and stops the run before
    // anything is copied.
    fs::create_directories(d / folder, ec);
    if (ec) return std::unexpected(create_error(d / folder, ec));
  }

  // Links into the instance itself must never be followed while copying inside it.
  std::vector<fs::path> guarded;
  std::error_code canon_ec;
  // Links are resolved before they are compared, so the root has to be resolved as well for its
  // parts to match.
  if (auto root = fs::weakly_canonical(d, canon_ec); !canon_ec) guarded.push_back(root);

  // Order is precedence. For "1.20.1" the list starts with 1.20.1 and versions/1.20.1 in the
  // instance, then the same two in .minecraft and in minecraft, and ends with those two folders
  // themselves: eight candidates, the version's own content first.
  std::vector<fs::path> nested;
  // A version such as "../.." or an absolute path would reach outside the instance, so only a
  // plain folder name is looked for.
  const std::string version(infra::text::trim(game_version));
  if (app::paths::validate_path_component(version)) {
    for (const fs::path& base : {d, d / ".minecraft", d / "minecraft"}) {
      nested.push_back(base / version);
      nested.push_back(base / "versions" / version);
    }
  }
  nested.push_back(d / ".minecraft");
  nested.push_back(d / "minecraft");

  for (const fs::path& n : nested)
    if (infra::fs_query::is_folder(n))
      if (auto r = absorb(n, d, guarded); !r) return r;
  return {};
}

}  // namespace services::game::profiles
