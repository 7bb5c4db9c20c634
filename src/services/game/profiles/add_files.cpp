#include "services/game/profiles/add_files.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/path_component.hpp"
#include "app/paths.hpp"
#include "infra/debug_form.hpp"
#include "infra/fs_copy.hpp"
#include "infra/temp_file.hpp"  // system_text
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

// The name a source is copied under: its path's last name, which for a folder given with a
// closing "/" is the folder's own. Empty when the path has none ("/").
std::string source_name(std::string_view file) {
  while (file.size() > 1 && file.ends_with('/')) file.remove_suffix(1);
  return fs::path(std::string(file)).filename().string();
}

std::string copy_failure(const std::string& file, const std::string& why) {
  return "Не удалось скопировать файл сборки " + infra::debug_form::debug_quoted(file) + ": " + why;
}

// Sources that cannot be looked at, or have no usable name, are skipped without a word.
std::expected<void, std::string> copy_sources(const fs::path& target,
                                              const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const fs::path source(file);
    std::error_code ec;
    if (const auto st = fs::status(source, ec); ec || !fs::exists(st)) continue;
    // The source's own name is one name on this system whatever it holds ("\" is a letter
    // like any other; a disk that refuses it says so at the copy). Only "." and ".." would
    // lead out of the folder, and both name folders, which are not copied as files.
    const std::string name = source_name(file);
    if (name.empty() || !infra::utf8::is_valid(name)) continue;
    if (name == "." || name == "..")
      return std::unexpected(copy_failure(file, infra::system_text(EISDIR)));
    const fs::path destination = target / name;
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return std::unexpected("Не удалось создать папку для файла сборки: " + ec.message());
    if (auto copied = infra::fs_copy::copy_file_replacing(source, destination); !copied)
      return std::unexpected(copy_failure(file, copied.error()));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> add_profile_files(std::string_view id, std::string_view category,
                                                   const std::vector<std::string>& files) {
  if (files.empty()) return {};
  const auto hold = TRY(services::game::settings::hold_instance(id));
  const auto dir = TRY(find_instance_dir(id));
  std::error_code ec;
  if (!dir || !fs::exists(fs::symlink_status(*dir, ec)))
    return std::unexpected("Папка сборки не найдена");
  const auto subdir = profile_content_subdir(category);
  if (!subdir)
    return std::unexpected("Неизвестная категория контента сборки: " + std::string(category) +
                           ". Ожидается mod, resourcepack или shader.");
  const fs::path target = *dir / *subdir;
  fs::create_directories(target, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку '" + *subdir +
                           "' для сборки: " + ec.message());
  return copy_sources(target, files);
}

std::expected<void, std::string> import_modpack_files(std::string_view modpack_id,
                                                      std::string_view category,
                                                      const std::vector<std::string>& files) {
  if (files.empty()) return {};
  const fs::path root = TRY(services::game::settings::game_root_dir());
  TRY(app::paths::validate_path_component(modpack_id));
  const fs::path base = root / "modpacks" / std::string(modpack_id);
  const auto subdir = profile_content_subdir(category);
  if (!subdir)
    return std::unexpected("Неизвестный тип контента сборки: " + std::string(category) +
                           ". Ожидается mod, resourcepack или shader.");
  const fs::path target = base / *subdir;
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку сборки '" + *subdir + "': " + ec.message());
  return copy_sources(target, files);
}

}  // namespace services::game::profiles
