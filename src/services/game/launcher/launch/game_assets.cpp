#include "services/game/launcher/launch/game_assets.hpp"

#include <iostream>

#include "app/path_component.hpp"
#include "infra/file_text.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/install/assets.hpp"
#include "services/game/install/named_assets.hpp"

namespace services::game::launcher::launch {

namespace fs = std::filesystem;

namespace {

bool any_object_missing(const version_types::AssetIndexJson& index, const fs::path& objects) {
  for (const auto& [name, object] : index.objects) {
    if (object.hash.size() < 2) continue;
    std::error_code ec;
    if (!fs::exists(objects / object.hash.substr(0, 2) / object.hash, ec)) return true;
  }
  return false;
}

}  // namespace

std::expected<fs::path, std::string> prepare_game_assets_for_launch(
    app::EventSink& events, const version_types::VersionDetail& detail, const fs::path& assets_dir,
    const fs::path& game_dir, std::string_view version_id) {
  if (!detail.assetIndex || !app::paths::validate_path_component(detail.assetIndex->id))
    return assets_dir;
  const auto& ref = *detail.assetIndex;
  auto text = infra::file_text::read_text(assets_dir / "indexes" / (ref.id + ".json"),
                                          infra::file_text::File::asset_index);
  if (!text) return assets_dir;
  auto index = json::read<version_types::AssetIndexJson>(*text);
  if (!index) {
    std::cerr << "[Launch] Индекс ассетов " << ref.id << " не читается: " << index.error() << '\n';
    return assets_dir;
  }
  auto named = install::named_assets_dir(*index, ref.id, assets_dir, game_dir);
  if (!named) return assets_dir;

  // Objects lost since the installation are fetched again (the download also lays out the
  // virtual copies); the copies are then checked and repaired.
  const fs::path objects = assets_dir / "objects";
  if (any_object_missing(*index, objects)) {
    const infra::http::Client client = infra::http::http_client();
    TRY(install::download_assets(client, ref, assets_dir.parent_path(), events, version_id, 0, 0));
  }
  if (index->is_virtual)
    TRY(install::lay_out_named_assets(*index, objects,
                                      install::virtual_assets_dir(assets_dir, ref.id)));
  if (index->map_to_resources) TRY(install::lay_out_named_assets(*index, objects, *named));
  return *named;
}

}  // namespace services::game::launcher::launch
