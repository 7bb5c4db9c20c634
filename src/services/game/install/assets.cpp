#include "services/game/install/assets.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/path_component.hpp"
#include "infra/endpoints.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/sha1.hpp"
#include "infra/utf8.hpp"
#include "infra/write_whole.hpp"
#include "json/record.hpp"
#include "platform/heap_tuning.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/install/named_assets.hpp"
#include "services/game/install/object_folders.hpp"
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
using AssetObjects = decltype(version_types::AssetIndexJson::objects);
using AssetEntry = AssetObjects::value_type;

// The index's document is about ten times the size of its text; its heap is made resident
// before the parse, which otherwise faults it in page by page on the way to the first download.
std::expected<version_types::AssetIndexJson, std::string> read_index(std::string_view text) {
  platform::prefault_heap(text.size() * 10);
  return json::read<version_types::AssetIndexJson>(text);
}

// The parsed index: the stored file when it parses and matches the reference's SHA-1, else the
// fetched document, saved only once it checks and parses, so one bad answer cannot stay there.
std::expected<version_types::AssetIndexJson, std::string> load_index(
    const infra::http::Client& client, const version_types::AssetIndexRef& index,
    const fs::path& file) {
  if (infra::fs_query::anything_at(file)) {
    auto bytes = infra::file_text::read_bytes(file);
    if (!bytes) return std::unexpected("Ошибка чтения индекса: " + bytes.error());
    const bool matches =
        !index.sha1 || infra::sha1::hex_equal(infra::sha1::hex_of(*bytes), *index.sha1);
    if (matches && infra::utf8::is_valid(*bytes))
      if (auto stored = read_index(*bytes)) return stored;
  }
  auto text = dl::download_text_checked(client, index.url, index.sha1, dl::DEFAULT_ATTEMPTS);
  if (!text) return std::unexpected(text.error());
  auto parsed = read_index(*text);
  if (!parsed) return std::unexpected("Ошибка разбора индекса ассетов: " + parsed.error());
  if (auto saved = write_whole(file, *text); !saved)
    return std::unexpected("Не удалось сохранить индекс: " + saved.error());
  return parsed;
}

// Objects are handed to the workers this many at a time: one lock for the batch, and the first
// downloads still start at once.
constexpr std::size_t SPAWN_BATCH = 32;

// Object names are SHA-1 sums; anything else is refused before a request is made.
bool is_sha1_hex(std::string_view hash) {
  return hash.size() == 40 &&
         hash.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Where an object lies under the objects folder, "xx/hash", written into `out`.
void object_relative_path(std::string_view hash, std::string& out) {
  out.assign(hash.substr(0, 2)).append(1, '/').append(hash);
}

// The big objects start first, so the last to finish are small ones rather than one large
// file on one connection while the others stand idle.
std::vector<const AssetEntry*> largest_first(const AssetObjects& objects) {
  std::vector<const AssetEntry*> order;
  order.reserve(objects.size());
  for (const auto& entry : objects) order.push_back(&entry);
  std::stable_sort(order.begin(), order.end(), [](const AssetEntry* a, const AssetEntry* b) {
    return a->second.size > b->second.size;
  });
  return order;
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
  auto parsed = load_index(client, index, indexes / (index.id + ".json"));
  if (!parsed) return std::unexpected(parsed.error());

  const std::string base = infra::endpoints::url(infra::endpoints::MOJANG_RESOURCES);
  dl::DownloadProgress progress(std::string(version_id), total, dl::emit_to(app), already_counted);
  ObjectFolders folders(objects);
  dl::TaskGroup tasks(ASSET_PARALLELISM);
  std::vector<dl::TaskGroup::Task> batch;
  std::string relative;
  for (const auto* entry : largest_first(parsed->objects)) {
    const auto& [name, object] = *entry;
    if (runtime::download_cancelled()) return std::unexpected(std::string(dl::CANCELLED_MESSAGE));
    if (object.hash.size() < 2) continue;
    // A checked hash is a plain name: "xx/hash" cannot leave the objects folder.
    if (!is_sha1_hex(object.hash))
      return std::unexpected("Некорректный хеш ассета " + name + ": " + object.hash);
    object_relative_path(object.hash, relative);
    if (folders.present(relative)) {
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
      auto done = dl::download_file_checked(client, download, progress);
      if (!done) return std::unexpected(done.error());
      return {};
    });
    if (batch.size() == SPAWN_BATCH) tasks.spawn_all(std::exchange(batch, {}));
  }
  tasks.spawn_all(std::move(batch));
  auto finished = tasks.wait();
  progress.flush();
  if (auto done = dl::task_outcome(std::move(finished), "Ошибка задачи загрузки ассетов: "); !done)
    return done;
  if (!parsed->is_virtual) return {};
  return lay_out_named_assets(*parsed, objects, virtual_assets_dir(assets, index.id));
}

}  // namespace services::game::install
