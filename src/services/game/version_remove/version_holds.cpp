#include "services/game/version_remove/version_holds.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "app/game_root_lock.hpp"
#include "infra/file_lock.hpp"
#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/version_remove/version_lock_files.hpp"

namespace services::game::version_remove {
namespace {

namespace fs = std::filesystem;
using infra::UniqueFd;
using infra::file_lock::Kind;

// Every job takes the locks of its versions in the order of their names, so that two removals
// never wait for each other crosswise; ids that share a name are locked once.
std::map<std::string, std::string> by_lock_name(const std::vector<std::string>& ids) {
  std::map<std::string, std::string> names;
  for (const std::string& id : ids) names.emplace(version_lock_name(id), id);
  return names;
}

constexpr std::string_view WHAT = "версию";

std::string lock_failed(const fs::path& file, const std::string& error) {
  return infra::file_lock::failure_message(WHAT, file, error);
}

std::string removed_now(const std::string& id) { return "версия " + id + " сейчас удаляется"; }

// The game root held in place, then the folder of its version locks.
struct Start {
  std::vector<UniqueFd> locks;
  fs::path root;
};

std::expected<Start, std::string> start(const infra::file_lock::WaitWatch& watch) {
  Start out;
  out.locks.push_back(TRY(app::game_root_lock::hold_in_place(watch)));
  // Read once the root is held: it cannot move away from here meanwhile.
  out.root = TRY(services::game::settings::game_root_dir());
  std::error_code ec;
  fs::create_directories(version_locks_dir(out.root), ec);
  if (ec) return std::unexpected("Не удалось создать папку блокировок версий: " + ec.message());
  return out;
}

// Each version's lock `member` taken shared, having passed through its removal's lock: that waits
// for a removal that runs, and a removal that comes later sees the lock. No removal holds the
// removal's lock while this holds the other.
std::expected<VersionHold, std::string> held_shared(const std::vector<std::string>& version_ids,
                                                    fs::path VersionLockFiles::*member,
                                                    const infra::file_lock::WaitWatch& watch) {
  Start held = TRY(start(watch));
  for (const auto& [name, id] : by_lock_name(version_ids)) {
    const VersionLockFiles files = version_lock_files(held.root, id);
    const std::string removed = removed_now(id);
    const auto waited = [&](const fs::path& file) {
      return infra::file_lock::lock_watched(file, Kind::shared, WHAT, removed, watch);
    };
    const UniqueFd passing = TRY(waited(files.removing));
    held.locks.push_back(TRY(waited(files.*member)));
  }
  return VersionHold(std::move(held.locks));
}

// Why a removal could not hold its versions: a job holds one of them (`busy`), or a lock failed.
struct Refusal {
  std::string message;
  bool busy = false;
};

// The lock taken exclusively at once, or `busy_message` while another holds it.
std::expected<UniqueFd, Refusal> free_of_holders(const fs::path& file,
                                                 const std::string& busy_message) {
  auto taken = infra::file_lock::try_lock(file, Kind::exclusive);
  if (!taken) return std::unexpected(Refusal{lock_failed(file, taken.error())});
  if (!*taken) return std::unexpected(Refusal{busy_message, true});
  return std::move(**taken);
}

// Another removal of a version holds it only while it removes: waited for under `watch`, or,
// without one, counted as a holder that keeps the version busy.
std::expected<UniqueFd, Refusal> removal_turn(const fs::path& file, const std::string& id,
                                              const infra::file_lock::WaitWatch* watch) {
  if (!watch) return free_of_holders(file, "Версия " + id + " сейчас удаляется.");
  auto held = infra::file_lock::lock_watched(file, Kind::exclusive, WHAT, removed_now(id), *watch);
  if (!held) return std::unexpected(Refusal{std::move(held.error())});
  return std::move(*held);
}

std::expected<VersionHold, Refusal> removal_holds(const std::vector<std::string>& version_ids,
                                                  const infra::file_lock::WaitWatch& root_watch,
                                                  const infra::file_lock::WaitWatch* watch) {
  auto started = start(root_watch);
  if (!started) return std::unexpected(Refusal{std::move(started.error())});
  Start& held = *started;
  for (const auto& [name, id] : by_lock_name(version_ids)) {
    const VersionLockFiles files = version_lock_files(held.root, id);
    auto removing = removal_turn(files.removing, id, watch);
    if (!removing) return std::unexpected(std::move(removing.error()));
    held.locks.push_back(std::move(*removing));
    const std::pair<fs::path, std::string> holders[] = {
        {files.installing,
         "Версия " + id + " сейчас устанавливается. Дождитесь конца установки или отмените её."},
        {files.running,
         "Версия " + id + " используется запущенной игрой. Закройте игру и повторите удаление."}};
    for (const auto& [file, busy] : holders) {
      auto free = free_of_holders(file, busy);
      if (!free) return std::unexpected(std::move(free.error()));
      held.locks.push_back(std::move(*free));
    }
  }
  return VersionHold(std::move(held.locks));
}

}  // namespace

std::expected<VersionHold, std::string> hold_for_install(std::vector<std::string> version_ids,
                                                         const infra::file_lock::WaitWatch& watch) {
  return held_shared(version_ids, &VersionLockFiles::installing, watch);
}

std::expected<VersionHold, std::string> hold_for_launch(std::vector<std::string> version_ids,
                                                        const infra::file_lock::WaitWatch& watch) {
  return held_shared(version_ids, &VersionLockFiles::running, watch);
}

std::expected<VersionHold, std::string> hold_for_removal(std::vector<std::string> version_ids,
                                                         const infra::file_lock::WaitWatch& watch) {
  auto held = removal_holds(version_ids, watch, &watch);
  if (!held) return std::unexpected(std::move(held.error().message));
  return std::move(*held);
}

std::expected<std::optional<VersionHold>, std::string> hold_for_removal_unless_busy(
    std::vector<std::string> version_ids, const infra::file_lock::WaitWatch& watch) {
  auto held = removal_holds(version_ids, watch, nullptr);
  if (held) return std::move(*held);
  if (held.error().busy) return std::nullopt;
  return std::unexpected(std::move(held.error().message));
}

std::expected<VersionHold, std::string> hold_game_root(const infra::file_lock::WaitWatch& watch) {
  Start held = TRY(start(watch));
  return VersionHold(std::move(held.locks));
}

}  // namespace services::game::version_remove
