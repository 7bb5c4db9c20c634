/*
 * Looks up, stores and previews instance icons. Reading tries the path in the config, then
 * icon.png in the folder, then a search below it, and encodes the first file found. Both setters
 * take the instance's hold and end in store_icon_path, which changes that one field of the config.
 * The preview of a picked picture involves no instance and checks size and content before
 * encoding.
 */
#include "services/game/profiles/icons.hpp"

#include <filesystem>
#include <system_error>

#include "infra/data_uri.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_copy.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

// The stored icon path tried as absolute, then inside the instance, then as written.
std::optional<fs::path> stored_icon(const fs::path& folder) {
  // An unreadable config counts as naming no icon, so the caller can still fall back to icon.png.
  auto config = read_instance_config(folder / "config.json");
  if (!config || !config->icon_path) return std::nullopt;
  const fs::path stored{std::string(infra::text::trim(*config->icon_path))};
  if (stored.empty()) return std::nullopt;
  if (stored.is_absolute() && infra::fs_query::is_file(stored)) return stored;
  // A relative "icon.png" is found here; the last try below resolves it against the process's
  // working directory instead.
  if (infra::fs_query::is_file(folder / stored)) return folder / stored;
  if (infra::fs_query::is_file(stored)) return stored;
  return std::nullopt;
}

// The picture's type by its first bytes; empty for anything else.
std::string_view picture_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  // Bytes 4 to 7 of a RIFF file hold its size and differ from file to file, so they are skipped;
  // the length test keeps bytes 8 to 11 in range.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return "image/webp";
  return {};
}

// The path into the instance's config; the caller holds the instance.
std::expected<void, std::string> store_icon_path(std::string_view id,
                                                 std::optional<std::string> icon_path) {
  const auto dir = TRY(find_instance_dir(id));
  if (!dir || !has_instance_config(*dir)) return std::unexpected("config.json сборки не найден");
  // The config is read afresh and written back whole, so its other fields survive. The hold keeps
  // another writer's change from falling between the two.
  auto config = TRY(read_instance_config(*dir / "config.json"));
  config.icon_path = std::move(icon_path);
  return write_instance_config(*dir / "config.json", config);
}

}  // namespace

std::expected<std::string, std::string> picked_icon_data_uri(std::string_view path) {
  const fs::path file{std::string(path)};
  if (!infra::fs_query::is_file(file))
    return std::unexpected("Файл иконки не найден: " + file.string());
  std::error_code ec;
  // Asked before reading, so an oversized file is refused without being loaded; one of exactly the
  // limit passes.
  const auto size = fs::file_size(file, ec);
  if (ec)
    return std::unexpected("Не удалось прочитать иконку " + file.string() + ": " + ec.message());
  if (size > PICKED_ICON_MAX_BYTES)
    return std::unexpected("Иконка " + file.string() + " больше " +
                           std::to_string(PICKED_ICON_MAX_BYTES >> 20) + " МБ");
  auto bytes = infra::file_text::read_bytes(file, infra::file_text::File::icon);
  if (!bytes)
    return std::unexpected("Не удалось прочитать иконку " + file.string() + ": " + bytes.error());
  // The content decides, not the extension: a text file named "icon.png" is refused.
  const std::string_view type = picture_type(*bytes);
  if (type.empty())
    return std::unexpected("Иконка " + file.string() + " не является картинкой PNG, JPEG или WebP");
  return infra::data_uri::encode(type, *bytes);
}

// A missing folder or icon is a success with no value; errors are left for a failed instance
// lookup or an icon that was found but could not be read.
std::expected<std::optional<std::string>, std::string> get_profile_icon_data_uri(
    std::string_view id) {
  const auto dir = TRY(find_instance_dir(id));
  std::error_code ec;
  if (!dir || !fs::is_directory(*dir, ec)) return std::optional<std::string>{};

  std::optional<fs::path> icon = stored_icon(*dir);
  // Also reached when the config names a file that is gone, so a stale path does not hide the
  // instance's own icon.
  if (!icon && infra::fs_query::is_file(*dir / "icon.png")) icon = *dir / "icon.png";
  if (!icon) {
    if (auto found = find_icon_png_in_profile(*dir)) icon = fs::path(*found);
  }
  if (!icon || !infra::fs_query::is_file(*icon)) return std::optional<std::string>{};
  auto uri = infra::data_uri::image_file(*icon, infra::body_bounds::File::picture);
  if (!uri) return std::unexpected("Не удалось прочитать иконку сборки: " + uri.error());
  return std::optional<std::string>(std::move(*uri));
}

std::expected<std::optional<std::string>, std::string> set_profile_icon_from_file(
    std::string_view id, std::string_view source_path) {
  // Taken before the folder is looked up, so the lookup, the copy and the config write all happen
  // under one hold.
  const auto hold = TRY(services::game::settings::hold_instance(id));
  const fs::path dir = TRY(existing_instance_folder(id));
  const fs::path source{std::string(source_path)};
  if (!infra::fs_query::is_file(source)) return std::unexpected("Файл иконки не найден");

  const fs::path icon = dir / "icon.png";
  // The copy comes before the config write, so a failed copy leaves the stored path as it was.
  if (auto copied = infra::fs_copy::copy_file_replacing(source, icon); !copied)
    return std::unexpected("Не удалось скопировать иконку сборки: " + copied.error());
  std::optional<std::string> stored;
  // When the path is not UTF-8, none is stored, which clears any earlier path; the lookup then
  // finds the new icon.png by its place.
  if (infra::utf8::is_valid(icon.string())) stored = icon.string();
  TRY(store_icon_path(id, stored));
  return stored;
}

std::expected<void, std::string> set_profile_icon_path(std::string_view id,
                                                       std::optional<std::string> icon_path) {
  const auto hold = TRY(services::game::settings::hold_instance(id));
  // The path is not checked here; stored_icon trims it and tests for the file on each lookup.
  return store_icon_path(id, std::move(icon_path));
}

}  // namespace services::game::profiles
