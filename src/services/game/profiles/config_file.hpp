#pragma once
// An instance's config.json: reading with the repair from its ".bak" copy, writing, the
// presence test, and the rule that decides which ids may name an instance folder at all.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "models/profile.hpp"

namespace services::game::profiles {

// True for a single plain name (not empty, no separator, not "." or ".."). Any other id names
// no instance, so it can never lead an operation outside the instances root.
bool is_plain_instance_id(std::string_view id);

// What a lookup is for. A command that changes or removes the instance is refused where two
// folders claim its id (settings::instance_dir_to_change) rather than given either of them.
enum class Lookup { to_read, to_change };

// The folder of an instance id (settings::instance_dir), or none for an id that is not a
// plain name. The folder may not exist; callers test it.
std::expected<std::optional<std::filesystem::path>, std::string> find_instance_dir(
    std::string_view id, Lookup lookup = Lookup::to_read);

// The folder of the id when it is a directory; otherwise "Папка сборки не найдена".
std::expected<std::filesystem::path, std::string> existing_instance_folder(
    std::string_view id, Lookup lookup = Lookup::to_read);

// The folder holds an instance when config.json or config.json.bak can be looked at.
bool has_instance_config(const std::filesystem::path& folder);

// The record of `config_path`; when that is unusable, the backup's record, which is then
// written back over the primary (the outcome of that repair is ignored).
std::expected<models::profile::InstanceConfig, std::string> read_instance_config(
    const std::filesystem::path& config_path);

// Pretty-printed and stored with write_atomic, which keeps the previous file as ".bak".
std::expected<void, std::string> write_instance_config(
    const std::filesystem::path& config_path, const models::profile::InstanceConfig& config);

// Whole Unix seconds now; 0 when the clock is before 1970.
std::uint64_t unix_seconds_now();

}  // namespace services::game::profiles
