/*
 * Merges JSON patches into an instance's settings.json and loads that record for the selected
 * instance. An update takes the instance's hold, finds its folder, reads the current record,
 * merges the patch in memory and replaces the file, in that order. The merge touches no disk and
 * gets the record by value, so a refused patch leaves the stored settings as they were. Both the
 * update and the load read through one helper, which answers an empty record for an instance that
 * has no settings yet.
 */
#include "services/game/profiles/instance_settings.hpp"

#include <filesystem>
#include <limits>
#include <system_error>

#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "models/java.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;
using models::profile::InstanceSettings;

namespace {

// "Некорректное значение {key}: {value} (нужно целое число от 0 до 4294967295)"
std::string not_a_u32(std::string_view key, const nlohmann::json& v) {
  // The replace handler matters here: a string value with broken UTF-8 would make dump throw,
  // while this function has to return a message.
  return "Некорректное значение " + std::string(key) + ": " +
         v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         " (нужно целое число от 0 до " +
         std::to_string(std::numeric_limits<std::uint32_t>::max()) + ")";
}

// A non-negative JSON integer as an unsigned 32-bit value; none for any other value. A number
// past 32 bits is refused rather than cut to its low bits, which would store another value.
std::expected<std::optional<std::uint32_t>, std::string> u32_value(std::string_view key,
                                                                   const nlohmann::json& v) {
  // Floats, strings, booleans and null end here, so 2.5 and "4096" both give none rather than an
  // error.
  if (!v.is_number_integer()) return std::nullopt;
  // The library keeps signed and unsigned integers apart, and a signed one may still be positive.
  // Its sign is therefore tested before the cast below, which would turn -1 into a huge number.
  if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0) return std::nullopt;
  const std::uint64_t n = v.is_number_unsigned()
                              ? v.get<std::uint64_t>()
                              : static_cast<std::uint64_t>(v.get<std::int64_t>());
  // 4294967295 still passes; 4294967296 is an error rather than none, so a caller can tell a
  // number that is too large from a value of another kind.
  if (n > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(not_a_u32(key, v));
  return static_cast<std::uint32_t>(n);
}

// Where the read fails, the message names the settings file; `read_fail` and `parse_fail`
// carry the caller's wording.
std::expected<InstanceSettings, std::string> read_settings_file(const fs::path& file,
                                                                std::string_view read_fail,
                                                                std::string_view parse_fail) {
  // The backup is looked for as well: with the main file gone but a backup left, answering an
  // empty record would let the next update overwrite settings that can still be read.
  if (!infra::fs_query::exists(file) &&
      !infra::fs_query::exists(infra::fs_atomic::backup_path_for(file)))
    return InstanceSettings{};
  auto text = infra::fs_atomic::read_to_string_with_backup(file);
  if (!text) return std::unexpected(std::string(read_fail) + file.string());
  auto parsed = json::read<InstanceSettings>(*text);
  if (!parsed) return std::unexpected(std::string(parse_fail) + parsed.error());
  return std::move(*parsed);
}

}  // namespace

std::expected<InstanceSettings, std::string> merge_instance_settings_patch(
    InstanceSettings record, const nlohmann::json& patch) {
  // A patch that is no object, null included, changes nothing and is no error.
  if (!patch.is_object()) return record;
  const auto has = [&](const char* key) { return patch.contains(key); };

  // ram_mb cannot be cleared through a patch: null keeps it, and a value that is no memory
  // size refuses the whole patch.
  if (has("ram_mb") && !patch["ram_mb"].is_null()) {
    // Two refusals meet here: a number above 32 bits already returns from TRY, while -1, 2.5 or
    // "4096" come back as none and are refused on the next line with the same message.
    auto v = TRY(u32_value("ram_mb", patch["ram_mb"]));
    if (!v) return std::unexpected(not_a_u32("ram_mb", patch["ram_mb"]));
    record.ram_mb = v;
  }
  // A present key that holds no string, such as null, clears the arguments; an absent key keeps
  // them.
  if (has("jvm_args"))
    record.jvm_args = patch["jvm_args"].is_string()
                          ? std::optional(patch["jvm_args"].get<std::string>())
                          : std::nullopt;
  // The field is reset before parsing, so both null and an object that does not parse leave it
  // empty instead of keeping the old value.
  if (has("java_settings")) {
    const auto& v = patch["java_settings"];
    record.java_settings.reset();
    if (!v.is_null())
      if (auto java = json::read<models::java::JavaSettings>(v.dump()))
        record.java_settings = *java;
  }
  // Unlike ram_mb, none is stored as it comes: null, a string or a negative number clears the
  // field, and a number above 32 bits refuses the patch.
  if (has("resolution_width"))
    record.resolution_width = TRY(u32_value("resolution_width", patch["resolution_width"]));
  if (has("resolution_height"))
    record.resolution_height = TRY(u32_value("resolution_height", patch["resolution_height"]));
  // Null or any other non-boolean leaves the flag as it was, so a patch can switch these flags but
  // not clear them.
  const auto set_bool = [&](const char* key, std::optional<bool>& field) {
    if (has(key) && patch[key].is_boolean()) field = patch[key].get<bool>();
  };
  set_bool("show_console_on_launch", record.show_console_on_launch);
  set_bool("close_launcher_on_game_start", record.close_launcher_on_game_start);
  set_bool("check_game_processes", record.check_game_processes);
  return record;
}

std::expected<void, std::string> update_profile_settings(std::string_view id,
                                                         const nlohmann::json& patch) {
  // Held until the function returns, so the read, merge and write are one step for other writers
  // that take the hold; without it, two patches could read the same record and the later write
  // would drop the earlier change.
  const auto hold = TRY(services::game::settings::hold_instance(id));
  // An id that names no instance creates nothing.
  auto dir = TRY(existing_instance_folder(id));
  const fs::path file = dir / "settings.json";

  auto record = TRY(
      read_settings_file(file, "Ошибка чтения settings.json: ", "Ошибка разбора settings.json: "));
  // Merged before the disk is touched, so a refused value leaves the file unchanged.
  const InstanceSettings merged = TRY(merge_instance_settings_patch(std::move(record), patch));

  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку для settings.json: " + ec.message());
  if (auto w = infra::fs_atomic::write_atomic(file, json::write_pretty(merged)); !w)
    return std::unexpected("Не удалось записать settings.json: " + w.error());
  return {};
}

std::expected<std::optional<std::pair<std::string, InstanceSettings>>, std::string>
load_selected_instance_settings() {
  using Answer = std::optional<std::pair<std::string, InstanceSettings>>;
  auto id = read_selected_profile_id();
  // No selection is an empty answer and not an error. The id goes back with the record, so the
  // caller knows whose settings these are.
  if (!id) return Answer{};
  auto dir = TRY(find_instance_dir(*id));
  // An id that names no instance folder has no overrides.
  if (!dir) return Answer(std::pair{std::move(*id), InstanceSettings{}});
  auto record = TRY(read_settings_file(*dir / "settings.json", "Ошибка чтения настроек сборки: ",
                                       "Ошибка разбора настроек сборки: "));
  return Answer(std::pair{std::move(*id), std::move(record)});
}

}  // namespace services::game::profiles
