/*
 * Lays one instance's overrides over the launcher settings and turns the machine's memory in bytes
 * into whole gibibytes. An override file that is absent or cannot be used leaves the launcher
 * settings as they are, so the caller gets a full record either way.
 */
#include "services/game/settings/effective.hpp"

#include <algorithm>

#include "infra/text.hpp"
#include "platform/memory.hpp"
#include "services/game/settings/instance_overrides.hpp"
#include "services/game/settings/store.hpp"

namespace services::game::settings {
namespace {

// An instance's ram_mb below this is raised to it; the launcher's own value is used as stored.
constexpr std::uint32_t kMinInstanceRamMb = 512;

}  // namespace

models::settings::Settings effective_settings_for_profile(const std::optional<std::string>& id) {
  models::settings::Settings s = load_settings_from_disk();
  if (!id || infra::text::trim(*id).empty()) return s;
  auto o = read_instance_settings_file(*id);
  if (!o) return s;
  if (o->ram_mb) s.ram_mb = std::max(*o->ram_mb, kMinInstanceRamMb);
  // Width and height are taken separately: an instance that sets only the width keeps the
  // launcher's height.
  if (o->resolution_width) s.resolution_width = o->resolution_width;
  if (o->resolution_height) s.resolution_height = o->resolution_height;
  if (o->show_console_on_launch) s.show_console_on_launch = *o->show_console_on_launch;
  if (o->close_launcher_on_game_start)
    s.close_launcher_on_game_start = *o->close_launcher_on_game_start;
  if (o->check_game_processes) s.check_game_processes = *o->check_game_processes;
  return s;
}

std::expected<std::uint64_t, std::string> memory_gb_from_bytes(std::uint64_t total_bytes) {
  // Zero is refused before the floor below, which would otherwise pass it off as 1.
  if (total_bytes == 0) return std::unexpected("Не удалось определить объём памяти системы");
  // The division rounds down: 17,000,000,000 bytes give 15, and 500 MiB would give 0 but are
  // raised to 1.
  return std::max<std::uint64_t>(total_bytes / (1ull << 30), 1);
}

std::expected<std::uint64_t, std::string> get_system_memory_gb() {
  return memory_gb_from_bytes(platform::total_memory_bytes());
}

}  // namespace services::game::settings
