/*
 * Copies an instance's folder into a newly created instance. duplicate_profile holds the source
 * for reading, creates the new instance with the source's version, loader, icon and settings, then
 * has fill_or_remove run the copy and write the final config. The copying is done by
 * copy_dir_filtered through a Copy, whose folder and entry call each other down the tree and share
 * the chain of open folders. With a meter the tree is walked twice, so the total is known before
 * the first file is copied.
 */
#include "services/game/profile_tools/duplicate.hpp"

#include <algorithm>
#include <system_error>

#include "infra/file_lock.hpp"
#include "infra/folder_id.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_copy.hpp"
#include "infra/fs_query.hpp"
#include "infra/temp_file.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "services/game/copy_progress.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profile_tools {

namespace fs = std::filesystem;
using models::profile::InstanceProfileSummary;
using models::profile::InstanceSettings;

namespace {

// The copy walks the tree twice with the same rules: first adding up what it will copy
// (`meter` null, `count` filled), then copying it, each chunk told to the meter.
struct Copy {
  // The folder being written to. entry does not enter it, so a destination inside the source is
  // not copied into itself.
  std::optional<infra::FolderId> destination;
  // The folders from the source down to the one being read. entry pushes before it descends and
  // pops after, so two links to one folder are both copied, while a link back to a parent is not
  // entered.
  std::vector<infra::FolderId> chain;
  infra::CopyMeter* meter = nullptr;
  infra::CopyCount count;
  bool measuring = false;

  std::expected<void, std::string> folder(const fs::path& source, const fs::path& target,
                                          const std::vector<std::string>& leave_out) {
    std::error_code ec;
    if (!measuring) fs::create_directories(target, ec);
    if (ec)
      return std::unexpected("Не удалось создать папку " + target.string() + ": " + ec.message());
    fs::directory_iterator it(source, ec);
    if (ec) return std::unexpected("Ошибка чтения " + source.string() + ": " + ec.message());
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::path name = it->path().filename();
      // The lossy text serves only the comparison with leave_out; the target keeps the name's
      // original bytes.
      const std::string text = infra::utf8::to_lossy(name.string());
      if (std::ranges::any_of(leave_out, [&](const std::string& l) {
            return infra::text::equals_ascii_ci(text, l);
          }))
        continue;
      TRY(entry(it->path(), target / name));
    }
    if (ec) return std::unexpected("Ошибка чтения " + source.string() + ": " + ec.message());
    return {};
  }

  std::expected<void, std::string> entry(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // fs::status follows links: a linked file or folder is copied by its content, and a dangling
    // link is neither kind and is skipped.
    const auto status = fs::status(source, ec);
    if (fs::is_directory(status)) {
      const auto id = infra::folder_id(source);
      if (!id || id == destination || std::ranges::find(chain, *id) != chain.end()) return {};
      chain.push_back(*id);
      // leave_out is not passed down: with "logs" in it, a top-level "logs" is left out but
      // "config/logs" is copied.
      auto done = folder(source, target, {});
      chain.pop_back();
      return done;
    }
    // The program's own temporary files (a download in progress) are no part of the copy.
    if (!fs::is_regular_file(status) || infra::is_temporary_file_name(source.filename().native()))
      return {};
    if (measuring) {
      const auto size = fs::file_size(source, ec);
      // A file whose size cannot be read adds 0 bytes but still one file, so measuring does not
      // fail on it.
      count.bytes += ec ? 0 : size;
      count.files += 1;
      return {};
    }
    if (meter && meter->cancelled()) return std::unexpected(std::string(infra::COPY_CANCELLED));
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      return std::unexpected("Не удалось создать папку " + target.parent_path().string() + ": " +
                             ec.message());
    if (auto copied = infra::fs_copy::copy_file_replacing(source, target, meter); !copied) {
      // The cancel's text goes up without a prefix, the same as from the check before the copy, so
      // a cancel reads alike wherever it strikes.
      if (copied.error() == infra::COPY_CANCELLED) return copied;
      return std::unexpected("Не удалось скопировать " + source.string() + " → " + target.string() +
                             ": " + copied.error());
    }
    return {};
  }
};

// A missing, unreadable or unparsable settings.json gives nullopt, and the new instance is created
// without initial settings. The file itself is still copied later, as duplicate_profile does not
// leave it out.
std::optional<InstanceSettings> settings_of(const fs::path& folder) {
  if (!infra::fs_query::is_file(folder / "settings.json")) return std::nullopt;
  auto text = infra::fs_atomic::read_to_string_with_backup(folder / "settings.json");
  if (!text) return std::nullopt;
  auto settings = json::read<InstanceSettings>(*text);
  return settings ? std::optional(std::move(*settings)) : std::nullopt;
}

}  // namespace

