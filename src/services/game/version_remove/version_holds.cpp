#include "services/game/version_remove/version_holds.hpp"

#include <condition_variable>
#include <map>
#include <mutex>

namespace services::game::version_remove {
namespace {

struct Holders {
  int installs = 0;
  int removals = 0;
};

// The versions held now, by id; a version no one holds has no entry.
struct Holds {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::string, Holders, std::less<>> by_id;
};

Holds& holds() {
  static Holds all;
  return all;
}

}  // namespace

VersionHold::VersionHold(VersionHold&& other) noexcept
    : kind_(other.kind_), version_id_(std::move(other.version_id_)), held_(other.held_) {
  other.held_ = false;
}

VersionHold::~VersionHold() {
  if (!held_) return;
  Holds& all = holds();
  {
    std::lock_guard lock(all.mutex);
    const auto it = all.by_id.find(version_id_);
    if (it == all.by_id.end()) return;
    (kind_ == Kind::install ? it->second.installs : it->second.removals) -= 1;
    if (it->second.installs == 0 && it->second.removals == 0) all.by_id.erase(it);
  }
  all.released.notify_all();
}

VersionHold hold_for_install(std::string_view version_id) {
  Holds& all = holds();
  std::unique_lock lock(all.mutex);
  all.released.wait(lock, [&] {
    const auto it = all.by_id.find(version_id);
    return it == all.by_id.end() || it->second.removals == 0;
  });
  all.by_id[std::string(version_id)].installs += 1;
  return VersionHold(VersionHold::Kind::install, std::string(version_id));
}

std::expected<VersionHold, std::string> hold_for_removal(std::string_view version_id) {
  Holds& all = holds();
  std::lock_guard lock(all.mutex);
  Holders& holders = all.by_id[std::string(version_id)];
  if (holders.installs > 0)
    return std::unexpected("Версия " + std::string(version_id) +
                           " сейчас устанавливается. Дождитесь конца установки или отмените её.");
  holders.removals += 1;
  return VersionHold(VersionHold::Kind::removal, std::string(version_id));
}

}  // namespace services::game::version_remove
