#include "services/game/install/assets.hpp"

#include <utility>
#include <vector>

#include "app/path_component.hpp"
#include "infra/endpoints.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/try.hpp"
#include "services/game/install/asset_survey.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/install/named_assets.hpp"
#include "services/game/install/object_folders.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/app_events.hpp"
#include "services/game/runtime/downloads/task_group.hpp"
#include "services/game/version_types/asset_index.hpp"

namespace services::game::install {

using infra::fs_atomic::Flush;
using infra::fs_atomic::replace_whole;

namespace {

namespace fs = std::filesystem;
namespace dl = runtime::downloads;

std::expected<void, std::string> store_index(const fs::path& file, const std::string& text) {
  if (auto saved = replace_whole(file, text, Flush::none); !saved)
    return std::unexpected("Не удалось сохранить индекс: " + saved.error());
  return {};
}

// The parsed index: the stored file when it parses and matches the reference's SHA-1, else the
// fetched document, saved only once it checks and parses, so one bad answer cannot stay there.
std::expected<version_types::AssetIndexJson, std::string> load_index(
    const infra::http::Client& client, const version_types::AssetIndexRef& index,
    const fs::path& file) {
  auto stored = read_stored_index(index, file);
  if (!stored) return std::unexpected("Ошибка чтения индекса: " + stored.error());
  if (*stored) return std::move(**stored);
  auto text = TRY(dl::download_text_checked(client, index.url, index.sha1, dl::DEFAULT_ATTEMPTS));
  auto parsed = parse_index(text);
  if (!parsed) return std::unexpected("Ошибка разбора индекса ассетов: " + parsed.error());
  TRY(store_index(file, text));
  return parsed;
}

// Objects are handed to the workers this many at a time: one lock for the batch, and the first
// downloads still start at once.
constexpr std::size_t SPAWN_BATCH = 32;

}  // namespace

std::expected<void, std::string> download_assets(const infra::http::Client& client,
                                                 const version_types::AssetIndexRef& index,
                                                 const fs::path& game_root, app::EventSink& app,
                                                 std::string_view version_id, std::uint64_t total,
                                                 std::uint64_t already_counted,
                                                 std::optional<AssetSurvey> surveyed) {
  const fs::path assets = game_root / "assets";
  const fs::path indexes = assets / "indexes";
  const fs::path objects = assets / "objects";
  if (auto made = create_folders(indexes, "Не удалось создать папку indexes: "); !made) return made;
  if (auto made = create_folders(objects, "Не удалось создать папку objects: "); !made) return made;

  TRY(app::paths::validate_path_component(index.id));
  if (!surveyed) {
    auto parsed = TRY(load_index(client, index, indexes / (index.id + ".json")));
    surveyed = order_objects(std::move(parsed));
  } else if (surveyed->fetched_text) {
    if (auto stored = store_index(indexes / (index.id + ".json"), *surveyed->fetched_text); !stored)
      return stored;
  }
  const AssetSurvey& survey = *surveyed;

  const std::string base = infra::endpoints::url(infra::endpoints::MOJANG_RESOURCES);
  dl::DownloadProgress progress(std::string(version_id), total, dl::emit_to(app), already_counted);
  ObjectFolders folders(objects);
  dl::TaskGroup tasks(ASSET_PARALLELISM);
  std::vector<dl::TaskGroup::Task> batch;
  std::string relative;
  for (std::size_t i = 0; i < survey.order.size(); ++i) {
    const auto& [name, object] = *survey.order[i];
    if (runtime::download_cancelled()) return std::unexpected(std::string(dl::CANCELLED_MESSAGE));
    if (object.hash.size() < 2) continue;
    // A checked hash is a plain name: "xx/hash" cannot leave the objects folder.
    if (!is_sha1_hex(object.hash))
      return std::unexpected("Некорректный хеш ассета " + name + ": " + object.hash);
    object_relative_path(object.hash, relative);
    if (survey.present.empty() ? folders.present(relative) : survey.present[i]) {
      progress.add(object.size);
      continue;
    }
    const auto folder = folders.prepare(std::string_view(relative).substr(0, 2));
    // The download's names are made by the task, on its own thread: built here, thousands of
    // them would queue behind this loop and be freed into this thread's heap from the others.
    batch.push_back([&client, &progress, &objects, &base, &object,
                     folder]() -> std::expected<void, std::string> {
      std::string relative;
      object_relative_path(object.hash, relative);
      dl::FileDownload download{base + "/" + relative, objects / relative, object.hash};
      download.seen_absent = true;
      download.declared_size = object.size;
      download.folder_swept = folder.swept;
      download.folder = folder.descriptor;
      TRY(dl::download_file_checked(client, download, progress));
      return {};
    });
    if (batch.size() == SPAWN_BATCH) tasks.spawn_all(std::exchange(batch, {}));
  }
  tasks.spawn_all(std::move(batch));
  auto finished = tasks.wait();
  progress.flush();
  if (auto done = dl::task_outcome(std::move(finished), "Ошибка задачи загрузки ассетов: "); !done)
    return done;
  if (!survey.index.is_virtual) return {};
  return lay_out_named_assets(survey.index, objects, virtual_assets_dir(assets, index.id));
}

}  // namespace services::game::install