std::expected<void, std::string> copy_dir_filtered(const fs::path& source,
                                                   const fs::path& destination,
                                                   const std::vector<std::string>& leave_out,
                                                   infra::CopyMeter* meter) {
  std::error_code ec;
  // A source that is missing or no folder counts as success with nothing copied.
  if (!fs::is_directory(source, ec)) return {};
  Copy copy;
  if (auto id = infra::folder_id(source)) copy.chain.push_back(*id);
  // Created before its id is taken, since a folder that does not exist has none. A failure is not
  // checked here: the copying pass tries the same creation again and reports it.
  fs::create_directories(destination, ec);
  copy.destination = infra::folder_id(destination);
  if (meter) {
    copy.measuring = true;
    TRY(copy.folder(source, destination, leave_out));
    copy.measuring = false;
    meter->set_total(copy.count);
    meter->report_now();
    copy.meter = meter;
  }
  TRY(copy.folder(source, destination, leave_out));
  if (meter) meter->report_now();
  return {};
}

std::string duplicate_name(std::string_view source_name,
                           const std::optional<std::string>& copy_word) {
  const std::string_view word = copy_word ? infra::text::trim(*copy_word) : std::string_view();
  // "Vanilla" with " copy " gives "Vanilla (copy)"; with "   " the trimmed word is empty and the
  // name is "Vanilla (копия)".
  return std::string(source_name) + " (" + std::string(word.empty() ? "копия" : word) + ")";
}

std::expected<InstanceProfileSummary, std::string> duplicate_profile(
    app::EventSink& events, std::string_view profile_id,
    const std::optional<std::string>& copy_word) {
  // The source stays in place and unchanged while it is copied, and the copy is written whole
  // before another writer may change it. A writer that keeps the source refuses the copy after a
  // brief wait.
  const auto brief = infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE);
  const auto source_hold = TRY(game::settings::hold_instance_for_reading(profile_id, brief));
  const fs::path source = TRY(profiles::existing_instance_folder(profile_id));
  const auto config = TRY(profiles::read_instance_config(source / "config.json"));
  std::optional<std::string> icon;
  const fs::path source_icon = source / "icon.png";
  if (infra::fs_query::is_file(source_icon) && infra::utf8::is_valid(source_icon.string()))
    icon = source_icon.string();

  auto created = TRY(profiles::create_held_profile({.name = duplicate_name(config.name, copy_word),
                                                    .game_version = config.game_version,
                                                    .loader = config.loader,
                                                    .loader_version = config.loader_version,
                                                    .icon_source_path = icon,
                                                    .initial_settings = settings_of(source)},
                                                   brief));
  // Taken before created is moved into fill_or_remove; the lambda needs the new id and name.
  const InstanceProfileSummary summary = created.summary;
  // The copy keeps the config its creation wrote (its own id) throughout: the source's config
  // and its backup are never copied, so a copy cut short never claims the source's id. A copy
  // that fails (a full disk) is removed again.
  return profiles::fill_or_remove(
      std::move(created),
      [&](const fs::path& target) -> std::expected<InstanceProfileSummary, std::string> {
        auto meter = copy_progress::job_meter(events, "duplicate", std::string(profile_id));
        TRY(copy_dir_filtered(
            source, target,
            {"logs", "crash-reports", ".cache", "cache", "config.json", "config.json.bak"},
            &meter));
        // Starts from the source's config so that fields not set below carry over, then replaces
        // what belongs to one instance: id, name, creation time and play time.
        auto copied = config;
        copied.id = summary.id;
        copied.name = summary.name;
        copied.created_at = profiles::unix_seconds_now();
        copied.play_time_seconds = 0;
        copied.last_played_at = std::nullopt;
        // The source's config may name the source's own icon, so a copied icon.png is entered
        // under its new path; a path that is not UTF-8 leaves the field empty.
        if (infra::fs_query::is_file(target / "icon.png"))
          copied.icon_path = infra::utf8::is_valid((target / "icon.png").string())
                                 ? std::optional((target / "icon.png").string())
                                 : std::nullopt;
        TRY(profiles::write_instance_config(target / "config.json", copied));
        // The backup that writing made is only the creation's first config.
        std::error_code ec;
        fs::remove(infra::fs_atomic::backup_path_for(target / "config.json"), ec);
        return profiles::instance_profile_summary_for_dir(copied, target);
      });
}

}  // namespace services::game::profile_tools
