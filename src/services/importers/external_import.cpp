#include "services/importers/external_import.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "infra/file_lock.hpp"
#include "infra/fs_copy.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "models/events.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/consolidate.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/importers/fs_probe.hpp"
#include "services/importers/instance_meta.hpp"
#include "services/importers/resolve.hpp"

namespace services::importers {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using models::profile::InstanceProfileSummary;

namespace {

constexpr const char* kInstanceMissing = "Папка инстанса не найдена";

bool blank(const std::optional<std::string>& s) { return !s || infra::text::trim(*s).empty(); }

// The given text when it is not blank, else the fallback; the given text is kept untrimmed.
std::string chosen(const std::optional<std::string>& given, const std::optional<std::string>& meta,
                   std::string_view fallback) {
  if (!blank(given)) return *given;
  return meta.value_or(std::string(fallback));
}

bool is_top_level_config(std::string_view name) {
  for (const char* skipped :
       {"config.json", "settings.json", "config.json.bak", "settings.json.bak"})
    if (infra::text::equals_ascii_ci(name, skipped)) return true;
  return false;
}

// This launcher's instances folder with links resolved, when it can be told.
std::optional<fs::path> resolved_instances_root() {
  auto root = services::game::settings::instances_root_dir();
  if (!root) return std::nullopt;
  std::error_code ec;
  fs::path instances = fs::weakly_canonical(*root, ec);
  if (ec) return std::nullopt;
  return instances;
}

// Refuses a folder (the source, or a folder a link in it leads to) that holds this launcher's
// instances folder or is it: copying from there would copy the new instance into itself until
// the disk is full. The message shows the folder as it was reached.
std::expected<void, std::string> refuse_instances_holder(const fs::path& folder,
                                                         const std::optional<fs::path>& instances) {
  if (!instances) return {};
  std::error_code ec;
  const fs::path resolved = fs::canonical(folder, ec);
  if (ec) return {};
  if (std::mismatch(resolved.begin(), resolved.end(), instances->begin(), instances->end()).first !=
      resolved.end())
    return {};
  return std::unexpected("Папка инстанса содержит папку сборок этого лаунчера: " + folder.string());
}

// A source that is one of this launcher's own instances (its folder, or a folder in it) is held
// as that instance's reader while it is copied, so that no writer moves or changes it meanwhile.
std::expected<std::optional<services::game::settings::InstanceHold>, std::string> hold_own_source(
    const fs::path& source, const std::optional<fs::path>& instances,
    const infra::file_lock::WaitWatch& watch) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(source, ec);
  if (!instances || ec) return std::nullopt;
  const fs::path inside = resolved.lexically_relative(*instances);
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
  const auto config = profiles::read_instance_config(*instances / *inside.begin() / "config.json");
  if (!config) return std::nullopt;
  return TRY(services::game::settings::hold_instance_for_reading(config->id, watch));
}

std::expected<void, std::string> copy_and_lay_out(app::EventSink& events, const fs::path& source,
                                                  const fs::path& folder,
                                                  const std::string& game_version) {
  emit_progress(events, "copy", std::nullopt, std::nullopt, std::nullopt);
  TRY(copy_instance_payload(source, folder));
  emit_progress(events, "layout", std::nullopt, std::nullopt, std::nullopt);
  return profiles::consolidate_profile_game_content(folder, game_version);
}

}  // namespace

void emit_progress(app::EventSink& events, std::string_view phase,
                   std::optional<std::uint32_t> current, std::optional<std::uint32_t> total,
                   std::optional<std::string> message) {
  models::events::ExternalImportProgressPayload payload;
  payload.phase = std::string(phase);
  payload.current = current;
  payload.total = total;
  payload.message = std::move(message);
  events.emit(payload.event_name, models::events::to_json(payload));
}

std::expected<void, std::string> copy_instance_payload(const fs::path& source,
                                                       const fs::path& destination) {
  if (!infra::fs_query::is_folder(source)) return std::unexpected(kInstanceMissing);
  const infra::fs_copy::FolderLinkCheck check_link =
      [instances = resolved_instances_root()](const fs::path& folder) {
        return refuse_instances_holder(folder, instances);
      };
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected("Не удалось прочитать папку инстанса: " + ec.message());
  std::vector<std::string> names;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    // Names are copied as the raw bytes they are; the readable form only serves comparisons.
    const fs::path from = it->path();
    if (!is_top_level_config(lossy_name_of(from))) names.push_back(from.filename().native());
  }
  if (ec) return std::unexpected("Ошибка чтения папки инстанса: " + ec.message());
  // No two spellings of one name become one file on a disk that takes them for one (FAT,
  // exFAT): the copy is refused, naming both, before the second would replace the first.
  TRY(infra::fs_copy::check_names_kept_apart(source, destination, names));
  for (const std::string& name : names) {
    const fs::path from = source / name;
    if (infra::fs_query::is_folder(from)) TRY(check_link(from));
    TRY(infra::fs_copy::copy_entry(from, destination / name, check_link,
                                   infra::fs_copy::Spellings::kept_apart));
  }
  return {};
}

std::expected<InstanceProfileSummary, std::string> import_selected_external_instance(
    app::EventSink& events, const ExternalImportRequest& request) {
  const fs::path source{request.instance_path};
  if (!infra::fs_query::is_folder(source)) return std::unexpected(kInstanceMissing);
  const auto instances = resolved_instances_root();
  TRY(refuse_instances_holder(source, instances));
  if (!blank(request.base_path))
    TRY(normalize_launcher_path(request.launcher_type, infra::text::trim(*request.base_path)));

  const auto brief = infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE);
  const auto source_hold = TRY(hold_own_source(source, instances, brief));
  emit_progress(events, "start", std::nullopt, std::nullopt, std::nullopt);
  const InstanceLoaderMeta meta = read_instance_loader_meta(request.launcher_type, source);

  const std::string name = chosen(request.display_name, meta.name, "Imported profile");
  const bool version_given = !blank(request.game_version) &&
                             !infra::text::equals_ascii_ci(*request.game_version, "unknown");
  const std::string game_version =
      version_given ? *request.game_version : meta.game_version.value_or("unknown");
  const std::string loader = chosen(request.loader, meta.loader, "vanilla");

  // Held from its creation while it is filled, and let go before a failed one is removed.
  auto held = TRY(
      profiles::create_held_profile({.name = name,
                                     .game_version = game_version,
                                     .loader = loader,
                                     .loader_version = meta.loader_version,
                                     .icon_source_path = request.icon_path,
                                     .initial_settings = std::nullopt},
                                    infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  const InstanceProfileSummary created = held.summary;
  auto filled = [&]() -> std::expected<void, std::string> {
    const auto hold = std::move(held.hold);
    const fs::path folder = TRY(services::game::settings::instance_dir(created.id));
    return copy_and_lay_out(events, source, folder, game_version);
  };
  if (auto done = filled(); !done) {
    if (!profiles::delete_profile(created.id)) {
      // Nothing more to do: the user is told why the import failed, not why cleaning up did.
    }
    emit_progress(events, "error", std::nullopt, std::nullopt, done.error());
    return std::unexpected(done.error());
  }
  emit_progress(events, "done", 1, 1, std::nullopt);
  return created;
}

}  // namespace services::importers
