/*
 * Keeps the chosen backdrop as a file in the launcher data folder and its path in the settings,
 * which are the only state these functions share. Setting a picture copies the file first and
 * saves the path last, so a failed copy leaves the saved setting unchanged. Clearing drops the
 * path and may delete the file, and reading follows the saved path to produce a data URI. Settings
 * are loaded anew from disk on each call, not cached here.
 */
#include "services/background/background.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/data_uri.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/settings/store.hpp"

namespace services::background {

namespace fs = std::filesystem;
namespace settings = services::game::settings;

namespace {

// Keeps the case of the extension and takes just the last one: "a.PNG" gives "PNG" and "a.tar.gz"
// gives "gz". A name without an extension, one ending in a dot, or an extension that is not valid
// UTF-8 falls back to "png".
std::string stored_extension(const fs::path& source) {
  std::string ext = source.extension().string();
  if (ext.starts_with('.')) ext.erase(0, 1);
  return ext.empty() || !infra::utf8::is_valid(ext) ? "png" : ext;
}

// Only the launcher's own copy may go: a regular file named "background.*" directly in the data
// folder. A value that names anything else is the user's, and clearing leaves it alone.
bool is_own_copy(const fs::path& data, const fs::path& stored) {
  // rfind with position 0 can match only at the start, so this is a prefix test.
  if (stored.filename().string().rfind("background.", 0) != 0) return false;
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link with a matching name is not taken for
  // the launcher's copy.
  if (!fs::is_regular_file(fs::symlink_status(stored, ec))) return false;
  // Both folders are resolved before comparison, so different spellings of one folder still match.
  // Any error counts as "not ours" and keeps the file.
  const fs::path parent = fs::weakly_canonical(stored.parent_path(), ec);
  if (ec) return false;
  const fs::path real_data = fs::weakly_canonical(data, ec);
  return !ec && parent == real_data;
}

// A file that cannot be removed, or an unknown data folder, does not stop the setting from being
// reset; only a failed save is reported.
std::expected<std::optional<std::string>, std::string> clear_background() {
  auto current = settings::load_settings_from_disk();
  if (current.background_image_url) {
    if (auto data = app::paths::launcher_data_dir()) {
      const fs::path stored(*current.background_image_url);
      std::error_code ec;
      if (is_own_copy(*data, stored)) fs::remove(stored, ec);
    }
  }
  current.background_image_url.reset();
  TRY(settings::save_settings_to_disk(current));
  return std::optional<std::string>{};
}

}  // namespace

std::expected<std::optional<std::string>, std::string> set_background_image(
    const std::optional<fs::path>& source) {
  if (!source) return clear_background();
  auto current = settings::load_settings_from_disk();
  if (!infra::fs_query::anything_at(*source)) return std::unexpected("Файл не найден.");
  const std::string ext = stored_extension(*source);
  const fs::path data = TRY(app::paths::launcher_data_dir());
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) return std::unexpected("Не удалось создать папку данных лаунчера: " + ec.message());
  const fs::path stored = data / ("background." + ext);
  // Choosing the stored picture again must not truncate it before it is read.
  if (!fs::equivalent(*source, stored, ec)) {
    // equivalent() also answers false on an error, for instance when no stored copy exists yet,
    // and that error must not be taken for one of the copy below.
    ec.clear();
    fs::copy_file(*source, stored, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected("Не удалось скопировать файл: " + ec.message());
  }
  const std::string text = stored.string();
  if (!infra::utf8::is_valid(text)) return std::unexpected("Путь не в UTF-8");
  current.background_image_url = text;
  TRY(settings::save_settings_to_disk(current));
  return std::optional<std::string>(text);
}

std::expected<std::optional<std::string>, std::string> get_background_data_uri() {
  const auto current = settings::load_settings_from_disk();
  if (!current.background_image_url) return std::optional<std::string>{};
  const fs::path stored(*current.background_image_url);
  std::string ext = stored.extension().string();
  if (ext.starts_with('.')) ext.erase(0, 1);
  // The comparison ignores ASCII case, so "GIF" is left out as well.
  if (infra::utf8::is_valid(ext) && infra::text::equals_ascii_ci(ext, "gif"))
    return std::optional<std::string>{};
  std::error_code ec;
  // A missing or unreachable file counts as no backdrop, whereas one that exists but cannot be
  // read is an error.
  if (!fs::exists(stored, ec) || ec) return std::optional<std::string>{};
  auto uri = infra::data_uri::image_file(stored, infra::body_bounds::File::picture);
  if (!uri) return std::unexpected("Не удалось прочитать файл изображения: " + uri.error());
  return std::optional<std::string>(std::move(*uri));
}

}  // namespace services::background
