/*
 * Turns a version JSON chosen on disk, and optionally a jar, into a custom version named after the
 * JSON's file. The name and the document are checked before the hold is taken and before the first
 * write, so a rejected JSON leaves the game folders as they were. After that the JSON, the marker
 * and the jar are written in this order, and the id is returned.
 */
#include "services/game/install/custom_import.hpp"

#include <filesystem>
#include <system_error>

#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_copy.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_types/version_detail.hpp"
#include "services/game/versions/installed_versions.hpp"

namespace services::game::install {

namespace fs = std::filesystem;

std::expected<std::string, std::string> import_custom_version(
    const std::string& json_path, const std::optional<std::string>& jar_path) {
  const fs::path json_file(json_path);
  if (!infra::fs_query::is_file(json_file))
    return std::unexpected("Файл version.json не найден: " + json_path);

  const std::string stem = json_file.stem().string();
  // Validity is tested first, so trim only sees well-formed text. A file " my pack .json" gives
  // the id "my pack", while a name made only of spaces trims to nothing and is refused.
  if (!infra::utf8::is_valid(stem) || infra::text::trim(stem).empty())
    return std::unexpected("Не удалось определить id версии из имени JSON-файла");
  const std::string id(infra::text::trim(stem));
  // The id names a folder and a file in the game root: "..." gives "..", which must not.
  TRY(app::paths::validate_path_component(id));
  if (versions::is_loader_like(id))
    return std::unexpected("Имя версии не должно совпадать с профилем mod loader");

  auto text = infra::file_text::read_text(json_file, infra::file_text::File::version_document);
  if (!text) return std::unexpected("Не удалось прочитать JSON: " + text.error());
  // The parsed detail serves only as a test and is dropped. The copy below is made from the file
  // itself, so it does not depend on which fields VersionDetail knows.
  if (auto detail = json::read<version_types::VersionDetail>(*text); !detail)
    return std::unexpected("Некорректный JSON версии Minecraft: " + detail.error());

  // Held from the first write to the last: a removal of the id meanwhile is refused, and one
  // that runs is waited for, so that the version is never left a jar without its JSON.
  const version_remove::VersionHold held = TRY(version_remove::hold_for_install({id}, {}));
  auto versions = TRY(services::game::settings::versions_dir());
  auto root = TRY(services::game::settings::game_root_dir());

  const fs::path folder = versions / id;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A folder that already exists is not an error here, so importing the same id again goes on and
  // replaces its JSON and marker.
  if (ec) return std::unexpected("Не удалось создать папку версии: " + ec.message());
  if (auto copied = infra::fs_copy::copy_file_replacing(json_file, folder / (id + ".json"));
      !copied)
    return std::unexpected("Не удалось скопировать JSON: " + copied.error());
  // The marker follows the JSON, so a failed JSON copy returns before this import marks the
  // folder.
  if (auto marked = infra::fs_atomic::write_replacing(folder / ".custom", id); !marked)
    return std::unexpected("Не удалось записать маркер кастомной версии: " + marked.error());

  if (jar_path) {
    const fs::path jar(*jar_path);
    // The jar is looked at only when a path was given; without one the version consists of its
    // JSON and marker.
    if (!infra::fs_query::is_file(jar)) return std::unexpected("JAR не найден: " + *jar_path);
    fs::create_directories(root, ec);
    if (ec) return std::unexpected("Не удалось создать папку игры: " + ec.message());
    if (auto copied = infra::fs_copy::copy_file_replacing(jar, root / (id + ".jar")); !copied)
      return std::unexpected("Не удалось скопировать JAR: " + copied.error());
  }
  return id;
}

}  // namespace services::game::install
