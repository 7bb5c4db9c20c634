/*
 * Every lock here is taken on one file, whose folder is made first: shared for jobs, exclusive for
 * a move, so jobs run side by side while a move and a job shut each other out. The caller must
 * keep the returned descriptor for as long as it needs the lock.
 */
#include "app/game_root_lock.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"
#include "infra/try.hpp"

namespace app::game_root_lock {
namespace {

namespace fs = std::filesystem;
using infra::file_lock::Kind;

std::expected<fs::path, std::string> lock_file() {
  const fs::path data = TRY(paths::launcher_data_dir());
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) return std::unexpected("Не удалось создать папку данных: " + ec.message());
  return data / "game-root.lock";
}

constexpr std::string_view WHAT = "папку игры";

// An error means the lock could not be tried, an empty optional that it is held in a conflicting
// way, so callers can tell a busy root from a fault.
std::expected<std::optional<infra::UniqueFd>, std::string> tried(Kind kind) {
  const fs::path file = TRY(lock_file());
  auto held = infra::file_lock::try_lock(file, kind);
  if (!held) return std::unexpected(infra::file_lock::failure_message(WHAT, file, held.error()));
  return held;
}

}  // namespace

std::expected<infra::UniqueFd, std::string> hold_in_place(
    const infra::file_lock::WaitWatch& watch) {
  const fs::path file = TRY(lock_file());
  return infra::file_lock::lock_watched(file, Kind::shared, WHAT, "папка игры сейчас переносится",
                                        watch);
}

std::expected<std::optional<infra::UniqueFd>, std::string> try_hold_in_place() {
  return tried(Kind::shared);
}

std::expected<std::optional<infra::UniqueFd>, std::string> try_hold_for_move() {
  return tried(Kind::exclusive);
}

}  // namespace app::game_root_lock
