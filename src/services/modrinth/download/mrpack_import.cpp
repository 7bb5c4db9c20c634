#include "services/modrinth/download/mrpack_import.hpp"

#include <cstdio>
#include <system_error>

#include "infra/file_lock.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/cache.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/profiles/shown_name.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/file_path.hpp"
#include "services/modrinth/download/mrpack_archive.hpp"

namespace services::modrinth::download {
namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;

std::expected<fs::path, std::string> existing_mrpack(std::string_view argument) {
  const fs::path path = resolve_file_path(argument);
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (path.empty() || ec || status.type() == fs::file_type::not_found)
    return std::unexpected(std::string("Файл .mrpack не найден"));
  return path;
}

std::string instance_name(const MrpackIndex& index, const fs::path& archive) {
  if (index.name && !infra::text::trim(*index.name).empty()) return *index.name;
  const std::string stem = archive.stem().string();
  if (!stem.empty() && infra::utf8::is_valid(stem)) return stem;
  return "Modpack";
}

// The pack's index, with the archive closed again before the overrides are unpacked: an open
// archive holds its whole directory in memory, so two at once would cost twice that.
std::expected<std::optional<std::string>, std::string> index_text_of(const fs::path& archive) {
  auto reader = TRY(open_mrpack(archive));
  return find_index_text(reader);
}

// One pass over the archive for the files under `folder`.
std::expected<void, std::string> extract_overrides(const fs::path& archive,
                                                   const fs::path& instance_dir,
                                                   std::string_view folder,
                                                   infra::unpack::Writer& writer) {
  auto reader = TRY(open_mrpack(archive));
  for (;;) {
    TRY(check_download_cancelled());
    auto entry = reader.next();
    if (!entry) return std::unexpected("Ошибка чтения entry .mrpack: " + entry.error());
    if (!*entry) return {};
    TRY(extract_if_override(reader, **entry, instance_dir, folder, writer));
  }
}

std::expected<Summary, std::string> completed_summary(Summary summary, const fs::path& folder) {
  const fs::path icon = folder / "icon.png";
  std::error_code ec;
  if (fs::exists(icon, ec)) {
    const std::string text = icon.string();
    summary.icon_path = infra::utf8::is_valid(text) ? std::optional(text) : std::nullopt;
  }
  TRY(profiles::fill_content_totals(summary, folder));
  return summary;
}

// The overrides and the files of a new instance; any failure here is undone by the caller.
std::expected<MrpackFilesOutcome, std::string> fill_new_instance(app::EventSink& events,
                                                                 const fs::path& archive,
                                                                 const MrpackIndex& index,
                                                                 const std::string& id,
                                                                 const fs::path& folder) {
  send_progress(events, "overrides");
  {
    infra::unpack::Writer overrides(TRY(mrpack_budget(archive)), folder);
    TRY(extract_overrides(archive, folder, OVERRIDES, overrides));
    TRY(extract_overrides(archive, folder, CLIENT_OVERRIDES, overrides));
    TRY(check_index_names(index, folder, overrides));
    overrides.commit();
  }
  return download_index_files(events, index, id, folder);
}

void remove_failed_instance(const std::string& id) {
  if (auto removed = profiles::delete_profile(id); !removed)
    std::fprintf(stderr, "[Mrpack] не удалось удалить незавершённую сборку %s: %s\n", id.c_str(),
                 removed.error().c_str());
}

}  // namespace

std::expected<void, std::string> check_download_cancelled() {
  if (game::runtime::download_cancelled()) return game::runtime::downloads::cancelled();
  return {};
}

std::expected<MrpackFilesOutcome, std::string> import_mrpack(app::EventSink& events,
                                                             std::string_view profile_id,
                                                             std::string_view mrpack_path) {
  send_progress(events, "start");
  // The instance is held for the whole import, its folder found once the hold is had.
  const auto hold = TRY(game::settings::hold_instance(
      profile_id, game::job_waits::hold_wait(events, "modpack", std::string(profile_id))));
  const fs::path folder = TRY(game::settings::instance_dir(profile_id));
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::unexpected(std::string("Папка сборки не найдена"));
  const fs::path archive = TRY(existing_mrpack(mrpack_path));
  // The overrides stay only once the pack has proved whole: a refused or broken pack leaves the
  // instance as it was.
  infra::unpack::Writer overrides(TRY(mrpack_budget(archive)), folder);
  send_progress(events, "overrides");
  std::optional<std::string> index_text;
  {
    // Closed before the next pass opens the archive again: an open archive holds its whole
    // directory in memory.
    auto reader = TRY(open_mrpack(archive));
    for (;;) {
      TRY(check_download_cancelled());
      auto entry = reader.next();
      if (!entry) return std::unexpected("Ошибка чтения entry .mrpack: " + entry.error());
      if (!*entry) break;
      if ((*entry)->name == INDEX_NAME)
        index_text = TRY(read_index_text(reader));
      else
        TRY(extract_if_override(reader, **entry, folder, OVERRIDES, overrides));
    }
  }
  TRY(extract_overrides(archive, folder, CLIENT_OVERRIDES, overrides));
  if (!index_text) {
    overrides.commit();
    return MrpackFilesOutcome{};
  }
  const MrpackIndex index = TRY(parse_index(*index_text));
  TRY(check_index_files(index));
  TRY(check_index_space(index, folder));
  TRY(check_index_bounds(index));
  TRY(check_index_names(index, folder, overrides));
  overrides.commit();
  return download_index_files(events, index, profile_id, folder);
}

std::expected<MrpackImported, std::string> import_mrpack_as_new_profile(
    app::EventSink& events, std::string_view mrpack_path,
    const std::optional<std::string>& icon_url) {
  send_progress(events, "start");
  const fs::path archive = TRY(existing_mrpack(mrpack_path));
  const auto index_text = TRY(index_text_of(archive));
  if (!index_text) return std::unexpected(std::string("В .mrpack нет modrinth.index.json"));
  const MrpackIndex index = TRY(parse_index(*index_text));
  TRY(check_index_files(index));
  TRY(check_index_space(index, TRY(game::settings::instances_root_dir())));
  TRY(check_index_bounds(index));
  const GameAndLoader game = mrpack_game_version_and_loader(index.dependencies);

  auto held = TRY(
      profiles::create_held_profile({.name = instance_name(index, archive),
                                     .game_version = game.game_version,
                                     .loader = game.loader,
                                     .loader_version = game.loader_version,
                                     .icon_source_path = {},
                                     .initial_settings = {}},
                                    infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  Summary created = held.summary;
  // From here on the instance exists: whatever fails removes it again, so no half-made
  // instance is ever listed. It is held from its creation until it is filled, and let go
  // before its icon is stored, which takes the writer's turn of its own.
  auto filled = [&]() -> std::expected<MrpackImported, std::string> {
    auto hold = std::move(held.hold);
    const fs::path folder = TRY(game::settings::instance_dir(created.id));
    TRY(profiles::tell_apart_by_folder(created));
    MrpackFilesOutcome files = TRY(fill_new_instance(events, archive, index, created.id, folder));
    hold = {};
    std::error_code ec;
    if (icon_url && !fs::exists(folder / "icon.png", ec)) {
      // The icon is a nicety: the pack is imported whether or not it arrives.
      if (auto icon = save_profile_icon_from_url(created.id, *icon_url); !icon)
        std::fprintf(stderr, "[Mrpack] %s\n", icon.error().c_str());
    }
    return MrpackImported{TRY(completed_summary(created, folder)), std::move(files)};
  }();
  if (!filled) remove_failed_instance(created.id);
  return filled;
}

}  // namespace services::modrinth::download
