#include "services/game/version_remove/version_holds.hpp"

#include <algorithm>
#include <map>
#include <system_error>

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

std::expected<UniqueFd, std::string> locked(const fs::path& file, Kind kind) {
  auto held = infra::file_lock::lock(file, kind);
  if (!held) return std::unexpected(lock_failed(file, held.error()));
  return held;
}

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

}  // namespace

std::expected<VersionHold, std::string> hold_for_install(std::vector<std::string> version_ids,
                                                         const infra::file_lock::WaitWatch& watch) {
  Start held = TRY(start(watch));
  for (const auto& [name, id] : by_lock_name(version_ids)) {
    const VersionLockFiles files = version_lock_files(held.root, id);
    const std::string removed = "версия " + id + " сейчас удаляется";
    const auto waited = [&](const fs::path& file) {
      return infra::file_lock::lock_watched(file, Kind::shared, WHAT, removed, watch);
    };
    // Passing the removal's lock waits for a removal that runs; a removal that comes later sees
    // this installation's lock. No removal holds that one while this holds the first.
    const UniqueFd passing = TRY(waited(files.removing));
    held.locks.push_back(TRY(waited(files.installing)));
  }
  return VersionHold(std::move(held.locks));
}

std::expected<VersionHold, std::string> hold_for_removal(std::vector<std::string> version_ids) {
  Start held = TRY(start({}));
  for (const auto& [name, id] : by_lock_name(version_ids)) {
    const VersionLockFiles files = version_lock_files(held.root, id);
    // Another removal of this version holds it only while it removes.
    held.locks.push_back(TRY(locked(files.removing, Kind::exclusive)));
    auto installing = infra::file_lock::try_lock(files.installing, Kind::exclusive);
    if (!installing) return std::unexpected(lock_failed(files.installing, installing.error()));
    if (!*installing)
      return std::unexpected("Версия " + id +
                             " сейчас устанавливается. Дождитесь конца установки или отмените её.");
    held.locks.push_back(std::move(**installing));
  }
  return VersionHold(std::move(held.locks));
}

}  // namespace services::game::version_remove
