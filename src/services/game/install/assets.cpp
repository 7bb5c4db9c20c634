#include "services/game/install/assets.hpp"

#include "app/path_component.hpp"
#include "app/relative_path.hpp"
#include "infra/endpoints.hpp"
#include "infra/file_text.hpp"
#include "infra/write_whole.hpp"
#include "json/record.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/app_events.hpp"
#include "services/game/runtime/downloads/task_group.hpp"
#include "services/game/version_types/asset_index.hpp"

namespace services::game::install {

using infra::write_whole;

namespace {

namespace fs = std::filesystem;
namespace dl = runtime::downloads;

// The index text: the stored file when there is one, else the fetched document, saved.
std::expected<std::string, std::string> index_text(const infra::http::Client& client,
                                                   const version_types::AssetIndexRef& index,
                                                   const fs::path& file) {
  if (path_present(file)) {
    auto text = infra::file_text::read_text(file);
    if (!text) return std::unexpected("Ошибка чтения индекса: " + text.error());
    return text;
  }
  auto text = dl::download_text_with_retries(client, index.url, dl::DEFAULT_ATTEMPTS);
  if (!text) return text;
  if (auto saved = write_whole(file, *text); !saved)
    return std::unexpected("Не удалось сохранить индекс: " + saved.error());
  return text;
}

}  // namespace

std::expected<void, std::string> download_assets(const infra::http::Client& client,
                                                 const version_types::AssetIndexRef& index,
                                                 const fs::path& game_root, app::EventSink& app,
                                                 std::string_view version_id, std::uint64_t total,
                                                 std::uint64_t already_counted) {
  const fs::path assets = game_root / "assets";
  const fs::path indexes = assets / "indexes";
  const fs::path objects = assets / "objects";
  if (auto made = create_folders(indexes, "Не удалось создать папку indexes: "); !made) return made;
  if (auto made = create_folders(objects, "Не удалось создать папку objects: "); !made) return made;

  if (auto valid = app::paths::validate_path_component(index.id); !valid)
    return std::unexpected(valid.error());
  auto text = index_text(client, index, indexes / (index.id + ".json"));
  if (!text) return std::unexpected(text.error());
  auto parsed = json::read<version_types::AssetIndexJson>(*text);
  if (!parsed) return std::unexpected("Ошибка разбора индекса ассетов: " + parsed.error());

  const std::string base = infra::endpoints::url(infra::endpoints::MOJANG_RESOURCES);
  dl::DownloadProgress progress(std::string(version_id), total, dl::emit_to(app), already_counted);
  dl::TaskGroup tasks(ASSET_PARALLELISM);
  for (const auto& [name, object] : parsed->objects) {
    if (runtime::download_cancelled()) return std::unexpected(std::string(dl::CANCELLED_MESSAGE));
    if (object.hash.size() < 2) continue;
    const std::string prefix = object.hash.substr(0, 2);
    auto file = app::paths::join_inside(objects, prefix + "/" + object.hash);
    if (!file) return std::unexpected(file.error());
    if (path_present(*file)) {
      progress.add(object.size);
      continue;
    }
    dl::FileDownload download{base + "/" + prefix + "/" + object.hash, *file, object.hash};
    download.seen_absent = true;
    // The download creates the object's folder.
    tasks.spawn(
        [&client, &progress, download = std::move(download)]() -> std::expected<void, std::string> {
          auto done = dl::download_file_checked(client, download, progress);
          if (!done) return std::unexpected(done.error());
          return {};
        });
  }
  auto finished = tasks.wait();
  progress.flush();
  return dl::task_outcome(std::move(finished), "Ошибка задачи загрузки ассетов: ");
}

}  // namespace services::game::install
