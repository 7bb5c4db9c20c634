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

std::string failed(const fs::path& file, const std::string& error) {
  return "Не удалось заблокировать " + file.string() + ": " + error;
}

}  // namespace

std::expected<infra::UniqueFd, std::string> hold_in_place() {
  const fs::path file = TRY(lock_file());
  auto held = infra::file_lock::lock(file, Kind::shared);
  if (!held) return std::unexpected(failed(file, held.error()));
  return held;
}

std::expected<std::optional<infra::UniqueFd>, std::string> try_hold_for_move() {
  const fs::path file = TRY(lock_file());
  auto held = infra::file_lock::try_lock(file, Kind::exclusive);
  if (!held) return std::unexpected(failed(file, held.error()));
  return held;
}

}  // namespace app::game_root_lock
