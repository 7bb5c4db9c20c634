/*
 * Gives an instance its folder's name when the list already shows its own name for another one.
 * The list is loaded afresh, and the config is read again so that only its name changes.
 */
#include "services/game/profiles/shown_name.hpp"

#include <algorithm>
#include <filesystem>

#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/catalogue.hpp"
#include "services/game/profiles/config_file.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

std::expected<void, std::string> tell_apart_by_folder(
    models::profile::InstanceProfileSummary& summary) {
  const auto listed = TRY(load_all_instance_profiles());
  const bool shown_twice = std::ranges::any_of(listed, [&](const auto& other) {
    // The new instance may be in the list itself, so its own id is left out. Names must match
    // exactly, letter case included.
    return other.id != summary.id && other.name == summary.name;
  });
  if (!shown_twice) return {};
  const fs::path folder = summary.directory;
  const std::string name = folder.filename().string();
  if (name.empty() || name == summary.name || !infra::utf8::is_valid(name)) return {};
  const fs::path config_path = folder / "config.json";
  auto config = TRY(read_instance_config(config_path));
  config.name = name;
  // The config is written first: if that fails, the summary keeps the name that is still stored.
  TRY(write_instance_config(config_path, config));
  summary.name = name;
  return {};
}

}  // namespace services::game::profiles
