/*
 * Copies assets from the hash-named object store to their readable names, for indexes that ask for
 * it. One function chooses the folder, another fills it, and a copy that is already right is left
 * alone.
 */
#include "services/game/install/named_assets.hpp"

#include "app/relative_path.hpp"
#include "infra/fs_copy.hpp"
#include "infra/sha1.hpp"
#include "infra/try.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::game::install {
namespace {

namespace fs = std::filesystem;

// A regular file of the object's size whose SHA-1 is the object's hash.
bool holds_object(const fs::path& file, const version_types::AssetObject& object) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  const auto size = fs::file_size(file, ec);
  // The cheap size check comes first, so a file of the wrong length is never hashed.
  if (ec || size != object.size) return false;
  auto sum = runtime::downloads::sha1_hex_of_file(file);
  // A file that cannot be hashed counts as not matching and is copied again.
  return sum && infra::sha1::hex_equal(*sum, object.hash);
}

}  // namespace

fs::path virtual_assets_dir(const fs::path& assets_dir, std::string_view index_id) {
  return assets_dir / "virtual" / std::string(index_id);
}

std::optional<fs::path> named_assets_dir(const version_types::AssetIndexJson& index,
                                         std::string_view index_id, const fs::path& assets_dir,
                                         const fs::path& game_dir) {
  // Wins over the virtual flag when an index sets both.
  if (index.map_to_resources) return game_dir / "resources";
  if (index.is_virtual) return virtual_assets_dir(assets_dir, index_id);
  return std::nullopt;
}

std::expected<void, std::string> lay_out_named_assets(const version_types::AssetIndexJson& index,
                                                      const fs::path& objects_dir,
                                                      const fs::path& into) {
  for (const auto& [name, object] : index.objects) {
    // The first two characters name the object's folder, so a shorter hash has no place in the
    // store and the entry is skipped.
    if (object.hash.size() < 2) continue;
    auto copy = TRY(app::paths::join_inside(into, name));
    // A hash starting with "ab12" is looked up in the folder "ab" under its full hash.
    auto source =
        TRY(app::paths::join_inside(objects_dir, object.hash.substr(0, 2) + "/" + object.hash));
    if (holds_object(copy, object)) continue;
    std::error_code ec;
    // An object missing from the store is skipped without an error; only a bad path or a failed
    // copy ends the loop.
    if (!fs::is_regular_file(source, ec)) continue;
    if (auto copied = infra::fs_copy::copy_entry(source, copy); !copied)
      return std::unexpected("Не удалось разложить ассет " + name + ": " + copied.error());
  }
  return {};
}

}  // namespace services::game::install
